/*
 * Parses the command line into Arguments, picks one mode in run and turns the outcome into the
 * process exit code. RenderApplication posts run to the message queue, stores its result and
 * quits. Help, unknown arguments, the module check and the screenshot are dealt with first, since
 * they need no audio input. The render modes then settle rate and block size, obtain the input,
 * load the plug-in and pass a Render::Settings through renderOne. Exit code 1 means the work
 * failed and 2 means the command line was wrong.
 */
#include "EditorShot.h"
#include "ModuleCheck.h"
#include "RenderJob.h"

namespace
{
    const char* usage = R"(tarnova-render: renders audio through the TARNOVA VST3, as a DAW would.

  tarnova-render [--plugin DIR.vst3] [--in IN.wav] --out OUT.wav [options]
  tarnova-render [--plugin DIR.vst3] --demo DIR      render the test signal in every style
  tarnova-render [--plugin DIR.vst3] --check         check the module as a host sees it
  tarnova-render [--plugin DIR.vst3] --screenshot OUT.png [--ms N]   open the editor, save a picture
                                                     (needs an X display: xvfb-run -a ...)

Options (values as a host's text field takes them):
  --style Canyon|Cathedral|Inferno   also sets the style's starting Hue and Expanse
  --immerse V  --hue V  --expanse V  --mix V  --drive V
  --rate HZ (48000)  --block N (512)  --seconds S (length of the built-in test signal, 8)
Without --in the input is the built-in test signal: an impulse and a short noise burst.
The plug-in defaults to ~/.vst3/TARNOVA.vst3.
)";

    // Splits the arguments into option/value pairs, stored without their dashes, and bare flags.
    // When an option is repeated, the last value wins.
    struct Arguments
    {
        juce::StringPairArray values;
        juce::StringArray flags;

        explicit Arguments (const juce::StringArray& args)
        {
            for (int i = 0; i < args.size(); ++i)
            {
                const auto& a = args[i];

                // These flags take no value, so they must be tested before the general "--" case,
                // which would swallow the next argument. For "--mix 0.3 --check" the result is mix
                // = 0.3 plus one flag. An option that comes last with no value ends up as "bad:".
                if (a == "--check" || a == "--help" || a == "-h")
                    flags.add (a);
                else if (a.startsWith ("--") && i + 1 < args.size())
                    values.set (a.substring (2), args[++i]);
                else
                    flags.add ("bad:" + a);
            }
        }

        bool has (const juce::String& key) const { return values.containsKey (key); }
        // A missing key yields an empty string, so run asks has() first wherever a default
        // applies.
        juce::String operator[] (const juce::String& key) const { return values[key]; }
    };

    // Returns 0 or 1 so that the demo loop can add up failures. The written path goes to stdout
    // and errors go to stderr, which lets a script collect the paths.
    int renderOne (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                   const Render::Settings& settings, const juce::File& out)
    {
        const auto output = Render::process (plugin, input, settings);
        juce::String error;

        if (! Render::writeWav (out, output, settings.sampleRate, error))
        {
            std::cerr << error << std::endl;
            return 1;
        }

        std::cout << out.getFullPathName() << std::endl;
        return 0;
    }

