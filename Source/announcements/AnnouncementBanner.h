#pragma once

#include "Announcement.h"

// A light rounded panel across the top of the window: title and message on the left, a link
// label and a close X on the right. It only draws and reports presses; its owner acts on them.
class AnnouncementBanner : public juce::Component
{
public:
    AnnouncementBanner();
    ~AnnouncementBanner() override;

    std::function<void (const juce::String&)> onLinkClicked;   // called with the record's linkUrl
    std::function<void (const juce::String&)> onDismiss;       // called with the record's id

    void setAnnouncement (const Announcement&);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Rectangle<int> getDismissArea() const noexcept { return dismissRect; }
    juce::Rectangle<int> getLinkArea() const noexcept    { return linkRect; }
    bool isDismissHovered() const noexcept               { return dismissHovered; }
    bool isLinkHovered() const noexcept                  { return linkHovered; }

    // Where paint puts the texts and the link's underline, for the current size.
    juce::Rectangle<int> getTitleArea() const noexcept;
    juce::Rectangle<int> getMessageArea() const noexcept;
    juce::Line<float> getUnderline() const;

private:
    static juce::Font makeFont (float height, int styleFlags);

    Announcement announcement;
    juce::Rectangle<int> dismissRect, linkRect;
    bool dismissHovered = false, linkHovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnnouncementBanner)
};
