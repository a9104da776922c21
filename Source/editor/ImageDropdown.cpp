/*
 * Draws a three-way style picker from prerendered pictures at half their pixel size and turns
 * pointer positions into style choices. A first press only opens the list; the next is resolved
 * through entryAt and otherStyle to a style, which setSelectedIndex stores before onSelect is
 * called. The vertical layout is not stored: geometry works it out from the selected style's
 * pictures when hovering, hit testing or clicking needs it, and paint does the same sum from the
 * header it draws. Call geometry only after geometryAvailable has confirmed both pictures.
 */
#include "ImageDropdown.h"

#include "../PluginEditor.h"
#include "BinaryData.h"

namespace
{
    constexpr float headerTop = 7.0f;         // the header is drawn this far down
    constexpr float listOverlap = 40.0f;      // the list starts this far above the header's end
    constexpr float headerLitBottom = 34.0f;  // the lit part of the closed header: y 7..33

    ImageDropdown::Pictures embeddedPictures()
    {
        // In the order of ImageDropdown::Pictures.
        return { {
            loadEditorImage ("dropdown_canyon_selected.png",
                             BinaryData::dropdown_canyon_selected_png, BinaryData::dropdown_canyon_selected_pngSize),
            loadEditorImage ("dropdown_canyon_selected_hovered.png",
                             BinaryData::dropdown_canyon_selected_hovered_png, BinaryData::dropdown_canyon_selected_hovered_pngSize),
            loadEditorImage ("dropdown_cathedral_selected.png",
                             BinaryData::dropdown_cathedral_selected_png, BinaryData::dropdown_cathedral_selected_pngSize),
            loadEditorImage ("dropdown_cathedral_selected_hovered.png",
                             BinaryData::dropdown_cathedral_selected_hovered_png, BinaryData::dropdown_cathedral_selected_hovered_pngSize),
            loadEditorImage ("dropdown_inferno_selected.png",
                             BinaryData::dropdown_inferno_selected_png, BinaryData::dropdown_inferno_selected_pngSize),
            loadEditorImage ("dropdown_inferno_selected_hovered.png",
                             BinaryData::dropdown_inferno_selected_hovered_png, BinaryData::dropdown_inferno_selected_hovered_pngSize),
            loadEditorImage ("new_dropdown_open/dropdown_open_if_canyon_cathedral_hovered.png",
                             BinaryData::dropdown_open_if_canyon_cathedral_hovered_png, BinaryData::dropdown_open_if_canyon_cathedral_hovered_pngSize),
            loadEditorImage ("new_dropdown_open/dropdown_open_if_canyon_inferno_hovered.png",
                             BinaryData::dropdown_open_if_canyon_inferno_hovered_png, BinaryData::dropdown_open_if_canyon_inferno_hovered_pngSize),
            loadEditorImage ("new_dropdown_open/dropdown_open_if_cathedral_canyon_hovered.png",
                             BinaryData::dropdown_open_if_cathedral_canyon_hovered_png, BinaryData::dropdown_open_if_cathedral_canyon_hovered_pngSize),
            loadEditorImage ("new_dropdown_open/dropdown_open_if_cathedral_inferno_hovered.png",
                             BinaryData::dropdown_open_if_cathedral_inferno_hovered_png, BinaryData::dropdown_open_if_cathedral_inferno_hovered_pngSize),
            loadEditorImage ("new_dropdown_open/dropdown_open_if_inferno_canyon_hovered.png",
                             BinaryData::dropdown_open_if_inferno_canyon_hovered_png, BinaryData::dropdown_open_if_inferno_canyon_hovered_pngSize),
            loadEditorImage ("new_dropdown_open/dropdown_open_if_inferno_cathedral_hovered.png",
                             BinaryData::dropdown_open_if_inferno_cathedral_hovered_png, BinaryData::dropdown_open_if_inferno_cathedral_hovered_pngSize),
        } };
    }

    // Halved sizes are truncated, so a picture 101 px high is drawn 50 px high.
    void drawHalfSize (juce::Graphics& g, const juce::Image& img, int y)
    {
        const auto w = img.getWidth();
        const auto h = img.getHeight();
        g.drawImage (img, 0, y, (int) ((float) w * 0.5f), (int) ((float) h * 0.5f), 0, 0, w, h);
    }
}

