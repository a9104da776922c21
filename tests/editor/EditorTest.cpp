/*
 * Tests the plugin window against a real processor, covering layout, parameter binding, the
 * opening sweep, drags as the host sees them, and the loading and caching of artwork. The fixture
 * opens a window before each test and closes it afterwards. Tests then act from three sides: as
 * the host, by setting parameters; as the user, with synthetic mouse events; and as the clock, by
 * calling the timer callback by hand. A recorder listening to the processor turns what the host
 * would see into lists of strings to compare. A fresh window first sweeps its controls up from
 * below their values, so tests that need settled controls finish the sweep first. The loader tests
 * at the end need no window and call the image function directly.
 */
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SyntheticMouse.h"
#include "plugin/ProcessorTestSupport.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <vector>

// Reach into the window the way a test needs to: its widgets, images and sweep state.
struct EditorInspector
{
    using E = TARNOVAAudioProcessorEditor;

    static juce::Component& content (E& e)               { return e.contentComponent; }
    static E::BackgroundCanvas& canvas (E& e)            { return e.backgroundCanvas; }
    static juce::Image& backgroundImage (E& e)           { return e.backgroundImage; }
    static ImageDropdown& dropdown (E& e)                { return e.modeDropdown; }
    static ImageSlider& hue (E& e)                       { return e.hueSlider; }
    static ImageSlider& expanse (E& e)                   { return e.expanseSlider; }
    static ImageKnob& mix (E& e)                         { return e.mixKnob; }
    static juce::ComboBox& combo (E& e)                  { return e.modeCombo; }
    static SliderTooltipOverlay& tooltip (E& e)          { return e.tooltipOverlay; }
    // The editor owns the glow layer through a smart pointer, so this hands out a plain pointer
    // that must not be deleted or kept after the editor is closed.
    static GlowOverlay* glow (E& e)                      { return e.glowOverlay.get(); }
    static bool sweepActive (const E& e)                 { return e.introSweepActive; }
    static int sweepTick (const E& e)                    { return e.introSweepTick; }
};

using EI = EditorInspector;
using namespace synthetic_mouse;

namespace
{
    // Every parameter change the host would see, in order, by parameter ID; `events` also has
    // the gestures ("begin hue", "hue", "end hue"), a run of changes of one parameter as one.
    struct HostRecorder : juce::AudioProcessorListener
    {
        // Listening starts here and ends in the destructor, so a recorder holds just the changes
        // made during its own scope. Build it after the setup writes, and let it go before the
        // processor does.
        explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostRecorder() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            ids.push_back (idOf (index));

            // Only a direct repeat is folded: hue, hue, hue becomes one "hue", while hue, expanse,
            // hue stays three entries. A gesture mark in between also starts a new run. The ids
            // list keeps every single change.
            if (events.empty() || events.back() != ids.back())
                events.push_back (ids.back());
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.push_back ("begin " + idOf (index));
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.push_back ("end " + idOf (index));
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::String idOf (int index) const
        {
            // A parameter without a string ID is recorded by its index, such as "#3", so it still
            // shows up in a failed comparison instead of vanishing.
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
                return withId->paramID;

            return "#" + juce::String (index);
        }

        juce::AudioProcessor& processor;
        std::vector<juce::String> ids, events;
    };

    struct EditorFixture : ::testing::Test
    {
        TARNOVAAudioProcessor processor;
        TARNOVAAudioProcessorEditor* editor = nullptr;

        void SetUp() override { editor = open(); }
        void TearDown() override { close (editor); }

        TARNOVAAudioProcessorEditor* open()
        {
            // Calling createEditor directly makes a new window each time, which lets a test hold
            // two at once. The caller owns the result and has to pass it to close.
            auto* e = dynamic_cast<TARNOVAAudioProcessorEditor*> (processor.createEditor());
            EXPECT_NE (e, nullptr);
            return e;
        }

