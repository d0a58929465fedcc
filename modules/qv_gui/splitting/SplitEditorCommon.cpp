/*
 * Draws and lays out what the split editors' regions have in common, as free functions that keep
 * no state between calls. A region's paint routine builds its fill with the gradient function and
 * passes it to the paint function. Layout and key handling use the other two on their own.
 */
#include "SplitEditorCommon.h"

namespace qv_gui
{
namespace
{
constexpr float cornerSize = 15.0f;
constexpr float outlineThickness = 3.0f;
constexpr int fadeHeight = 75;
constexpr int buttonSize = 32;
constexpr int buttonSpacing = 8;
constexpr int buttonTop = 16;
} // namespace

void paintSplitRegion (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour,
                       const juce::ColourGradient& fill, float opacity, bool selected, juce::Colour background)
{
    const auto area = bounds.toFloat();
    juce::Path shape;
    shape.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
                               true, true, false, false);
    g.setGradientFill (fill);
    // Opacity acts on the current fill, so it has to follow the gradient; it goes back to 1 before
    // the fade is drawn.
    g.setOpacity (opacity);
    g.fillPath (shape);
    g.setOpacity (1.0f);

    const auto fade = area.withTop (area.getBottom() - (float) fadeHeight);
    g.setGradientFill (juce::ColourGradient (background.withAlpha (0.0f), 0.0f, fade.getY(), background, 0.0f,
                                             fade.getBottom(), false));
    g.fillRect (fade);

    if (! selected)
        return;
    // The stroke straddles its path, so an inset of half the thickness, 1.5 pixels, keeps its
    // outer edge on the region's border. The path stays open, which leaves the bottom edge without
    // a line.
    const auto inner = area.reduced (outlineThickness / 2.0f, 0.0f).withTrimmedTop (outlineThickness / 2.0f);
    juce::Path outline;
    outline.startNewSubPath (inner.getBottomLeft());
    outline.lineTo (inner.getX(), inner.getY() + cornerSize);
    outline.quadraticTo (inner.getTopLeft(), inner.getTopLeft().translated (cornerSize, 0.0f));
    outline.lineTo (inner.getRight() - cornerSize, inner.getY());
    outline.quadraticTo (inner.getTopRight(), inner.getTopRight().translated (0.0f, cornerSize));
    outline.lineTo (inner.getBottomRight());
    g.setColour (colour);
    g.strokePath (outline, juce::PathStrokeType (outlineThickness));
}

juce::ColourGradient makeSplitRegionGradient (juce::Colour colour, int height)
{
    const auto h = (float) height;
    juce::ColourGradient gradient (colour.withAlpha (0.0f), 0.0f, h * 0.4f, colour, 0.0f, h, false);
    // The stop is a proportion of the ramp, not of the height: for a height of 100 the ramp runs
    // from y = 40 to 100 and reaches the full colour at 40 + 0.68 * 60 = 80.8.
    gradient.addColour (0.68, colour);
    return gradient;
}
void placeSplitRegionButtons (juce::Rectangle<int> regionBounds, const juce::Array<juce::Component*>& buttons)
{
    const int rowWidth = buttons.size() * buttonSize + (buttons.size() - 1) * buttonSpacing;
    // The buttons are children of the region, so only its width counts. Two buttons need 2 * 32 +
    // 8 = 72 pixels; in a width of 300 they start at 114 and 154.
    int x = (regionBounds.getWidth() - rowWidth) / 2;
    for (auto* button : buttons)
    {
        button->setBounds (x, buttonTop, buttonSize, buttonSize);
        x += buttonSize + buttonSpacing;
    }
}

juce::juce_wchar splitEditorKeyCharacter (const juce::KeyPress& key)
{
    auto c = key.getTextCharacter();
    if (c == 0)
        c = (juce::juce_wchar) key.getKeyCode();
    return juce::CharacterFunctions::toLowerCase (c);
}
} // namespace qv_gui
