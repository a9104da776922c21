#pragma once

#include <JuceHeader.h>

// Mouse events made by hand, delivered straight to a component's callbacks (no window needed).
namespace synthetic_mouse
{
    inline const juce::ModifierKeys left   { juce::ModifierKeys::leftButtonModifier };
    inline const juce::ModifierKeys right  { juce::ModifierKeys::rightButtonModifier };
    inline const juce::ModifierKeys middle { juce::ModifierKeys::middleButtonModifier };
    inline const juce::ModifierKeys none   {};

    inline juce::MouseEvent event (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                                   juce::Point<float> downPos, bool dragged = false)
    {
        // The event keeps a reference to its source, so the source must outlive it.
        static auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return { source, pos, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, downPos, now, 1, dragged };
    }

    // A press, drags through the given points and a release, as JUCE would deliver them.
    inline void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        c.mouseDown (event (c, at, mods, at));
    }

    inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to,
                      juce::ModifierKeys mods = left)
    {
        c.mouseDrag (event (c, to, mods, from, true));
    }

    inline void release (juce::Component& c, juce::Point<float> from, juce::Point<float> at)
    {
        c.mouseUp (event (c, at, left, from, true));   // JUCE still reports the released button
    }
}
