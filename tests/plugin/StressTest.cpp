// Many instances through a host's whole life cycle, with the audio thread, a host thread that
// automates parameters, and the message thread opening and closing editors all at once.
#include "PluginEditor.h"
#include "ProcessorTestSupport.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace
{
    using testing_support::fillNoise;
    using testing_support::rawValue;
    using testing_support::setParameter;

    constexpr int instancesPerShard = 50;
    constexpr int shards = 4;   // 200 instances in all, the shards run in parallel under ctest

    constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    constexpr int blockSizes[] = { 64, 256, 512 };

    const juce::String* const floatIds[] = { &ParamIDs::depth, &ParamIDs::hue, &ParamIDs::expanse,
                                             &ParamIDs::mix, &ParamIDs::infernoDrive };

    // What the host finally gives instance i: on the parameters' own steps, so the values
    // survive the state round trip exactly.
    struct Values
    {
        float style, depth, hue, expanse, mix, drive;
    };

    Values targetsFor (int i)
    {
        return { (float) (i % Styles::count),
                 (float) ((i * 7) % 101) / 100.0f,
                 (float) ((i * 13 + 5) % 101) / 100.0f,
                 (float) ((i * 29 + 11) % 101) / 100.0f,
                 (float) ((i * 17 + 3) % 101) / 100.0f,
                 1.0f + 0.05f * (float) ((i * 11) % 181) };
    }

    void apply (TARNOVAAudioProcessor& p, const Values& v)
    {
        setParameter (p, ParamIDs::style, v.style);
        setParameter (p, ParamIDs::depth, v.depth);
        setParameter (p, ParamIDs::hue, v.hue);
        setParameter (p, ParamIDs::expanse, v.expanse);
        setParameter (p, ParamIDs::mix, v.mix);
        setParameter (p, ParamIDs::infernoDrive, v.drive);
    }

    void expectValues (TARNOVAAudioProcessor& p, const Values& v, const char* who)
    {
        SCOPED_TRACE (who);
        EXPECT_EQ (rawValue (p, ParamIDs::style), v.style);
        EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::depth), v.depth);
        EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::hue), v.hue);
        EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::expanse), v.expanse);
        EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::mix), v.mix);
        EXPECT_FLOAT_EQ (rawValue (p, ParamIDs::infernoDrive), v.drive);
    }

    void prepare (TARNOVAAudioProcessor& p, int inputs, double rate, int blockSize)
    {
        p.setPlayConfigDetails (inputs, 2, rate, blockSize);
        p.prepareToPlay (rate, blockSize);
    }

    // The host's audio thread: blocks under the callback lock, as JUCE's wrappers call them.
    class AudioThread
    {
    public:
        AudioThread (TARNOVAAudioProcessor& p, int blockSize, int seed)
            : processor (p), buffer (2, blockSize), random (seed), thread ([this] { run(); })
        {
        }

        ~AudioThread() { stop(); }

        void stop()
        {
            keepRunning = false;
            if (thread.joinable())
                thread.join();
        }

        void waitForBlocks (int atLeast) const
        {
            while (blocks.load() < atLeast && ! failed.load())
                std::this_thread::yield();
        }

        std::atomic<int> blocks { 0 };
        std::atomic<bool> failed { false };   // a non-finite or runaway output sample

    private:
        void run()
        {
            juce::MidiBuffer midi;

            while (keepRunning)
            {
                fillNoise (buffer, random);

                {
                    const juce::ScopedLock lock (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                }

                // The reverb soft-clips to +-1; the Hue's bright shelf (+30 dB), Immerse and the
                // style gain can lift that to a few hundred at most. Beyond is a runaway.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! (std::abs (buffer.getSample (ch, i)) < 1000.0f))
                            failed = true;

                ++blocks;
            }
        }

        TARNOVAAudioProcessor& processor;
        juce::AudioBuffer<float> buffer;
        juce::Random random;
        std::atomic<bool> keepRunning { true };
        std::thread thread;
    };

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}

class Stress : public ::testing::TestWithParam<int> {};

