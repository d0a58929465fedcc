/*
 * Gives JUCE's standard widgets their colours, fonts and shapes. The constructor loads the palette
 * into the look-and-feel's colour table, maps some of JUCE's own colour ids onto it and sets the
 * default typeface; the drawing methods then run as JUCE's callbacks. Most of them read colours
 * with findColour, so a colour set on the component or on this object takes effect, while the menu
 * bar takes its colours straight from the palette. Tooltips are measured and drawn in two separate
 * callbacks that share one layout function, which keeps the box and its text in agreement.
 */
#include "QuorvaneLookAndFeel.h"

#include "../fonts/Fonts.h"
#include "../fonts/Typefaces.h"
#include "../palette/Palette.h"

namespace qv_laf
{
const juce::Identifier QuorvaneLookAndFeel::editorOutlineThicknessProperty { "EDITOR_OUTLINE_THICKNESS" };

QuorvaneLookAndFeel::QuorvaneLookAndFeel()
{
    registerPaletteColours();
    applyDefaultJuceColours();
    setDefaultSansSerifTypeface (getTypeface (notoSansRegular));
}

QuorvaneLookAndFeel::~QuorvaneLookAndFeel() = default;

// Built on the first call and shared by all callers, who get a reference and must not delete it.
QuorvaneLookAndFeel& QuorvaneLookAndFeel::getDefault()
{
    static QuorvaneLookAndFeel instance;
    return instance;
}

void QuorvaneLookAndFeel::registerPaletteColours()
{
    // The range may hold ids that are not registered colours, so each is tested first. This
    // registration is what lets drawTooltip look up grey5 and white with findColour.
    for (int id = firstColourId; id <= lastColourId; ++id)
        if (isRegisteredColour ((ColourId) id))
            setColour (id, getColour ((ColourId) id));
}

void QuorvaneLookAndFeel::applyDefaultJuceColours()
{
    setColour (juce::Slider::thumbColourId, getColour (white));
    setColour (juce::PopupMenu::backgroundColourId, getColour (grey5));
    // A highlighted item differs from the others only by its text colour.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, getColour (grey5));
    setColour (juce::PopupMenu::highlightedTextColourId, getColour (white));
    setColour (juce::PopupMenu::textColourId, getColour (grey2));
    setColour (juce::ScrollBar::thumbColourId, getColour (grey4));
    // Fully transparent, so text drawn in this colour does not show.
    setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    setColour (juce::BubbleComponent::backgroundColourId, getColour (grey5));
}

juce::Font QuorvaneLookAndFeel::getTooltipFont()
{
    return getPresetFont (bodyFontPreset);
}

juce::Rectangle<int> QuorvaneLookAndFeel::placeTooltip (juce::Rectangle<int> tip, juce::Rectangle<int> parentArea)
{
    // Only the size of the tip matters, as its position is replaced. For a parent at (100, 50) of
    // 800 x 600 and a tip of 200 x 40, the centre is (500, 350) and the tip lands at (400, 330).
    const auto centre = parentArea.getPosition() + juce::Point<int> (parentArea.getWidth() / 2, parentArea.getHeight() / 2);
    return tip.withPosition (centre.x - tip.getWidth() / 2, centre.y - tip.getHeight() / 2);
}

juce::Typeface::Ptr QuorvaneLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Chosen by the style flags alone: the family name of a font without a typeface of its
    // own is not consulted, so every such font is drawn in Noto Sans.
    if (font.isBold() && font.isItalic())
        return getTypeface (notoSansBoldItalic);
    // Bold italic has been answered above; were this test first, such fonts would come out
    // upright.
    if (font.isBold())
        return getTypeface (notoSansBold);
    if (font.isItalic())
        return getTypeface (notoSansItalic);
    return getTypeface (notoSansRegular);
}

void QuorvaneLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (2.0f), 5.0f);
}

void QuorvaneLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // An editor can set this property to change its outline; without it the thickness is 2. The
    // inset below grows with it: at 2 the line is centred 4 pixels in and covers 3 to 5 pixels
    // from the edge.
    const float thickness = (float) editor.getProperties().getWithDefault (editorOutlineThicknessProperty, 2.0);
    // Looks at the direct parent only, and an editor without a parent counts as outside. Inside an
    // alert window the outline keeps its normal colour even with the focus.
    const bool inAlertWindow = dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr;
    const bool focused = ! inAlertWindow && editor.isEnabled() && editor.hasKeyboardFocus (true) && ! editor.isReadOnly();

    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (2.0f * thickness), 5.0f, thickness);
}

// The tip position is ignored, so the bubble is a plain rounded box without a pointer.
void QuorvaneLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>&,
                                      const juce::Rectangle<float>& body)
{
    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (body, 5.0f);
}

void QuorvaneLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (21, 0);
        // Leaves a one-pixel line in the middle: of 9 rows, 4 are removed, and the line takes the
        // fifth.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Tested before the highlight, so an inactive item under the mouse stays dimmed and gets no
    // highlighted background.
    if (! isActive)
    {
        g.setColour (textColour.withMultipliedAlpha (0.5f));
    }
    else if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        // Set after the fill because the tick, the arrow and the texts below use whatever colour
        // is current. It also means a highlighted item ignores textColourToUse.
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // The side margin is a twentieth of the width but at most 5: a 60-pixel item gets 3, a
    // 200-pixel one gets 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Keeps the text within the row: an item 22 high leaves 20 after the border, so the limit is
    // about 15.4 and the font of height 16 is reduced to that.
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // This column is taken from every item, even with nothing to show in it, so plain and ticked
    // items start their text at the same x. An icon pushes the text on by another half column, and
    // it takes precedence over the tick: a ticked item with an icon shows no dot.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const float diameter = juce::jmin (iconArea.getWidth(), iconArea.getHeight()) / 3.0f;
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (iconArea.getCentre()));
    }

    if (hasSubMenu)
    {
        // The arrow scales with the font after any reduction. Its strip is cut from the right
        // edge, so the label and shortcut drawn afterwards stay to its left.
        const float arrowHeight = 0.6f * font.getAscent();
        const float x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const float halfHeight = (float) r.getCentreY();

        juce::Path chevron;
        chevron.startNewSubPath (x, halfHeight - arrowHeight * 0.5f);
        chevron.lineTo (x + arrowHeight * 0.6f, halfHeight);
        chevron.lineTo (x, halfHeight + arrowHeight * 0.5f);
        g.strokePath (chevron, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font QuorvaneLookAndFeel::getPopupMenuFont()
{
    return getPresetFont (bodyFontPreset);
}

void QuorvaneLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour (getColour (grey6));
    g.fillRect (0, 0, width, height);
    // Drawn over the fill as a one-pixel line along the bottom edge.
    g.setColour (getColour (grey4));
    g.fillRect (0, height - 1, width, 1);
}

void QuorvaneLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                           const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                           bool isMouseOverBar, juce::MenuBarComponent& menuBar)
{
    // JUCE's V4 drawing puts an open or hovered item on the button-on colour.
    menuBar.setColour (juce::TextButton::buttonOnColourId, getColour (grey4));
    // The base class reads the colour from the menu bar while drawing, so it has to be set before
    // this call.
    LookAndFeel_V4::drawMenuBarItem (g, width, height, itemIndex, itemText, isMouseOverItem, isMenuOpen, isMouseOverBar,
                                     menuBar);
}

juce::Component* QuorvaneLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Menus open inside the window of the component that opened them.
    if (auto* target = options.getTargetComponent())
        return target->getTopLevelComponent();
    // With no target there is no window to open in, and JUCE then gives the menu a desktop window
    // of its own. A parent component set in the options is not consulted.
    return nullptr;
}

bool QuorvaneLookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&)
{
    // Menu items keep their normal size even when the component that opened the menu is drawn
    // scaled.
    return false;
}

juce::Font QuorvaneLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return getPresetFont (bodyFontPreset);
}

int QuorvaneLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // Leaves out the left and right flags, so the pop-up does not open beside the slider.
    return juce::BubbleComponent::above | juce::BubbleComponent::below;
}

// Called for both measuring and drawing. Font and maximum width must be the same each time, or the
// lines would break differently from the box that was measured; the colour has no effect on the
// size.
juce::TextLayout QuorvaneLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centredLeft);
    string.append (text, getTooltipFont(), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, (float) maxTooltipWidth);
    return layout;
}

juce::Rectangle<int> QuorvaneLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int>,
                                                            juce::Rectangle<int> parentArea)
{
    // Only the size is wanted here, so the colour is arbitrary. The mouse position is ignored too:
    // the tip goes to the middle of the parent area.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const int p = tooltipPadding;
    // Rounded up so that a fractional text size still fits: a width of 83.2 counts as 84, plus the
    // padding on both sides. The negative origin has no effect, since placeTooltip replaces it.
    const juce::Rectangle<int> box (-p, -p, juce::jmax (0, 2 * p + (int) std::ceil (layout.getWidth())),
                                    juce::jmax (0, 2 * p + (int) std::ceil (layout.getHeight())));
    return placeTooltip (box, parentArea);
}

void QuorvaneLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (grey5));
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 10.0f);

    const int p = tooltipPadding;
    const auto layout = layoutTooltipText (text, findColour (white));
    // Takes off the padding that getTooltipBounds added, so the text gets back the area it was
    // measured for; jmax keeps a very small tip from producing a negative size.
    layout.draw (g, juce::Rectangle<int> (p, p, juce::jmax (0, width - 2 * p), juce::jmax (0, height - 2 * p)).toFloat());
}
} // namespace qv_laf
