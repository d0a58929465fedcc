/*
 * Draws JUCE's text editors, popup menus and tooltips in the palette, and paints the backdrop
 * behind the editor's components. The constructor fills the colour table and many of the painters
 * read it back through findColour, while the menu background and the separators take their colours
 * straight from the palette. Measuring and painting happen in separate callbacks, so the margins
 * in the size methods have to agree with those in the draw methods. The backdrop function needs no
 * look-and-feel object and measures its gradient against the enclosing editor.
 */
#include "LookAndFeel.h"

#include "Palette.h"
#include "ThemeFonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace bq2::theme
{
namespace
{
// Multiplied into the alpha a colour already has: a text colour at 0.5 ends at 0.175 on an
// inactive item.
constexpr float disabledAlpha = 0.35f;

/** Gives a popup-menu window its drop shadow for as long as the window lives. */
class MenuShadow final : public juce::ComponentListener
{
public:
    // Create this with new only, because the deletion callback below deletes the object.
    explicit MenuShadow (juce::Component& window)
    {
        window.addComponentListener (this);
        shadower.setOwner (&window);
    }

    void componentBeingDeleted (juce::Component& window) override
    {
        // Unregister first, so that the window does not keep a pointer to a deleted listener.
        window.removeComponentListener (this);
        // Destroys the shadower as well; no member may be touched after this.
        delete this;
    }

private:
    juce::DropShadower shadower { juce::DropShadow (Palette::shadow, 28, { 0, 10 }) };
};

juce::Rectangle<float> halfPixelOutline (int width, int height)
{
    // A 1 pixel stroke is centred on its path, so the half-pixel inset makes it cover whole pixels
    // instead of blurring over two. A 100 by 28 area gives a 99 by 27 outline, and an empty area
    // gives size 0, not a negative one.
    return { 0.5f, 0.5f, static_cast<float> (juce::jmax (width - 1, 0)), static_cast<float> (juce::jmax (height - 1, 0)) };
}
} // namespace

LookAndFeel::LookAndFeel()
{
    // JUCE makes the menu window opaque if this colour is opaque. The slight transparency keeps
    // the window see-through, so the area outside the rounded corners can stay clear; the painter
    // itself fills with the solid colour.
    setColour (juce::PopupMenu::backgroundColourId, Palette::popover.withAlpha (0.99f));
    setColour (juce::PopupMenu::textColourId, Palette::textSecondary);
    setColour (juce::PopupMenu::headerTextColourId, Palette::textMuted);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::raised);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::text);
    setColour (juce::TextEditor::backgroundColourId, Palette::well);
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::TextEditor::outlineColourId, Palette::lineControl);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::focusRing);
    setColour (juce::TextEditor::highlightColourId, Palette::text.withAlpha (0.25f));
    setColour (juce::TextEditor::highlightedTextColourId, Palette::text);
    setColour (juce::CaretComponent::caretColourId, Palette::text);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::popover);
    setColour (juce::TooltipWindow::textColourId, Palette::textSecondary);
    setColour (juce::TooltipWindow::outlineColourId, Palette::lineStrong);
}

juce::Font LookAndFeel::getTooltipFont()
{
    return font (12.0f, 400);
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Asked of the editor, not of this object, so a colour set on a single editor wins over the
    // table.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 5.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor. A read-only editor keeps the
    // plain outline even when focused.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        // The 2 pixel stroke runs one pixel inside the edge, so its outer half is not clipped.
        g.drawRoundedRectangle (1.0f, 1.0f, static_cast<float> (juce::jmax (width - 2, 0)),
                                static_cast<float> (juce::jmax (height - 2, 0)), 5.0f, 2.0f);
        return;
    }
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (halfPixelOutline (width, height), 5.0f, 1.0f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Where windows cannot be see-through, the corners outside the rounded shape would be left
    // unpainted, so the whole rectangle is filled first.
    if (! juce::Desktop::canUseSemiTransparentWindows())
        g.fillAll (Palette::popover);
    g.setColour (Palette::popover);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 8.0f);
    g.setColour (Palette::lineStrong);
    g.drawRoundedRectangle (halfPixelOutline (width, height), 8.0f, 1.0f);
}