        // Takes the pointer by reference to null it, so a test may close the fixture's window
        // itself and TearDown then finds nothing to do.
        void close (TARNOVAAudioProcessorEditor*& e)
        {
            if (e == nullptr)
                return;

            // The processor must hear of the closing while the editor still exists; JUCE expects
            // this call before the delete so that it keeps no pointer to a dead window.
            processor.editorBeingDeleted (e);
            delete e;
            e = nullptr;
        }

        juce::RangedAudioParameter& param (const juce::String& id) { return testing_support::parameter (processor, id); }
        float raw (const juce::String& id) { return testing_support::rawValue (processor, id); }

        // A host (automation, its generic view) moving a parameter: the plain value of it.
        void hostSets (const juce::String& id, float plainValue) { testing_support::setParameter (processor, id, plainValue); }

        void ticks (int n)
        {
            // Calling the callback directly advances the sweep by an exact number of steps, with
            // no message loop and no waiting on real time.
            for (int i = 0; i < n; ++i)
                editor->timerCallback();
        }

        // Running the full count is fine even when some ticks have already passed, because ticks
        // after the end leave the controls alone.
        void finishSweep() { ticks (TARNOVAAudioProcessorEditor::sweepTicks); }
    };

    // The controls keep their values on the parameters' 0.01 grid.
    double onGrid (double v) { return std::round (juce::jlimit (0.0, 1.0, v) * 100.0) / 100.0; }
    constexpr double gridTolerance = 1.0e-6;
}

//==============================================================================
TEST_F (EditorFixture, KeepsItsSizeAgainstAHostResize)
{
    EXPECT_EQ (editor->getWidth(), 413);
    EXPECT_EQ (editor->getHeight(), 434);
    EXPECT_FALSE (editor->isResizable());

    // A position other than the origin lets the bounds check below also catch a resize that puts
    // the size back but moves the window.
    editor->setTopLeftPosition (20, 30);

    // The sizes are larger both ways, smaller both ways, wrong in height only and wrong in width
    // only, so each dimension is also tested alone.
    for (auto [w, h] : { std::pair { 600, 500 }, { 200, 100 }, { 413, 300 }, { 800, 434 } })
    {
        editor->setSize (w, h);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (20, 30, 413, 434)) << w << " x " << h;
        EXPECT_EQ (EI::content (*editor).getBounds(), juce::Rectangle<int> (0, 0, 413, 434));
        EXPECT_EQ (EI::tooltip (*editor).getBounds(), juce::Rectangle<int> (0, 0, 413, 434));
        EXPECT_EQ (EI::glow (*editor)->getBounds(), juce::Rectangle<int> (0, 0, 413, 434));
    }
}

