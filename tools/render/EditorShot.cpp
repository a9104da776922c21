/*
 * Opens the plug-in's editor in a real X11 window, feeds the plug-in audio while the message loop
 * runs, and saves what the X server shows as a PNG. The calling thread runs the message loop and a
 * second thread calls processBlock; they share the plug-in and an atomic stop flag. The picture is
 * taken while audio still plays, and then teardown follows a fixed order: audio thread, editor, a
 * wait, plug-in.
 */
#include "EditorShot.h"
#include "RenderJob.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    // The plug-in draws into its own child window, so read the pixels back from the X server
    // rather than asking our own component to paint.
    juce::Image grabWindow (juce::Component& c)
    {
        // There is no peer until the component has been added to the desktop.
        auto* peer = c.getPeer();

        if (peer == nullptr)
            return {};

        // A second connection, separate from JUCE's own. Window ids are valid across the whole
        // server, so the peer's handle works here too.
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        juce::Image result;
        const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        XWindowAttributes attributes {};

        // Unlike many C calls, this one returns zero on failure. The result then stays an invalid
        // image, which the caller tests for.
        if (XGetWindowAttributes (display, window, &attributes) != 0)
        {
            // The window must be mapped and within the screen, otherwise the server answers with a
            // BadMatch error.
            if (auto* xi = XGetImage (display, window, 0, 0, (unsigned) attributes.width,
                                      (unsigned) attributes.height, AllPlanes, ZPixmap))
            {
                // Counts the zero bits below a colour mask: 0xff0000 gives 16, 0xff00 gives 8. The
                // test for zero keeps an empty mask from looping for ever.
                auto shiftOf = [] (unsigned long mask) { int s = 0; while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++s; } return s; };
                const auto rs = shiftOf (xi->red_mask), gs = shiftOf (xi->green_mask), bs = shiftOf (xi->blue_mask);

                result = juce::Image (juce::Image::ARGB, attributes.width, attributes.height, true);
                juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

                for (int y = 0; y < attributes.height; ++y)
                    for (int x = 0; x < attributes.width; ++x)
                    {
                        const auto p = XGetPixel (xi, x, y);
                        out.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & xi->red_mask) >> rs),
                                                                (juce::uint8) ((p & xi->green_mask) >> gs),
                                                                (juce::uint8) ((p & xi->blue_mask) >> bs)));
                    }

                XDestroyImage (xi);
            }
        }

        XCloseDisplay (display);
        return result;
    }
}

// Returns 0 once the PNG is written, noDisplayExitCode without an X display, and 1 for other
// failures.
int screenshotEditor (const juce::File& bundle, const juce::File& png, int milliseconds)
{
    // Without a display JUCE's window code dereferences a null X connection.
    if (auto* display = XOpenDisplay (nullptr))
    {
        XCloseDisplay (display);
    }
    else
    {
        std::cerr << "--screenshot opens a window and needs an X display; none could be opened"
                  << " (DISPLAY=" << juce::SystemStats::getEnvironmentVariable ("DISPLAY", "unset") << ").\n"
                  << "Run it under a virtual one: xvfb-run -a -s \"-screen 0 1024x768x24\" tarnova-render ..." << std::endl;
        return noDisplayExitCode;
    }

    juce::String error;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    auto plugin = Render::loadPlugin (bundle, rate, blockSize, error);

    if (plugin == nullptr)
    {
        std::cerr << error << std::endl;
        return 1;
    }

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    plugin->setBusesLayout (layout);
    plugin->prepareToPlay (rate, blockSize);

    // The caller owns the editor. Being declared after the plug-in, it is also destroyed first on
    // an early return.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

    if (editor == nullptr)
    {
        std::cerr << "the plug-in made no editor" << std::endl;
        return 1;
    }

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // Audio runs on its own thread, in roughly real time, as a host would run it.
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        const auto signal = Render::makeTestSignal (rate, 1.0);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        // The position wraps early enough that a full block always fits: with 48000 samples it
        // stays below 47488. The signal must be longer than one block, or the modulus is zero.
        for (int pos = 0; running; pos = (pos + blockSize) % (signal.getNumSamples() - blockSize))
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, signal, ch, pos, blockSize);

            plugin->processBlock (block, midi);
            // 512 samples last 10.67 ms, cut to 10 by the cast; processing time comes on top.
            std::this_thread::sleep_for (std::chrono::milliseconds ((int) (1000.0 * blockSize / rate)));
        }
    });

    // The editor gets its paint and timer calls only while this loop runs, so `milliseconds` is
    // the time it has to draw itself.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    const auto shot = grabWindow (*editor);

    // The thread uses locals of this function by reference and must be joined before the plug-in
    // is released. No return may come between its start and this join, as destroying a joinable
    // thread ends the program.
    running = false;
    audio.join();
    editor->removeFromDesktop();
    editor.reset();

    // The plug-in's image cache winds its timer down within two seconds of its last window
    // closing; unloading the module before then trips JUCE's debug checks.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2100);
    plugin->releaseResources();

    // Tested only now so that a failed grab goes through the same teardown.
    if (! shot.isValid())
    {
        std::cerr << "could not read the window back from the display" << std::endl;
        return 1;
    }

    // FileOutputStream appends to an existing file, so an old picture left in place would stay in
    // front of the new data.
    png.deleteFile();
    png.getParentDirectory().createDirectory();
    juce::FileOutputStream stream (png);
    juce::PNGImageFormat format;

    if (! stream.openedOk() || ! format.writeImageToStream (shot, stream))
    {
        std::cerr << "cannot write " << png.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << "editor " << shot.getWidth() << " x " << shot.getHeight() << " written to "
              << png.getFullPathName() << std::endl;
    return 0;
}
