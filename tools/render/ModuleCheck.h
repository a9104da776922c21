#pragma once

#include <JuceHeader.h>

// Checks the built module as a host sees it: identity, parameters, audio in every style and a
// state round trip between two instances. Prints one line per check; returns the failure count.
int checkModule (const juce::File& bundle);