    int run (const Arguments& args)
    {
        if (args.flags.contains ("--help") || args.flags.contains ("-h"))
        {
            std::cout << usage;
            return 0;
        }

        // Stops at the first bad argument, before any plug-in is loaded. Help is handled earlier,
        // so it still works beside a mistyped option.
        for (auto& f : args.flags)
            if (f.startsWith ("bad:"))
            {
                std::cerr << "unknown argument " << f.substring (4) << "\n\n" << usage;
                return 2;
            }

        // getChildFile resolves a relative path against the working directory and keeps an
        // absolute one as it is.
        const auto bundle = args.has ("plugin")
                              ? juce::File::getCurrentWorkingDirectory().getChildFile (args["plugin"])
                              : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/TARNOVA.vst3");

        // The failure count is folded into 0 or 1 because POSIX keeps just the low eight bits of
        // an exit status: 256 failures would read as success.
        if (args.flags.contains ("--check"))
            return checkModule (bundle) == 0 ? 0 : 1;

        // The result is passed on unchanged, so a caller can tell noDisplayExitCode from a real
        // failure.
        if (args.has ("screenshot"))
            return screenshotEditor (bundle, juce::File::getCurrentWorkingDirectory().getChildFile (args["screenshot"]),
                                     args.has ("ms") ? args["ms"].getIntValue() : 2500);

        Render::Settings settings;
        settings.sampleRate = args.has ("rate") ? args["rate"].getDoubleValue() : 48000.0;
        settings.blockSize = args.has ("block") ? args["block"].getIntValue() : 512;

        // This also catches text that is not a number, which parses as 0 and falls below both
        // limits. A block size of 0 would keep the loop in Render::runBlocks from advancing.
        if (settings.sampleRate < 8000.0 || settings.sampleRate > 384000.0 || settings.blockSize < 1 || settings.blockSize > 8192)
        {
            std::cerr << "sample rate must be 8000..384000 and block size 1..8192" << std::endl;
            return 2;
        }

        juce::AudioBuffer<float> input;
        juce::String error;

        if (args.has ("in"))
        {
            double fileRate = 0.0;

            if (! Render::readWav (juce::File::getCurrentWorkingDirectory().getChildFile (args["in"]), input, fileRate, error))
            {
                std::cerr << error << std::endl;
                return 1;
            }

            // The file's own rate applies unless --rate was given. The plug-in is loaded after
            // this point because it needs the final rate.
            if (! args.has ("rate"))
                settings.sampleRate = fileRate;
        }
        else
        {
            input = Render::makeTestSignal (settings.sampleRate, args.has ("seconds") ? args["seconds"].getDoubleValue() : 8.0);
        }

        auto plugin = Render::loadPlugin (bundle, settings.sampleRate, settings.blockSize, error);

        if (plugin == nullptr)
        {
            std::cerr << error << std::endl;
            return 1;
        }

        if (args.has ("demo"))
        {
            const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (args["demo"]);
            dir.createDirectory();
            int failures = 0;

            for (int style = 0; style < 3; ++style)
            {
                // A new instance per style keeps the reverb tail and parameter values of one
                // render out of the next. At this point settings holds just rate and block size,
                // and the copy keeps it that way for the next pass.
                auto fresh = Render::loadPlugin (bundle, settings.sampleRate, settings.blockSize, error);
                auto s = settings;
                Render::applyStyleStart (s, style);
                failures += renderOne (*fresh, input, s,
                                       dir.getChildFile ("tarnova-" + Render::styleNames[style].toLowerCase() + ".wav"));
            }

            return failures == 0 ? 0 : 1;
        }

        if (! args.has ("out"))
        {
            std::cerr << "nothing to do: give --out, --demo, --check or --screenshot\n\n" << usage;
            return 2;
        }

        if (args.has ("style"))
        {
            // Names match in any letter case. Other text is read as an index, so "2" selects style
            // 2.
            const auto index = Render::styleNames.indexOf (args["style"], true);
            Render::applyStyleStart (settings, index >= 0 ? index : args["style"].getIntValue());
        }

        // Maps option names to the parameter names the plug-in reports, which findParameter
        // compares exactly.
        const std::pair<const char*, const char*> names[] {
            { "immerse", "Immerse" }, { "hue", "Hue" }, { "expanse", "Expanse" }, { "mix", "Mix" }, { "drive", "Inferno Drive" }
        };

        // Runs after the style has been applied, so an explicit --hue or --expanse replaces the
        // style's starting value.
        for (auto& [option, name] : names)
            if (args.has (option))
                settings.parameters.set (name, args[option]);

        return renderOne (*plugin, input, settings, juce::File::getCurrentWorkingDirectory().getChildFile (args["out"]));
    }
}

class RenderApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override    { return "tarnova-render"; }
    const juce::String getApplicationVersion() override { return "1.7.0"; }
    // With false, JUCE would hand the command line to an instance already running and exit, so
    // parallel renders would not work.
    bool moreThanOneInstanceAllowed() override          { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override                 { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        // Run once the message loop turns, so timers and the editor behave as in a host.
        juce::MessageManager::callAsync ([this]
        {
            // The return value is set before quit() ends the message loop, since the process exits
            // with whatever is stored by then.
            setApplicationReturnValue (run (Arguments (getCommandLineParameterArray())));
            quit();
        });
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (RenderApplication)