// Shares out the row's width from both ends: margin, tick column and gap on the left, then the
// submenu arrow or the shortcut from the right, and the item's text gets the rest. An item with a
// submenu shows the arrow and not its shortcut. The icon is ignored.
void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour* textColour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth();
    auto h = area.getHeight();

    if (isSeparator)
    {
        g.setColour (Palette::lineStrong);
        // At the ideal height of 9 the line sits 4 pixels below the row's top.
        g.fillRect (x, y + (h - 1) / 2, w, 1);
        return;
    }

    // An inactive item shows no highlight under the mouse.
    const auto highlighted = isHighlighted && isActive;
    if (highlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (area.toFloat(), 5.0f);
    }

    // A colour given for the item wins even over the highlight. Without one, a ticked item uses
    // the bright text colour whether highlighted or not.
    auto colour = textColour != nullptr ? *textColour
                                        : findColour (highlighted || isTicked ? juce::PopupMenu::highlightedTextColourId
                                                                              : juce::PopupMenu::textColourId);
    if (! isActive)
        colour = colour.withMultipliedAlpha (disabledAlpha);

    // Columns: a tick column and a gap, then the text; 10 px margins on both sides.
    const auto inner = w > 20 ? w - 20 : 0;
    // Each column takes no more than is left, so rest cannot go negative. A width of 148 gives
    // inner 128, tick 6, gap 8 and rest 114; a width of 30 gives inner 10, tick 6, gap 4 and rest
    // 0.
    const auto tick = juce::jmin (inner, 6);
    const auto gap = juce::jmin (inner - tick, 8);
    const auto textStart = x + 10 + tick + gap;
    auto rest = inner - tick - gap;
    h = juce::jmax (h, 0);

    if (isTicked)
    {
        g.setColour (Palette::accent);
        g.fillEllipse ((static_cast<float> (tick) - 6.0f) * 0.5f + static_cast<float> (x + 10),
                       (static_cast<float> (h) - 6.0f) * 0.5f + static_cast<float> (y), 6.0f, 6.0f);
    }

    const auto menuFont = getPopupMenuFont();
    g.setFont (menuFont);
    g.setColour (colour);

    if (hasSubMenu)
    {
        const auto arrow = juce::jmin (rest, 8);
        // Reduced before ax is worked out, so textStart + rest is the left edge of the arrow's
        // column. The chevron is 4 wide and 8 high, which leaves 2 pixels on either side of it in
        // the full column.
        rest -= arrow;
        const auto ax = static_cast<float> (textStart + rest) + (static_cast<float> (arrow) - 4.0f) * 0.5f;
        const auto ay = (static_cast<float> (h) - 8.0f) * 0.5f + static_cast<float> (y);
        juce::Path chevron;
        chevron.startNewSubPath (ax, ay);
        chevron.lineTo (ax + 4.0f, ay + 4.0f);
        chevron.lineTo (ax, ay + 8.0f);
        g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else if (shortcutKeyText.isNotEmpty())
    {
        // Rounded up so that a fraction of a pixel does not cut the last letter, and capped at the
        // space left.
        const auto keyWidth = juce::jmin (rest, static_cast<int> (std::ceil (textWidth (menuFont, shortcutKeyText))));
        auto keyColour = Palette::textMuted;
        if (! isActive)
            keyColour = keyColour.withMultipliedAlpha (disabledAlpha);
        g.setColour (keyColour);
        g.drawText (shortcutKeyText, textStart + rest - keyWidth, y, keyWidth, h, juce::Justification::centredRight, false);
        // Takes off the shortcut and up to 8 pixels of gap: from 114, a 30 pixel shortcut leaves
        // 76 for the text.
        rest -= keyWidth + juce::jmin (rest - keyWidth, 8);
        rest = juce::jmax (rest, 0);
        // The shortcut changed the current colour, so the item's own is set again for the text.
        g.setColour (colour);
    }

    g.drawText (text, textStart, y, rest, h, juce::Justification::centredLeft, true);
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name)
{
    g.setFont (font (10.0f, 600, 0.1f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // Keeps 3 pixels free below the bottom-aligned text; a very low row gives an empty box, not a
    // negative height.
    const auto h = area.getHeight() < 4 ? 0 : area.getHeight() - 3;
    g.drawText (name.toUpperCase(), area.getX() + 10, area.getY(), juce::jmax (area.getWidth() - 20, 0), h,
                juce::Justification::bottomLeft, true);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return font (12.0f, 400);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                             int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }
    // drawPopupMenuItem spends 34 of the 48 on margins, tick column and gap. The other 14 hold the
    // submenu arrow's 8 pixels with some room to spare.
    idealWidth = static_cast<int> (std::ceil (textWidth (getPopupMenuFont(), text))) + 48;
    idealHeight = 28;
}

void LookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    new MenuShadow (window); // deletes itself with the window
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return 6;
}