TEST_F (EditorFixture, StacksTheWidgetsAndLetsClicksThroughTheOverlays)
{
    editor->setVisible (true);   // hit tests look only at visible components
    auto& content = EI::content (*editor);
    // JUCE paints child 0 first, so this list runs from back to front: the canvas lies under
    // everything, and the bubble and glow layers lie above the controls.
    const std::vector<juce::Component*> expected { &EI::canvas (*editor), &EI::hue (*editor), &EI::expanse (*editor),
                                                   &EI::mix (*editor), &EI::dropdown (*editor), &EI::tooltip (*editor),
                                                   EI::glow (*editor) };
    ASSERT_EQ (content.getNumChildComponents(), (int) expected.size());

    for (int i = 0; i < (int) expected.size(); ++i)
        EXPECT_EQ (content.getChildComponent (i), expected[(size_t) i]) << "child " << i;

    // The style carrier is the editor's own hidden child, never part of the face.
    EXPECT_EQ (EI::combo (*editor).getParentComponent(), editor);
    EXPECT_FALSE (EI::combo (*editor).isVisible());
    EXPECT_TRUE (editor->isOpaque());

    // Clicks on each control reach it through the glow layer and the bubble overlay.
    struct Case { juce::Point<int> at; juce::Component* target; };
    // Points are in the editor's coordinates, the first being (140, 264). The last one, (5, 5),
    // lies on no control, so the canvas at the back has to answer.
    const Case cases[] {
        { { 115 + 25, 169 + 95 }, &EI::hue (*editor) },
        { { 279 + 26, 169 + 95 }, &EI::expanse (*editor) },
        { { 215, 290 }, &EI::mix (*editor) },
        { { 148 + 60, 145 + 30 }, &EI::dropdown (*editor) },
        { { 5, 5 }, &EI::canvas (*editor) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (editor->getComponentAt (c.at), c.target) << c.at.toString();
}

TEST_F (EditorFixture, BindsTheControlsToTheirParameters)
{
    // Until the sweep ends it holds the controls below their parameters' values, so the
    // comparisons below would fail without this.
    finishSweep();
    hostSets (ParamIDs::hue, 0.73f);
    hostSets (ParamIDs::expanse, 0.11f);
    hostSets (ParamIDs::mix, 0.42f);

    EXPECT_NEAR (EI::hue (*editor).getValue(), 0.73, 1.0e-6);
    EXPECT_NEAR (EI::expanse (*editor).getValue(), 0.11, 1.0e-6);
    EXPECT_NEAR (EI::mix (*editor).getValue(), 0.42, 1.0e-6);
    EXPECT_NEAR (EI::hue (*editor).getInterval(), 0.01, 1.0e-6);

    // The other direction, from control to parameter. The synchronous notification makes the write
    // happen before this call returns, so the next line can read it.
    EI::expanse (*editor).setValue (0.6, juce::sendNotificationSync);
    EXPECT_NEAR (raw (ParamIDs::expanse), 0.6f, 1.0e-6f);
}

//==============================================================================
TEST_F (EditorFixture, StylePickWritesStyleThenHueThenExpanse)
{
    struct Case { int pick; float hue, expanse; };
    const Case cases[] { { 0, 0.5f, 0.24f }, { 1, 0.52f, 0.4f }, { 2, 0.4f, 0.08f } };

    for (const auto& c : cases)
    {
        // Start from a different style, 1 for pick 0, 2 for pick 1 and 0 for pick 2, so that the
        // style write is a real change the host is told about. Depth and mix get odd values to
        // show that a pick leaves them alone.
        hostSets (ParamIDs::style, (float) ((c.pick + 1) % 3));
        hostSets (ParamIDs::depth, 0.33f);
        hostSets (ParamIDs::mix, 0.66f);

        HostRecorder recorder (processor);
        EI::dropdown (*editor).onSelect (c.pick);   // what a click on a list entry reports

        EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin style", "style", "end style",
                                                                 "begin hue", "hue", "end hue",
                                                                 "begin expanse", "expanse", "end expanse" }))
            << "pick " << c.pick;
        EXPECT_EQ ((int) raw (ParamIDs::style), c.pick);
        EXPECT_FLOAT_EQ (raw (ParamIDs::hue), c.hue);
        EXPECT_FLOAT_EQ (raw (ParamIDs::expanse), c.expanse);
        EXPECT_FLOAT_EQ (raw (ParamIDs::depth), 0.33f);
        EXPECT_FLOAT_EQ (raw (ParamIDs::mix), 0.66f);
        EXPECT_EQ (EI::dropdown (*editor).getSelectedIndex(), c.pick);
        EXPECT_FALSE (EI::dropdown (*editor).isListOpen());
        // Combo box item IDs start at 1, as JUCE reserves 0 for no selection, so pick 0 is ID 1.
        EXPECT_EQ (EI::combo (*editor).getSelectedId(), c.pick + 1);
    }
}

TEST_F (EditorFixture, RepickOfTheSelectedStyleWritesOnlyItsStartValues)
{
    hostSets (ParamIDs::style, 2.0f);
    // Both values start away from the style's own 0.4 and 0.08, so each write is a real change and
    // shows up in the recorder.
    hostSets (ParamIDs::hue, 0.9f);
    hostSets (ParamIDs::expanse, 0.9f);

    HostRecorder recorder (processor);
    editor->selectMode (2);

    // The ids list holds value changes without gesture marks; "style" is absent because the style
    // already had the picked value.
    EXPECT_EQ (recorder.ids, (std::vector<juce::String> { "hue", "expanse" }));
    EXPECT_FLOAT_EQ (raw (ParamIDs::hue), 0.4f);
    EXPECT_FLOAT_EQ (raw (ParamIDs::expanse), 0.08f);
}

