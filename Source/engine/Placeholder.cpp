/*
 * Limits a value to -1..1, so 2.0 comes back as 1.0.
 */
#include <juce_dsp/juce_dsp.h>
float tarnovaPlaceholder (float x) { return juce::jlimit (-1.0f, 1.0f, x); }
