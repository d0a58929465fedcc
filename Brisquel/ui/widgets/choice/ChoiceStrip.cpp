/*
 * Implements a strip of exclusive items with its selection, layout, input, tooltip and painting,
 * plus three concrete looks. Everything geometric goes through itemBounds(), so painting, hit
 * testing and the accessibility handles agree on where an item lies. Mouse, keys and accessibility
 * actions select through setSelectedIndex(), which filters invalid choices and calls onChange;
 * setIndexSilently() bypasses that. There is one handle per item in the same order, so items
 * change only through setItems(), which rebuilds the handles.
 */
#include "ChoiceStrip.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/buttons/ToggleAccessibility.h>

namespace bq2::widgets
{
using theme::Palette;

namespace
{
constexpr float markerSize = 8.0f;
constexpr float markerGap = 5.0f;
constexpr float disabledTextAlpha = 0.35f;

juce::Font badgeFont()
{
    return theme::font (10.0f, 400);
}

int roundHalfEven (double x)
{
    // With the default rounding mode, halves go to the even neighbour: 2.5 becomes 2 and 3.5
    // becomes 4.
    return (int) std::nearbyint (x);
}

void paintMarker (juce::Graphics& g, const ChoiceStrip::Item& item, juce::Rectangle<float> box)
{
    g.setColour (item.markerColour.withMultipliedAlpha (item.enabled ? 1.0f : disabledTextAlpha));
    // The stroke is centred on its path, so the box shrinks by half the stroke width of 1.5 to
    // keep the ring as large as a filled dot.
    if (item.markerFilled)
        g.fillEllipse (box);
    else
        g.drawEllipse (box.reduced (0.75f), 1.5f);
}
} // namespace

/** One item's place for accessibility: takes no clicks or focus and follows its item. */
class ChoiceStrip::ItemHandle : public juce::Component
{
public:
    // Reads label and enabled state from the strip once, so the item must already be in
    // strip.items, and a changed item needs a new handle.
    ItemHandle (ChoiceStrip& s, int i) : strip (s), index (i)
    {
        // Lets the mouse through to the strip, which does its own hit testing.
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
        setTitle (strip.items[(size_t) index].label);
        setEnabled (strip.items[(size_t) index].enabled);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<ToggleAccessibility> (
            *this, juce::AccessibilityRole::radioButton, [this] { return strip.selectedIndex == index; },
            [this] { strip.setSelectedIndex (index); }, true);
    }

private:
    ChoiceStrip& strip;
    const int index;
};

// Constructor and destructor are defined here because the vector of handles needs the complete
// ItemHandle type to destroy its elements.
ChoiceStrip::ChoiceStrip() = default;
ChoiceStrip::~ChoiceStrip() = default;

void ChoiceStrip::setItems (std::vector<Item> newItems)
{
    // The items must be in place before the loop, since each new handle reads its own item.
    items = std::move (newItems);
    handles.clear();
    for (int i = 0; i < (int) items.size(); ++i)
    {
        handles.push_back (std::make_unique<ItemHandle> (*this, i));
        addAndMakeVisible (*handles.back());
    }
    // Keeps the old selection where possible, without calling onChange: index 4 becomes 2 when
    // three items remain. The inner limit gives 0 for an empty list.
    selectedIndex = juce::jlimit (0, juce::jmax ((int) items.size() - 1, 0), selectedIndex);
    layoutHandles();
    repaint();
}

void ChoiceStrip::setSelectedIndex (int index)
{
    // The range tests come before the item lookup, so the -1 that itemAt() returns for a gap is
    // dropped here.
    if (! isEnabled() || index < 0 || index >= (int) items.size() || index == selectedIndex
        || ! items[(size_t) index].enabled)
        return;
    // Stored before the notifications, so the accessibility event and onChange both find the new
    // index in place.
    selectedIndex = index;
    repaint();
    if (auto* handler = handles[(size_t) index]->getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    if (onChange != nullptr)
        onChange (index);
}

void ChoiceStrip::setIndexSilently (int index)
{
    // Unlike a user selection, this also works on a disabled strip and on a disabled item.
    if (index < 0 || index >= (int) items.size() || index == selectedIndex)
        return;
    selectedIndex = index;
    repaint();
}

void ChoiceStrip::setEqualWidths (bool shouldBeEqual)
{
    equalWidths = shouldBeEqual;
    layoutHandles();
    repaint();
}

void ChoiceStrip::setHighlightedIndex (std::optional<int> index)
{
    // While set, this replaces the mouse hover for painting and for the tooltip; an empty value
    // hands control back to the mouse.
    highlightedIndex = index;
    repaint();
}

int ChoiceStrip::padding() const
{
    // Also the corner radius in paint(). The horizontal value is written out as 8, for both sides
    // together, in itemBounds() and paint(), so these have to change together.
    return getLook().vertical ? 8 : 4;
}

float ChoiceStrip::itemContentWidth (int index, bool selected) const
{
    const auto look = getLook();
    const auto& item = items[(size_t) index];
    const auto font = theme::font (look.fontHeight, selected ? look.selectedWeight : 400);
    // Rounded up with one pixel to spare, so that a label given exactly this width is not cut by a
    // fraction.
    const float textPart = std::ceil (theme::textWidth (font, item.label)) + 1.0f;
    float extra = item.hasMarker ? markerSize + markerGap : 0.0f;
    if (item.badge.isNotEmpty())
        extra += std::ceil (theme::textWidth (badgeFont(), item.badge)) + 1.0f + markerGap;
    // Stacked items are as wide as the wider of their two lines. extra holds one gap per part, but
    // the second line needs one only between marker and badge, so one is taken off: marker 8 + 5
    // and a badge of 12 + 1 + 5 make 31, so the line needs 26.
    return look.stacked ? juce::jmax (extra - markerGap, textPart) : textPart + extra;
}

int ChoiceStrip::getPreferredHeight() const
{
    const auto look = getLook();
    const int n = (int) items.size();
    // A vertical list has gaps of 2 between items, so three items of 28 need 88. A horizontal
    // strip has a rim of 2 above and below, so 26 becomes 30.
    return look.vertical ? n * look.itemSize + juce::jmax (n - 1, 0) * 2 : look.itemSize + 4;
}

int ChoiceStrip::getPreferredWidth() const
{
    const auto look = getLook();
    const int n = (int) items.size();
    float widest = 0.0f, sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Measured with the selected weight for every item, so the preferred width does not depend
        // on which one is selected.
        const float natural = itemContentWidth (i, true) + 2.0f * (float) padding();
        widest = juce::jmax (widest, natural);
        sum += natural;
    }
    if (look.vertical)
        return (int) std::ceil (widest);
    // The 2n + 2 is a rim of 2 at either end plus n - 1 gaps of 2. Three equal items of 50 give
    // 150 + 8 = 158.
    return (int) std::ceil (equalWidths ? (float) n * widest : sum) + 2 * n + 2;
}

juce::Rectangle<int> ChoiceStrip::itemBounds (int index) const
{
    const int n = (int) items.size();
    // Also guarantees n is at least 1 for the divisions below.
    if (index < 0 || index >= n)
        return {};
    const auto look = getLook();
    if (look.vertical)
        return { 0, index * (look.itemSize + 2), getWidth(), look.itemSize };

    const auto area = getLocalBounds().reduced (2).withWidth (juce::jmax (getWidth() - 4, 0))
                          .withHeight (juce::jmax (getHeight() - 4, 0));
    // What remains for the items after the gaps: a strip 158 wide with three items has 154 inside
    // the rim and 150 here, so equal items get 50 each.
    const double available = juce::jmax ((double) area.getWidth() - (2.0 * n - 2.0), 0.0);
    double x = 0.0, w = 0.0;
    if (equalWidths)
    {
        w = available / n;
        x = index * w;
    }
    else
    {
        std::vector<double> natural ((size_t) n);
        double sum = 0.0;
        // Stores each natural width, padding included, while adding up the sum.
        for (int i = 0; i < n; ++i)
            sum += natural[(size_t) i] = itemContentWidth (i, true) + 8.0;
        // Spare room is shared equally, a shortage in proportion. Natural widths of 40 and 60
        // become 50 and 70 when 120 is available, but 32 and 48 when only 80 is.
        const double slack = (available - sum) / n;
        const auto widthOf = [&] (int i)
        { return slack >= 0.0 ? natural[(size_t) i] + slack : available * natural[(size_t) i] / sum; };
        for (int i = 0; i < index; ++i)
            x += widthOf (i);
        w = widthOf (index);
    }
    // Both edges are rounded from their exact positions instead of rounding the width, so errors
    // don't add up. At a width of 160 the three equal items come out 51, 50 and 51 wide, still 2
    // apart.
    const int left = area.getX() + roundHalfEven (2.0 * index + x);
    const int right = area.getX() + roundHalfEven (2.0 * index + x + w);
    return { left, area.getY(), right - left, area.getHeight() };
}

int ChoiceStrip::itemAt (juce::Point<int> point) const
{
    for (int i = 0; i < (int) items.size(); ++i)
        if (itemBounds (i).contains (point))
            return i;
    // The rim and the gaps between items belong to no item.
    return -1;
}

void ChoiceStrip::mouseMove (const juce::MouseEvent& e)
{
    const int now = itemAt (e.getPosition());
    if (now != hoverIndex)
    {
        hoverIndex = now;
        repaint();
    }
}

void ChoiceStrip::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

void ChoiceStrip::mouseUp (const juce::MouseEvent& e)
{
    // Only the place of release counts, so the user can press on one item, slide and pick another.
    if (! e.mods.isRightButtonDown())
        setSelectedIndex (itemAt (e.getPosition()));
}

bool ChoiceStrip::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Shift is not tested, so it leaves the navigation keys working as usual.
    if (! isEnabled() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const bool vertical = getLook().vertical;
    const int code = key.getKeyCode();
    const int n = (int) items.size();
    int from = 0, direction = 0;
    if (code == (vertical ? juce::KeyPress::upKey : juce::KeyPress::leftKey))
        from = selectedIndex - 1, direction = -1;
    else if (code == (vertical ? juce::KeyPress::downKey : juce::KeyPress::rightKey))
        from = selectedIndex + 1, direction = 1;
    else if (code == juce::KeyPress::homeKey)
        from = 0, direction = 1;
    else if (code == juce::KeyPress::endKey)
        from = n - 1, direction = -1;
    else
        return false;

    // Skips disabled items in the direction of travel without wrapping round. From item 1 of four,
    // with item 2 disabled, the forward key tries 2 and selects 3. Home searches forwards from the
    // first item and End backwards from the last.
    for (int i = from; i >= 0 && i < n; i += direction)
        if (items[(size_t) i].enabled)
        {
            setSelectedIndex (i);
            break;
        }
    // A navigation key is consumed even when there is nowhere left to go.
    return true;
}

void ChoiceStrip::layoutHandles()
{
    for (int i = 0; i < (int) handles.size(); ++i)
        handles[(size_t) i]->setBounds (itemBounds (i));
}

void ChoiceStrip::resized()
{
    layoutHandles();
}

juce::String ChoiceStrip::getTooltip()
{
    const int i = effectiveHoverIndex();
    // Shows the label when the item is too narrow for its content; the half pixel absorbs
    // rounding. Content of 61 with padding 4 gets the tooltip at an item width of 68, where 60 is
    // left, but not at 69. The range test covers no hover and a highlighted index beyond the
    // items.
    if (i >= 0 && i < (int) items.size()
        && (float) (itemBounds (i).getWidth() - 2 * padding()) < itemContentWidth (i, i == selectedIndex) - 0.5f)
        return items[(size_t) i].label;
    return Widget::getTooltip();
}

void ChoiceStrip::paintInline (juce::Graphics& g, const Item& item, juce::Rectangle<float> r, float contentWidth,
                               const Look& look, juce::Colour textColour, const juce::Font& font) const
{
    // Vertical items start at the left padding and use the full width; horizontal ones centre a
    // block of the given content width. Marker and badge then cut their share from either end, and
    // the label gets what is left, so it is the first to be shortened.
    auto content = look.vertical ? juce::Rectangle<float> (r.getX() + 8.0f, r.getY(), juce::jmax (r.getWidth() - 16.0f, 0.0f), r.getHeight())
                                 : juce::Rectangle<float> (contentWidth, r.getHeight()).withCentre (r.getCentre());
    if (item.hasMarker)
    {
        const float w = juce::jmin (markerSize, content.getWidth());
        paintMarker (g, item, juce::Rectangle<float> (w, markerSize).withCentre ({ content.getX() + w / 2.0f, content.getCentreY() }));
        content.removeFromLeft (w);
        content.removeFromLeft (juce::jmin (markerGap, content.getWidth()));
    }
    if (item.badge.isNotEmpty())
    {
        const float w = juce::jmin (std::ceil (theme::textWidth (badgeFont(), item.badge)) + 1.0f, content.getWidth());
        drawText (g, item.badge, content.removeFromRight (w), badgeFont(),
                  Palette::textMuted.withMultipliedAlpha (item.enabled ? 1.0f : disabledTextAlpha),
                  juce::Justification::centredRight);
        content.removeFromRight (juce::jmin (markerGap, content.getWidth()));
    }
    drawText (g, item.label, content, font, textColour,
              look.vertical ? juce::Justification::centredLeft : juce::Justification::centred);
}

void ChoiceStrip::paintStacked (juce::Graphics& g, const Item& item, juce::Rectangle<float> r, juce::Colour textColour,
                                const juce::Font& font) const
{
    const auto content = r.reduced (4.0f, 0.0f);
    // The block is 16 for the label and 13 for the second line. In a tab 38 high it leaves 4.5
    // above and below.
    const float blockHeight = juce::jmin (r.getHeight(), 29.0f);
    auto block = content.withSizeKeepingCentre (content.getWidth(), blockHeight);
    // removeFromTop() also shrinks block, which from here on is the second line.
    const auto first = block.removeFromTop (juce::jmin (blockHeight, 16.0f));
    drawText (g, item.label, first, font, textColour, juce::Justification::centred);

    const float badgeWidth = item.badge.isEmpty() ? 0.0f : std::ceil (theme::textWidth (badgeFont(), item.badge)) + 1.0f;
    const float markerPart = item.hasMarker ? markerSize : 0.0f;
    const float gap = item.hasMarker && item.badge.isNotEmpty() ? markerGap : 0.0f;
    // Marker and badge are centred as one group, with a gap only when both are present.
    const float group = juce::jmin (markerPart + gap + badgeWidth, content.getWidth());
    auto line = block.withSizeKeepingCentre (group, block.getHeight());
    if (item.hasMarker)
    {
        paintMarker (g, item, juce::Rectangle<float> (markerSize, markerSize).withCentre ({ line.getX() + markerSize / 2.0f, line.getCentreY() }));
        line.removeFromLeft (juce::jmin (markerSize + gap, line.getWidth()));
    }
    if (item.badge.isNotEmpty())
        drawText (g, item.badge, line, badgeFont(), Palette::textMuted.withMultipliedAlpha (item.enabled ? 1.0f : disabledTextAlpha),
                  juce::Justification::centredLeft);
}

void ChoiceStrip::paint (juce::Graphics& g)
{
    DisabledAlpha fade (g, *this);
    const auto look = getLook();
    const auto b = getLocalBounds().toFloat();
    if (look.track.has_value())
    {
        g.setColour (*look.track);
        g.fillRoundedRectangle (b, 5.0f);
        paintInnerShadow (g, b, 5.0f);
    }

    const float radius = (float) padding();
    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto& item = items[(size_t) i];
        const auto r = itemBounds (i).toFloat();
        const bool selected = i == selectedIndex;
        // A disabled item shows no hover, though getTooltip() still works for it.
        const bool hovered = i == effectiveHoverIndex() && item.enabled;
        juce::Colour textColour;
        if (selected)
        {
            g.setColour (look.selectedBackground);
            g.fillRoundedRectangle (r, radius);
            if (look.selectedOutline.has_value())
                drawSnappedOutline (g, *this, r, radius, *look.selectedOutline, 1.0f);
            textColour = look.selectedText;
        }
        else
        {
            if (hovered && look.hoverOutline.has_value())
                drawSnappedOutline (g, *this, r, radius, *look.hoverOutline, 1.0f);
            // Looks with a hover outline signal hover by that alone and keep the text muted; the
            // others brighten the text.
            textColour = ! hovered || look.hoverOutline.has_value() ? Palette::textMuted : Palette::text;
        }
        if (! item.enabled)
            textColour = textColour.withMultipliedAlpha (disabledTextAlpha);

        const auto font = theme::font (look.fontHeight, selected ? look.selectedWeight : 400);
        if (look.stacked)
            paintStacked (g, item, r, textColour, font);
        else
            paintInline (g, item, r, juce::jmin (itemContentWidth (i, selected), r.getWidth() - 8.0f), look, textColour, font);

        // The strip takes focus as a whole and the keys move the selection, so the ring belongs to
        // the selected item.
        if (selected)
            paintFocusRing (g, r, radius);
    }
}