TEST_F (EditorFixture, StyleFromTheHostMovesTheDropdownWithoutWriting)
{
    auto& dropdown = EI::dropdown (*editor);
    const auto hueBefore = raw (ParamIDs::hue);
    const auto expanseBefore = raw (ParamIDs::expanse);

    for (int step = 1; step <= 3; ++step)
    {
        // Stepping by one modulo 3 makes every host write a real change, and three steps visit
        // each style once and end on the first one again.
        const auto style = ((int) raw (ParamIDs::style) + 1) % 3;

        // An open list with a lit entry closes when the style arrives.
        press (dropdown, { 60.0f, 30.0f });
        dropdown.mouseMove (event (dropdown, { 60.0f, 60.0f }, none, { 60.0f, 60.0f }));
        ASSERT_TRUE (dropdown.isListOpen());

        HostRecorder recorder (processor);
        hostSets (ParamIDs::style, (float) style);

        EXPECT_EQ (recorder.ids, (std::vector<juce::String> { "style" })) << style;   // only the host's own
        EXPECT_EQ (dropdown.getSelectedIndex(), style);
        EXPECT_FALSE (dropdown.isListOpen());
        EXPECT_EQ (EI::combo (*editor).getSelectedId(), style + 1);
    }

    EXPECT_FLOAT_EQ (raw (ParamIDs::hue), hueBefore);
    EXPECT_FLOAT_EQ (raw (ParamIDs::expanse), expanseBefore);
}

TEST_F (EditorFixture, RestoredStateMovesTheDropdownWithoutWriting)
{
    TARNOVAAudioProcessor other;
    // This setter takes a normalised value, so 1.0 means the last of the styles, index 2, as the
    // final check expects.
    other.valueTreeState.getParameter (ParamIDs::style)->setValueNotifyingHost (1.0f);   // Inferno
    // Copy the remaining parameters, normalised on both sides, so the saved state differs from
    // this processor in style alone. Any other ID in the recorder would then be a write made in
    // response to the restore.
    for (auto* id : { &ParamIDs::hue, &ParamIDs::expanse, &ParamIDs::depth, &ParamIDs::mix })
        other.valueTreeState.getParameter (*id)->setValueNotifyingHost (param (*id).getValue());

    juce::MemoryBlock state;
    other.getStateInformation (state);

    HostRecorder recorder (processor);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    // An empty list passes this loop too; the dropdown check below is what proves that the state
    // arrived.
    for (const auto& id : recorder.ids)
        EXPECT_EQ (id, "style");

    EXPECT_EQ (EI::dropdown (*editor).getSelectedIndex(), 2);
}

TEST_F (EditorFixture, OpensOnTheParametersStyle)
{
    // The fixture's window is closed before the style changes, so no window hears the change and
    // the new one has to read the style from the parameter.
    close (editor);
    hostSets (ParamIDs::style, 2.0f);
    editor = open();

    EXPECT_EQ (EI::dropdown (*editor).getSelectedIndex(), 2);
    EXPECT_EQ (EI::combo (*editor).getSelectedId(), 3);
}

//==============================================================================
TEST_F (EditorFixture, BackgroundIsTheArtworkAtOneThird)
{
    const auto& bg = EI::backgroundImage (*editor);
    ASSERT_TRUE (bg.isValid());
    // The image keeps three pixels per window unit: 3 x 413 = 1239 and 3 x 434 = 1302. The canvas
    // itself stays at window size.
    EXPECT_EQ (bg.getWidth(), 1239);
    EXPECT_EQ (bg.getHeight(), 1302);
    EXPECT_EQ (EI::canvas (*editor).getBounds(), juce::Rectangle<int> (0, 0, 413, 434));
}