ImageDropdown::ImageDropdown()
    : ImageDropdown (embeddedPictures())
{
}

// Pictures are taken by position: a header is p[2 * style + lit], a list is p[6 + 2 * style +
// secondLit]. Inferno's list with its second entry lit is 6 + 4 + 1, p[11].
ImageDropdown::ImageDropdown (const Pictures& p)
    : canyonHeader (p[0]), canyonHeaderLit (p[1]),
      cathedralHeader (p[2]), cathedralHeaderLit (p[3]),
      infernoHeader (p[4]), infernoHeaderLit (p[5]),
      canyonListCathedralLit (p[6]), canyonListInfernoLit (p[7]),
      cathedralListCanyonLit (p[8]), cathedralListInfernoLit (p[9]),
      infernoListCanyonLit (p[10]), infernoListCathedralLit (p[11])
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ImageDropdown::~ImageDropdown() = default;

// Any style other than 1 or 2 falls back to Canyon, so there is always a member to refer to.
const juce::Image& ImageDropdown::headerPicture (int style, bool lit) const
{
    switch (style)
    {
        case 1:  return lit ? cathedralHeaderLit : cathedralHeader;
        case 2:  return lit ? infernoHeaderLit : infernoHeader;
        default: return lit ? canyonHeaderLit : canyonHeader;
    }
}

// secondLit means the place in the list, not a style index: for Cathedral, false lights Canyon and
// true lights Inferno. The pairs must keep the order otherStyle uses, or the lit entry would
// differ from the one a click picks.
const juce::Image& ImageDropdown::listPicture (int style, bool secondLit) const
{
    switch (style)
    {
        case 1:  return secondLit ? cathedralListInfernoLit : cathedralListCanyonLit;
        case 2:  return secondLit ? infernoListCathedralLit : infernoListCanyonLit;
        default: return secondLit ? canyonListInfernoLit : canyonListCathedralLit;
    }
}

// Tests the same two pictures that geometry measures. An invalid image has height 0, which would
// put the list at y -33.
bool ImageDropdown::geometryAvailable() const
{
    return headerPicture (selectedIndex, false).isValid() && listPicture (selectedIndex, false).isValid();
}

// Example: a header picture 100 px high and a list picture 200 px high give headerBottom 57,
// listTop 17 and listHeight 100.
ImageDropdown::Geometry ImageDropdown::geometry() const
{
    const auto h = (float) headerPicture (selectedIndex, false).getHeight() * 0.5f;
    const auto l = (float) listPicture (selectedIndex, false).getHeight() * 0.5f;
    return { h + headerTop, h + headerTop - listOverlap, l };
}

// The split works out as y - listTop >= listHeight / 2 - 15, so the first entry is 15 px shorter
// than half the list. With listTop 17 and listHeight 100, y 17 to 51 is entry 0 and y 52 to 116 is
// entry 1.
int ImageDropdown::entryAt (float y) const
{
    const auto geo = geometry();
    if (y < geo.listTop || y >= geo.listTop + geo.listHeight)
        return -1;

    // Split by the list picture's height, not by the drawn line between the entries.
    return y - geo.listTop + 20.0f >= geo.listHeight * 0.5f + 5.0f ? 1 : 0;
}

// Canyon selected gives 1 and 2, Cathedral 0 and 2, Inferno 0 and 1. Anything but 0 counts as the
// second entry, so callers must filter out entryAt's -1 first.
int ImageDropdown::otherStyle (int entry) const
{
    // The two other styles in index order.
    const int first = selectedIndex == 0 ? 1 : 0;
    const int second = selectedIndex == 2 ? 1 : 2;
    return entry == 0 ? first : second;
}

void ImageDropdown::setSelectedIndex (int index)
{
    // The clamp (7 becomes 2) keeps the index within what otherStyle can handle.
    selectedIndex = juce::jlimit (0, 2, index);
    isOpen = false;
    hoveredOption = -1;
    repaint();
}

