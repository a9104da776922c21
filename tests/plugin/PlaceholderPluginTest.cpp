/*
 * Constructs the processor, without preparing it, and checks the name it reports.
 */
#include "PluginProcessor.h"
#include <gtest/gtest.h>
TEST (PlaceholderPlugin, Builds) { TARNOVAAudioProcessor p; EXPECT_EQ (p.getName(), juce::String ("TARNOVA")); }