TEST_F (EditorFixture, MissingBackgroundShowsThePlainFill)
{
    const auto fill = juce::Colour (TARNOVAAudioProcessorEditor::fillColour);
    auto& canvas = EI::canvas (*editor);

    auto expectPlainFill = [&] (const char* what)
    {
        // At scale 1.0 one pixel stands for one unit, so this looks at all 413 x 434 pixels.
        // Counting the mismatches gives one message in place of up to 179242.
        const auto shot = canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f);
        int wrong = 0;

        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                wrong += shot.getPixelAt (x, y) != fill ? 1 : 0;

        EXPECT_EQ (wrong, 0) << what;
    };

    // Two separate cases: here the image object exists but is null, and below the canvas has no
    // image to point to.
    EI::backgroundImage (*editor) = juce::Image();
    expectPlainFill ("null image");

    canvas.image = nullptr;
    expectPlainFill ("no image at all");

    // The editor's own fill, which nothing else covers, is the same colour.
    juce::Image face (juce::Image::ARGB, 413, 434, true);
    {
        // The inner scope ends the Graphics object, and with it the drawing, before the pixels are
        // read. Calling paint directly leaves out the child components, which would otherwise
        // cover the fill.
        juce::Graphics g (face);
        editor->paint (g);
    }
    EXPECT_EQ (face.getPixelAt (0, 0), fill);
    EXPECT_EQ (face.getPixelAt (412, 433), fill);
}

//==============================================================================
TEST_F (EditorFixture, SweepEasesTheControlsUpToTheirValues)
{
    const float hue = raw (ParamIDs::hue), expanse = raw (ParamIDs::expanse), mix = raw (ParamIDs::mix);
    ImageSlider& h = EI::hue (*editor);
    ImageSlider& x = EI::expanse (*editor);
    ImageKnob& m = EI::mix (*editor);

    auto expectShare = [&] (double share, const char* when)
    {
        // The sweep covers the last 0.15 below each value. With a value of 0.5 and a share of
        // 0.5556 at tick 5, the control shows 0.5 - 0.15 + 0.0833 = 0.4333, which the grid rounds
        // to 0.43.
        const auto e = share * 0.15;
        EXPECT_NEAR (h.getValue(), onGrid (hue - 0.15 + e), gridTolerance) << when;
        EXPECT_NEAR (x.getValue(), onGrid (expanse - 0.15 + e), gridTolerance) << when;
        EXPECT_NEAR (m.getValue(), onGrid (mix - 0.15 + e), gridTolerance) << when;
    };

    expectShare (0.0, "at opening");

    struct Step { int tick; double share; };
    // The share after tick t is 1 - ((15 - t) / 15)^2, fast at first and slowing towards the end:
    // about 0.13 at tick 1, 0.56 at tick 5 and 0.89 at tick 10.
    for (auto [tick, share] : { Step { 1, 1.0 - 14.0 * 14.0 / 225.0 }, { 5, 1.0 - 100.0 / 225.0 }, { 10, 1.0 - 25.0 / 225.0 } })
    {
        // Steps name absolute ticks, so only the difference is run: 1, then 4, then 5 more.
        ticks (tick - EI::sweepTick (*editor));
        expectShare (share, ("tick " + std::to_string (tick)).c_str());
        EXPECT_TRUE (EI::sweepActive (*editor));
    }

    ticks (15 - EI::sweepTick (*editor));
    EXPECT_FALSE (EI::sweepActive (*editor));
    EXPECT_NEAR (h.getValue(), hue, 1.0e-6);
    EXPECT_NEAR (x.getValue(), expanse, 1.0e-6);
    EXPECT_NEAR (m.getValue(), mix, 1.0e-6);

    // The sweep is for the eye only, and ticks after it leave the controls alone.
    EXPECT_FLOAT_EQ (raw (ParamIDs::hue), hue);
    EXPECT_FLOAT_EQ (raw (ParamIDs::expanse), expanse);
    EXPECT_FLOAT_EQ (raw (ParamIDs::mix), mix);
    ticks (5);
    // The tick counter stays at 15 although the timer keeps running, so a late tick cannot start
    // the sweep again.
    EXPECT_EQ (EI::sweepTick (*editor), 15);
    EXPECT_TRUE (editor->isTimerRunning());
}