TEST_P (Stress, InstancesLiveAndDieUnderThreeThreads)
{
    const int shard = GetParam();

    for (int n = 0; n < instancesPerShard; ++n)
    {
        const int i = shard * instancesPerShard + n;
        SCOPED_TRACE ("instance " + std::to_string (i));

        const double rate = rates[i % 5];
        const int blockSize = blockSizes[i % 3];
        const int inputs = 1 + i % 2;
        const auto targets = targetsFor (i);

        // Every tenth instance gets an editor: some closed at once, some after the start-up
        // animation has run its course.
        const bool withEditor = i % 10 == 0;
        const int editorMs = i % 20 == 0 ? 600 : 40;

        juce::MemoryBlock state;
        {
            auto p = std::make_unique<TARNOVAAudioProcessor>();
            prepare (*p, inputs, rate, blockSize);

            AudioThread audio (*p, blockSize, i);
            std::atomic<bool> editorDone { ! withEditor };

            std::thread host ([&]
            {
                juce::Random random (1000 + i);

                // Automation while blocks run (and while the editor lives), then the final values.
                for (int k = 0; k < 200 || audio.blocks.load() < 30 || ! editorDone.load(); ++k)
                {
                    if (audio.failed.load())
                        break;

                    if (k % 16 == 0)
                        setParameter (*p, ParamIDs::style, (float) random.nextInt (Styles::count));
                    else
                        setParameter (*p, *floatIds[random.nextInt (5)], random.nextFloat() * 10.0f);

                    std::this_thread::sleep_for (std::chrono::microseconds (100));
                }

                apply (*p, targets);
            });

            if (withEditor)
            {
                auto* editor = p->createEditorIfNeeded();
                EXPECT_NE (editor, nullptr);
                pumpMessages (editorMs);

                // A save from the message thread while the other two run.
                juce::MemoryBlock midway;
                p->getStateInformation (midway);
                EXPECT_GT (midway.getSize(), 8u);

                if (editor != nullptr)
                {
                    p->editorBeingDeleted (editor);
                    delete editor;
                }

                editorDone = true;
            }

            host.join();

            const int blocksAtEnd = audio.blocks.load();
            audio.waitForBlocks (blocksAtEnd + 4);   // the final values reach the engine too
            audio.stop();
            EXPECT_FALSE (audio.failed.load());

            pumpMessages (1);   // what the attachments and the value tree still have pending
            expectValues (*p, targets, "the instance itself");

            p->getStateInformation (state);
            p->releaseResources();
        }

        // A second instance, as a host restoring a saved project, at another rate.
        auto restored = std::make_unique<TARNOVAAudioProcessor>();
        prepare (*restored, inputs, rates[(i + 2) % 5], blockSizes[(i + 1) % 3]);
        restored->setStateInformation (state.getData(), (int) state.getSize());

        juce::AudioBuffer<float> buffer (2, blockSizes[(i + 1) % 3]);
        juce::MidiBuffer midi;
        for (int b = 0; b < 4; ++b)
        {
            buffer.clear();
            buffer.setSample (0, 0, 1.0f);
            restored->processBlock (buffer, midi);
        }

        expectValues (*restored, targets, "the restored instance");

        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P (Shards, Stress, ::testing::Range (0, shards));

//==============================================================================
// The announcement chain against services that misbehave, with audio and automation running:
// the fetch blocks neither the message thread nor the audio thread, and a reply that is late,
// missing, cut off or nonsense must leave the plug-in as it was.
namespace
{
    enum class Service { slow, refused, hangsUp, garbage };

    struct ServiceCase
    {
        const char* name;
        Service service;
        int status;
        std::string body;
        bool listExpected;   // whether the reply holds a usable announcement list
    };

    std::string validList()
    {
        return R"({"announcements":[{"id":"a1","type":"info","title":"Hello","message":"Text",)"
               R"("link_text":"More","link_url":"https://example.com/a"},{"id":"a2"}]})";
    }

    std::string binaryNoise()
    {
        std::string bytes (4096, '\0');
        juce::Random random (5);
        for (auto& c : bytes)
            c = (char) random.nextInt (256);
        return bytes;
    }

    const ServiceCase serviceCases[] = {
        { "Slow",           Service::slow,    200, validList(), true },
        { "Refused",        Service::refused, 200, {}, false },
        { "HangsUp",        Service::hangsUp, 200, {}, false },
        { "BinaryNoise",    Service::garbage, 200, binaryNoise(), false },
        { "CutOff",         Service::garbage, 200, validList().substr (0, 60), false },
        { "NotAList",       Service::garbage, 200, R"({"announcements":42})", false },
        { "DeepNesting",    Service::garbage, 200, std::string (20000, '[') + std::string (20000, ']'), false },
        { "ErrorPage",      Service::garbage, 502, "<html><body>Bad Gateway</body></html>", false },
        { "Huge",           Service::garbage, 200, std::string (3 * 1024 * 1024, 'x'), false },
    };

    // The host's automation thread, until stopped.
    class HostThread
    {
    public:
        explicit HostThread (TARNOVAAudioProcessor& p)
            : thread ([this, &p]
              {
                  juce::Random random (3);
                  while (keepRunning)
                  {
                      setParameter (p, *floatIds[random.nextInt (5)], random.nextFloat() * 10.0f);
                      std::this_thread::sleep_for (std::chrono::milliseconds (1));
                  }
              })
        {
        }

        ~HostThread()
        {
            keepRunning = false;
            thread.join();
        }

    private:
        std::atomic<bool> keepRunning { true };
        std::thread thread;
    };
}

class AnnouncementStress : public ::testing::TestWithParam<ServiceCase> {};

TEST_P (AnnouncementStress, BadServiceChangesNothingAndStallsNoAudio)
{
    const auto& c = GetParam();

    TestHttpServer server ([&c] (const TestHttpServer::Request& r)
    {
        TestHttpServer::Reply reply;
        reply.status = c.status;
        reply.closeWithoutReply = c.service == Service::hangsUp;

        if (r.method == "GET")
        {
            reply.body = juce::String::fromUTF8 (c.body.data(), (int) c.body.size());
            reply.delayMs = c.service == Service::slow ? 1500 : 0;
        }

        return reply;
    });

    juce::String base = server.getBase();

    if (c.service == Service::refused)
    {
        // A port that was just free and is closed again: the connection is refused.
        auto closed = std::make_unique<TestHttpServer> ([] (const TestHttpServer::Request&) { return TestHttpServer::Reply(); });
        base = closed->getBase();
    }

    auto p = std::make_unique<TARNOVAAudioProcessor>();
    p->setAnnouncementServiceBase (base);
    prepare (*p, 2, 48000.0, 256);

    {
        AudioThread audio (*p, 256, 11);
        HostThread host (*p);

        auto* editor = p->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);

        // The fetch comes a second after the window opens and runs elsewhere: no stretch of
        // this thread's work may wait for it, and the audio thread carries on throughout.
        const auto start = juce::Time::getMillisecondCounter();
        const int blocksAtStart = audio.blocks.load();
        juce::uint32 longestMs = 0;

        while (juce::Time::getMillisecondCounter() - start < (c.service == Service::slow ? 3500u : 2000u))
        {
            const auto before = juce::Time::getMillisecondCounter();
            pumpMessages (20);
            longestMs = juce::jmax (longestMs, juce::Time::getMillisecondCounter() - before);
        }

        if (c.service != Service::refused)
            EXPECT_GE (server.getRequests().size(), 1u) << "the window never asked";

        EXPECT_LT (longestMs, 250u) << "the message thread waited for the service";
        EXPECT_GT (audio.blocks.load() - blocksAtStart, 100) << "audio stalled while the service was slow";

        EXPECT_EQ (! p->announcements.empty(), c.listExpected);

        p->editorBeingDeleted (editor);
        delete editor;

        audio.stop();
        EXPECT_FALSE (audio.failed.load());
    }

    // Whatever the window still had queued finds it gone.
    pumpMessages (50);
    p.reset();
    pumpMessages (50);
}

INSTANTIATE_TEST_SUITE_P (Services, AnnouncementStress, ::testing::ValuesIn (serviceCases),
                          [] (const auto& info) { return std::string (info.param.name); });
