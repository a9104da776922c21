#pragma once

#include <JuceHeader.h>

// One announcement of the maker's web service, as its JSON reply names the fields.
struct Announcement
{
    juce::String id;
    juce::String type;
    juce::String title;
    juce::String message;
    juce::String linkText;
    juce::String linkUrl;
};