TEST_F (EditorFixture, SweepFromALowValueStartsAtTheBottom)
{
    close (editor);
    hostSets (ParamIDs::mix, 0.1f);
    editor = open();

    // The start would be 0.1 - 0.15 = -0.05, which is clamped to the bottom of the range.
    EXPECT_DOUBLE_EQ (EI::mix (*editor).getValue(), 0.0);
    ticks (1);   // 0.1 - 0.15 + 0.019: still below the range
    EXPECT_DOUBLE_EQ (EI::mix (*editor).getValue(), 0.0);
    finishSweep();
    EXPECT_NEAR (EI::mix (*editor).getValue(), 0.1, 1.0e-6);
}

TEST_F (EditorFixture, SweepEndsOnValuesThatMovedDuringIt)
{
    // The tick counts in this test add up to 15: changes come after ticks 3, 5 and 13, tick 14 is
    // still in the sweep and tick 15 ends it. Changing one count means adjusting the others.
    ticks (3);
    editor->selectMode ((int) raw (ParamIDs::style) == 2 ? 0 : 2);   // a style pick moves Expanse
    const auto pickedExpanse = raw (ParamIDs::expanse);
    ticks (2);
    // The style pick above has already written hue as well, so the later automation value is the
    // one that must win.
    hostSets (ParamIDs::hue, 0.9f);                    // automation
    ticks (8);
    hostSets (ParamIDs::mix, 0.2f);                    // on the last tick before the end
    ticks (1);
    ASSERT_TRUE (EI::sweepActive (*editor));
    ticks (1);
    ASSERT_FALSE (EI::sweepActive (*editor));

    EXPECT_NEAR (EI::hue (*editor).getValue(), 0.9, 1.0e-6);
    EXPECT_NEAR (EI::expanse (*editor).getValue(), pickedExpanse, 1.0e-6);
    EXPECT_NEAR (EI::mix (*editor).getValue(), 0.2, 1.0e-6);

    // The next drag starts from what the ball shows: 9.5 px down is one tenth of the range.
    auto& hue = EI::hue (*editor);
    // Value 1 is at the top of the track and 0 at the bottom, 95 px apart. At 0.9 the ball is 85.5
    // px above the bottom; moving the pointer down 9.5 px leaves 76 px, and 76 / 95 = 0.8.
    const auto ballY = hue.trackBottom - (float) hue.getValue() * (hue.trackBottom - hue.trackTop);
    const juce::Point<float> grab { hue.ballX, ballY - 12.0f };   // the ball hangs 12 px below the pointer
    const auto to = grab.translated (0.0f, 9.5f);
    press (hue, grab);
    drag (hue, grab, to);
    release (hue, grab, to);
    EXPECT_NEAR (raw (ParamIDs::hue), 0.8f, 1.0e-6f);
}

//==============================================================================
TEST_F (EditorFixture, SliderDragDrivesTheWindowsBubble)
{
    finishSweep();
    hostSets (ParamIDs::hue, 0.5f);

    auto& hue = EI::hue (*editor);
    auto& bubble = EI::tooltip (*editor);
    // Pressing 12 px above the ball's centre grabs it where it is, so the value stays at 0.5 and
    // the bubble still says "neutral". The drag of 40 px up adds about 0.42.
    const juce::Point<float> grab { hue.ballX, 95.5f - 12.0f };

    press (hue, grab);
    EXPECT_TRUE (bubble.isShowing());
    EXPECT_EQ (bubble.getText(), "neutral");

    drag (hue, grab, grab.translated (0.0f, -40.0f));
    EXPECT_EQ (bubble.getText(), "brighter");
    EXPECT_FLOAT_EQ (bubble.getLiveAnchor().y, hue.getTooltipAnchor().y);

    release (hue, grab, grab.translated (0.0f, -40.0f));
    EXPECT_FALSE (bubble.isShowing());
}

