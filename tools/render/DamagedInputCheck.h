#pragma once

#include <JuceHeader.h>

#include <functional>

// What a damaged project or a careless host hands the module through the VST3 interfaces:
// broken and hostile state blocks through IComponent::setState, and blocks longer than the
// prepared size through IAudioProcessor::process. Reports each check through `expect`.
void checkDamagedInput (const juce::File& bundle, const std::function<void (bool ok, const juce::String& what)>& expect);
