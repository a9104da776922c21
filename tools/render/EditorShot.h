#pragma once

#include <JuceHeader.h>

// Opens the plug-in's editor in a real window, runs audio through the plug-in on a second thread
// while the message loop turns, then writes what the window shows to a PNG file. Needs a display
// (Xvfb is enough). Returns 0 on success, noDisplayExitCode when there is no X display to open.
int screenshotEditor (const juce::File& bundle, const juce::File& png, int milliseconds);

constexpr int noDisplayExitCode = 77;