// Hosts that record automation by touch need every drag bracketed by one gesture.
TEST_F (EditorFixture, DragOnEachControlIsOneHostGesture)
{
    finishSweep();

    // Here the last field is an offset from the grab point, not a position, so the drags below can
    // scale it.
    struct Case { const char* id; juce::Component& control; juce::Point<float> grab; juce::Point<float> to; };
    const Case cases[] {
        // Sliders: grabbed on the ball (value 0.5: ball centre at y 95.5, pointer 12 px above),
        // then dragged up, beyond the top and back.
        { "hue",     EI::hue (*editor),     { EI::hue (*editor).ballX, 83.5f },     { 0.0f, -30.0f } },
        { "expanse", EI::expanse (*editor), { EI::expanse (*editor).ballX, 83.5f }, { 0.0f, -30.0f } },
        { "mix",     EI::mix (*editor),     { 50.0f, 50.0f },                       { 0.0f, -40.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        hostSets (c.id, 0.5f);

        HostRecorder recorder (processor);
        press (c.control, c.grab);
        // Offsets count from the press, not from the previous drag. For the sliders they are 30,
        // 90 and 15 px up: about 0.82, then past the top and held at 1, then back to about 0.66,
        // still above the starting 0.5.
        drag (c.control, c.grab, c.grab + c.to);
        drag (c.control, c.grab, c.grab + c.to * 3.0f);
        drag (c.control, c.grab, c.grab + c.to * 0.5f);
        release (c.control, c.grab, c.grab + c.to * 0.5f);

        const juce::String id (c.id);
        EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin " + id, id, "end " + id }));
        EXPECT_GT (raw (c.id), 0.5f);
    }
}

TEST_F (EditorFixture, SliderPressJumpIsInsideTheGesture)
{
    finishSweep();
    hostSets (ParamIDs::hue, 0.5f);

    auto& hue = EI::hue (*editor);
    HostRecorder recorder (processor);
    const juce::Point<float> top { hue.ballX, 0.0f };   // far above the ball: jumps to the maximum
    // With no drag between press and release, the jump itself has to fall inside the gesture:
    // "begin" must go out before the value changes.
    press (hue, top);
    release (hue, top, top);

    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin hue", "hue", "end hue" }));
    EXPECT_FLOAT_EQ (raw (ParamIDs::hue), 1.0f);
}

//==============================================================================
TEST_F (EditorFixture, LastEditorToCloseEmptiesTheImageCache)
{
    // The artwork is cached under the address of its embedded bytes. The checks here use temporary
    // images on purpose, because JUCE's cache lets go only of images nobody else holds, and a
    // named copy would keep this one alive.
    const auto key = (juce::int64) (juce::pointer_sized_int) BinaryData::TARNOVA_2_BG_2_png;
    EXPECT_TRUE (juce::ImageCache::getFromHashCode (key).isValid());

    auto* second = open();
    // The count belongs to the class, not to one fixture, so a window left open by another test in
    // the same process would upset these numbers.
    EXPECT_EQ (TARNOVAAudioProcessorEditor::getNumLiveEditors(), 2);
    close (second);
    EXPECT_TRUE (juce::ImageCache::getFromHashCode (key).isValid()) << "one window is still open";

    close (editor);
    EXPECT_EQ (TARNOVAAudioProcessorEditor::getNumLiveEditors(), 0);
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (key).isValid());

    // A new window decodes again and looks the same.
    editor = open();
    EXPECT_TRUE (EI::backgroundImage (*editor).isValid());
}

//==============================================================================
namespace
{
    // The key is the address of the data and not its content. The tests below rely on this to look
    // up an entry, or to show that there is none.
    juce::int64 cacheKey (const void* data) { return (juce::int64) (juce::pointer_sized_int) data; }
}

TEST (EditorImageLoader, SameDataSharesOneDecodedImage)
{
    const auto a = loadEditorImage ("knob_line_2_new.png", BinaryData::knob_line_2_new_png, BinaryData::knob_line_2_new_pngSize);
    const auto b = loadEditorImage ("knob_line_2_new.png", BinaryData::knob_line_2_new_png, BinaryData::knob_line_2_new_pngSize);

    ASSERT_TRUE (a.isValid());
    EXPECT_EQ (a.getWidth(), 260);
    // Equal pixel data pointers mean that both images share one decoded buffer, which is stronger
    // than looking the same.
    EXPECT_EQ (a.getPixelData(), b.getPixelData());
    EXPECT_EQ (juce::ImageCache::getFromHashCode (cacheKey (BinaryData::knob_line_2_new_png)).getPixelData(), a.getPixelData());
}

TEST (EditorImageLoader, IdenticalBytesElsewhereAreDecodedSeparately)
{
    juce::MemoryBlock copy (BinaryData::knob_line_2_new_png, (size_t) BinaryData::knob_line_2_new_pngSize);

    const auto a = loadEditorImage ("knob_line_2_new.png", BinaryData::knob_line_2_new_png, BinaryData::knob_line_2_new_pngSize);
    // Same name and same bytes, but another address and so another key: the loader has to decode
    // again and store a second entry.
    const auto b = loadEditorImage ("knob_line_2_new.png", copy.getData(), (int) copy.getSize());

    ASSERT_TRUE (b.isValid());
    EXPECT_NE (a.getPixelData(), b.getPixelData());
    EXPECT_EQ (juce::ImageCache::getFromHashCode (cacheKey (copy.getData())).getPixelData(), b.getPixelData());

    juce::ImageCache::releaseUnusedImages();   // the copy's address may be reused
}

TEST (EditorImageLoader, FallsBackToTheSourceTreeWithoutCaching)
{
    // The tests run where the module was built, so the source tree's artwork is at hand.
    struct Case { const char* name; int width, height; };
    // The sizes show that the file with this name was really read, and the second name checks that
    // a path with a subfolder works.
    const Case cases[] {
        { "slider_ball_with_line.png", 142, 143 },
        { "new_dropdown_open/dropdown_open_if_inferno_canyon_hovered.png", 276, 140 },
    };

    const char garbage[] = "not an image";

    for (const auto& c : cases)
    {
        // Two ways to have no usable embedded data: none at all, and bytes that do not decode.
        // Both must lead to the file of that name.
        for (const void* data : { static_cast<const void*> (nullptr), static_cast<const void*> (garbage) })
        {
            const auto a = loadEditorImage (c.name, data, data != nullptr ? (int) sizeof (garbage) : 0);
            const auto b = loadEditorImage (c.name, data, data != nullptr ? (int) sizeof (garbage) : 0);

            ASSERT_TRUE (a.isValid()) << c.name;
            EXPECT_EQ (a.getWidth(), c.width) << c.name;
            EXPECT_EQ (a.getHeight(), c.height) << c.name;
            EXPECT_NE (a.getPixelData(), b.getPixelData()) << "a file image is read afresh each time";
        }
    }

    // Neither the failed decode nor the file image that replaced it may be stored under the
    // address of the bad bytes.
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (cacheKey (garbage)).isValid());
}