juce::TextLayout LookAndFeel::layoutTooltip (const juce::String& text)
{
    // Both the bounds and the painting go through this layout, so the lines break at the same
    // places in each. Changing the font or the wrap width here changes both together.
    juce::AttributedString string;
    string.setJustification (juce::Justification::topLeft);
    string.setLineSpacing (5.4f);
    string.append (text, font (12.0f, 400), findColour (juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayout (string, 220.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText);
    const auto tw = static_cast<int> (std::ceil (layout.getWidth()));
    const auto th = static_cast<int> (std::ceil (layout.getHeight()));
    // Padding of 10 pixels at each side and 8 above and below, matching the text offset in
    // drawTooltip.
    const auto w = tw + 20, h = th + 16;

    const auto x = screenPos.x - 10;
    auto y = screenPos.y + 16;
    // With a text height of 30, the mouse at 700 and the area ending at 750, the tip would reach
    // 762. It moves to 646 instead and ends at 692, 8 pixels above the mouse.
    if (screenPos.y + 16 + th + 16 > parentArea.getBottom())
        y = screenPos.y - th - 24; // no room below the mouse: above it

    // The inner jmax keeps each upper limit from falling below its lower one. A tip larger than
    // the area starts at the area's top left corner and is cut to its size.
    return { juce::jlimit (parentArea.getX(), parentArea.getX() + juce::jmax (parentArea.getWidth() - w, 0), x),
             juce::jlimit (parentArea.getY(), parentArea.getY() + juce::jmax (parentArea.getHeight() - h, 0), y),
             juce::jmin (w, parentArea.getWidth()), juce::jmin (h, parentArea.getHeight()) };
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto background = findColour (juce::TooltipWindow::backgroundColourId);
    if (! juce::Desktop::canUseSemiTransparentWindows())
        g.fillAll (background);
    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 6.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (halfPixelOutline (width, height), 6.0f, 1.0f);
    layoutTooltip (text).draw (g, { 10.0f, 8.0f, static_cast<float> (juce::jmax (width - 20, 0)),
                                    static_cast<float> (juce::jmax (height - 16, 0)) });
}

void paintEditorBackground (juce::Graphics& g, const juce::Component& component)
{
    const juce::Component* editor = nullptr;
    // The search starts at the component itself, so the editor can pass itself in.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const juce::AudioProcessorEditor*> (c) != nullptr)
        {
            editor = c;
            break;
        }
    // Outside a plug-in editor the outermost parent sets the gradient, or the component itself if
    // it has no parent.
    if (editor == nullptr)
        editor = component.getTopLevelComponent();

    // The editor's bounds in the component's own coordinates. For a child 300 pixels from the left
    // of a 1000 pixel editor, x is -300 and w is 1000, so its gradient carries on where its
    // neighbour's stops.
    const auto area = component.getLocalArea (editor, editor->getLocalBounds()).toFloat();
    const auto x = area.getX(), w = area.getWidth();
    const auto yMid = area.getY() + area.getHeight() * 0.5f;
    const auto clip = g.getClipBounds().toFloat();

    g.setGradientFill (juce::ColourGradient (Palette::backdropLeft, x, yMid, Palette::backdropRight, x + w, yMid, false));
    g.fillRect (clip);

    // At least 1, so that the gradient's two points stay apart when the editor has no width.
    const auto r = juce::jmax (0.55f * w, 1.0f);
    // Only the square around the glow is filled, as the colour is fully transparent from the
    // radius outwards. In a 1000 pixel editor the radius is 550, so a component starting at 600
    // skips this second fill.
    const auto glow = clip.getIntersection ({ x - r, yMid - r, 2.0f * r, 2.0f * r });
    if (glow.isEmpty())
        return;
    g.setGradientFill (juce::ColourGradient (Palette::backdropGlow, x, yMid, Palette::backdropGlow.withAlpha (0.0f),
                                             x + r, yMid, true));
    g.fillRect (glow);
}
} // namespace bq2::theme