void ImageDropdown::setClosedY (float y)
{
    // A call made while the list is open is dropped, not kept for later, so the owner has to
    // repeat it after closing.
    if (! isOpen)
        setBounds (getX(), (int) y, getWidth(), getHeight());
}

bool ImageDropdown::hitTest (int x, int y)
{
    // Closed, only a 97 by 27 px window takes the mouse; elsewhere events go to whatever lies
    // behind.
    if (! isOpen)
        return x >= 20 && x < 117 && y >= 16 && y < 43;

    // Without pictures the whole component stays clickable, so a press can still reach mouseDown
    // and close the list.
    if (! geometryAvailable())
        return true;

    const auto geo = geometry();
    const auto fy = (float) y;
    return fy >= headerTop && fy < geo.listTop + geo.listHeight;
}

void ImageDropdown::paint (juce::Graphics& g)
{
    // The list is placed below from the height of the header on show, while entryAt measures the
    // plain one. Lit and plain headers must be equally high for clicks to match the drawing.
    const auto& header = headerPicture (selectedIndex, headerHovered);
    if (header.isValid())
        drawHalfSize (g, header, (int) headerTop);

    if (! isOpen)
        return;

    // With nothing hovered the first entry shows lit.
    const auto& list = listPicture (selectedIndex, hoveredOption == 1);
    if (header.isValid() && list.isValid())
        drawHalfSize (g, list, (int ((float) header.getHeight() * 0.5f + headerTop - listOverlap)));
}

void ImageDropdown::mouseMove (const juce::MouseEvent& e)
{
    const auto y = (float) e.y;

    // While the list is open headerHovered is left alone, so the header keeps the look it had at
    // opening until the pointer leaves.
    if (isOpen)
    {
        if (! geometryAvailable())
            return;

        const auto entry = entryAt (y);
        if (entry != hoveredOption)
        {
            hoveredOption = entry;
            repaint();
        }
        return;
    }

    const auto lit = y >= headerTop && y < headerLitBottom;
    if (lit != headerHovered)
    {
        headerHovered = lit;
        repaint();
    }
}

void ImageDropdown::mouseEnter (const juce::MouseEvent& e)
{
    if (isOpen)
        return;

    const auto y = (float) e.y;
    headerHovered = y >= headerTop && y < headerLitBottom;
    repaint();
}

void ImageDropdown::mouseExit (const juce::MouseEvent&)
{
    headerHovered = false;
    // Closed, hoveredOption is already -1, because each way of closing the list resets it.
    if (isOpen)
        hoveredOption = -1;
    repaint();
}

void ImageDropdown::mouseDown (const juce::MouseEvent& e)
{
    if (! isOpen)
    {
        isOpen = true;
        repaint();
        return;
    }

    if (geometryAvailable())
    {
        const auto y = (float) e.y;
        const auto entry = entryAt (y);

        // The list is tested before the header because it covers the header's last 40 px. With
        // headerBottom 57 and listTop 17, a press at y 30 picks an entry and only y 7 to 16 counts
        // as the header.
        if (entry >= 0)
        {
            const auto chosen = otherStyle (entry);
            const auto previous = selectedIndex;
            // Stored before the callback, so onSelect already finds the new index and a closed
            // list.
            setSelectedIndex (chosen);

            if (chosen != previous && onSelect)
            {
                // The callback may delete this component. The pointer is then null, and returning
                // at once keeps the code below from touching dead members.
                juce::Component::SafePointer<ImageDropdown> alive (this);
                onSelect (chosen);
                if (alive == nullptr)
                    return;
            }
        }
        else if (y >= headerTop && y < geometry().headerBottom)
        {
            // A click on the header above the list applies the current style again.
            if (onSelect)
            {
                juce::Component::SafePointer<ImageDropdown> alive (this);
                // The list is still open during this call, so setClosedY called from it has no
                // effect unless setSelectedIndex has closed the list first.
                onSelect (selectedIndex);
                if (alive == nullptr)
                    return;
            }
        }
    }

    // Also reached when the press hit neither entry nor header, or when pictures are invalid: a
    // second press closes the list in these cases too.
    isOpen = false;
    hoveredOption = -1;
    repaint();
}