TEST (EditorImageLoader, NothingFoundGivesANullImage)
{
    // With no data given, the name alone decides. It includes a folder that does exist, which must
    // give a null image just as a missing file does.
    for (const char* name : { "no_such_picture.png", "new_dropdown_open", "", "new_dropdown_open/" })
        EXPECT_FALSE (loadEditorImage (name, nullptr, 0).isValid()) << '"' << name << '"';
}

TEST (EditorImageLoader, FailedDecodeIsNotRemembered)
{
    // The block has the exact size of the real PNG, so the picture can later be copied in without
    // moving the block, and its address, the cache key, stays the same.
    juce::MemoryBlock bytes ((size_t) BinaryData::ToolTip_pngSize, true);   // zeros: no image

    EXPECT_FALSE (loadEditorImage ("missing.png", bytes.getData(), (int) bytes.getSize()).isValid());
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (cacheKey (bytes.getData())).isValid());

    // The same address now holds a real picture. A remembered failure would still give a null
    // image here, and as the name matches no artwork file, the result can come only from the
    // bytes.
    bytes.copyFrom (BinaryData::ToolTip_png, 0, (size_t) BinaryData::ToolTip_pngSize);
    const auto image = loadEditorImage ("missing.png", bytes.getData(), (int) bytes.getSize());
    EXPECT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 204);

    juce::ImageCache::releaseUnusedImages();
}
