#pragma once

#include <JuceHeader.h>

#include <array>
#include <functional>

// The style picker, drawn from prerendered pictures. Closed it shows the selected style's header;
// a click opens a list of the two other styles over it. Picking an entry, or clicking the header
// above the list, reports through onSelect; setSelectedIndex never reports.
// Style indices: 0 Canyon, 1 Cathedral, 2 Inferno.
class ImageDropdown : public juce::Component
{
public:
    // The twelve pictures in this order: per style (Canyon, Cathedral, Inferno) the plain and the
    // lit header, then per style the list with its first and with its second other style lit.
    using Pictures = std::array<juce::Image, 12>;

    ImageDropdown();                               // the embedded artwork
    explicit ImageDropdown (const Pictures& pictures);
    ~ImageDropdown() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    void setSelectedIndex (int index);
    // Moves the top edge to y while closed, so the open list can overhang without shifting.
    void setClosedY (float y);

    int getSelectedIndex() const noexcept   { return selectedIndex; }
    bool isListOpen() const noexcept        { return isOpen; }
    bool isHeaderHovered() const noexcept   { return headerHovered; }
    int getHoveredOption() const noexcept   { return hoveredOption; }

    std::function<void (int)> onSelect;

private:
    // Vertical layout, read from the selected style's plain header and its first-lit list.
    struct Geometry
    {
        float headerBottom, listTop, listHeight;
    };

    const juce::Image& headerPicture (int style, bool lit) const;
    const juce::Image& listPicture (int style, bool secondLit) const;
    bool geometryAvailable() const;
    Geometry geometry() const;
    int entryAt (float y) const;   // -1 none, 0 first other style, 1 second
    int otherStyle (int entry) const;

    int selectedIndex = 0;
    bool isOpen = false;
    bool headerHovered = false;
    int hoveredOption = -1;

    juce::Image canyonHeader, canyonHeaderLit;
    juce::Image cathedralHeader, cathedralHeaderLit;
    juce::Image infernoHeader, infernoHeaderLit;
    juce::Image canyonListCathedralLit, canyonListInfernoLit;
    juce::Image cathedralListCanyonLit, cathedralListInfernoLit;
    juce::Image infernoListCanyonLit, infernoListCathedralLit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageDropdown)
};