std::unique_ptr<juce::AccessibilityHandler> ChoiceStrip::createAccessibilityHandler()
{
    // The strip itself is just a group; the choices appear as radio buttons through the child
    // handles.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

Segmented::Segmented (const juce::String& title, int segmentedStyle) : style (segmentedStyle), accentColour (Palette::text)
{
    setTitle (title);
    // getPreferredHeight() calls the virtual getLook(), which works in this constructor because
    // Segmented's own members, style included, are already set. The height is 30, or 26 for the
    // small style.
    setSize (260, getPreferredHeight());
}

ChoiceStrip::Look Segmented::getLook() const
{
    Look look;
    const bool small = style == 1;
    look.itemSize = small ? 22 : 26;
    look.fontHeight = small ? 11.0f : 12.0f;
    look.track = Palette::well;
    look.selectedBackground = small ? Palette::lineStrong : Palette::popover;
    // The small style ignores the accent colour.
    look.selectedText = small ? Palette::text : accentColour;
    return look;
}

void Segmented::setAccentColour (juce::Colour colour)
{
    accentColour = colour;
    repaint();
}

Tabs::Tabs (const juce::String& title)
{
    setTitle (title);
    setSize (260, getPreferredHeight());
}

ChoiceStrip::Look Tabs::getLook() const
{
    Look look;
    look.itemSize = 38;
    look.fontHeight = 12.0f;
    look.track = Palette::well;
    look.selectedBackground = Palette::popover;
    look.selectedText = Palette::text;
    look.selectedWeight = 600;
    // Selects paintStacked() and the two-line width measurement.
    look.stacked = true;
    return look;
}

NavList::NavList (const juce::String& title)
{
    setTitle (title);
    // Without items the preferred height is 0, so the owner has to set the height after
    // setItems(); five items need 148.
    setSize (168, getPreferredHeight());
}

ChoiceStrip::Look NavList::getLook() const
{
    Look look;
    look.itemSize = 28;
    look.fontHeight = 13.0f;
    // No track is set, so paint() draws no background behind the list.
    look.selectedBackground = Palette::accent.withAlpha (0.1f);
    look.selectedText = Palette::text;
    look.vertical = true;
    look.selectedOutline = Palette::accent.withAlpha (0.7f);
    look.hoverOutline = Palette::lineStrong;
    return look;
}
} // namespace bq2::widgets
