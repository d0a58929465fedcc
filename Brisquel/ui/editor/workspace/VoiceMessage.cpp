/*
 * Draws a centred column of styled text lines with an optional button below. Setting a model
 * updates the button, the visibility and the bounds, then repaints. Painting and resizing both
 * compute the layout afresh from the model and the current bounds, so text and button agree
 * without a stored copy.
 */
#include "VoiceMessage.h"

#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>

#include <cmath>

namespace bq2::editor
{
namespace
{
    struct LineStyle
    {
        float size;
        juce::uint32 colour;
    };
    // Indexed by a line's style. The lookup in layout() clamps to 0 to 4, so a further entry needs
    // a wider clamp there.
    constexpr LineStyle lineStyles[] = { { 13.0f, 0xffa4a198 }, { 11.0f, 0xff8c8a83 }, { 12.0f, 0xffc6c3ba }, { 11.0f, 0xffa4a198 }, { 13.0f, 0xfff2f1ec } };

    constexpr int sideMargin = 16, maxWrap = 360, lineGap = 6, buttonHeight = 30, buttonGap = 12;
    constexpr juce::uint32 shadeColour = 0xffffff69;

    bool sameLine (const ModeModel::Line& a, const ModeModel::Line& b)
    {
        return a.style == b.style && a.text.isTextId == b.text.isTextId && a.text.textId == b.text.textId && a.text.text == b.text.text;
    }
} // namespace

bool operator== (const ModeModel& a, const ModeModel& b)
{
    // setModel and Workspace::setModeModel return early on equal models, so a field left out here
    // would change without reaching the screen. Lists of different length compare unequal.
    return a.kind == b.kind && a.showsContent == b.showsContent && a.emptyLevel == b.emptyLevel && a.buttonTextId == b.buttonTextId
           && a.buttonEnabled == b.buttonEnabled && a.hasDropMessage == b.hasDropMessage
           && std::equal (a.lines.begin(), a.lines.end(), b.lines.begin(), b.lines.end(), sameLine);
}

VoiceMessage::VoiceMessage()
{
    addChildComponent (button);
    button.onClick = [this]
    {
        if (onButton)
            onButton();
    };
    setVisible (false);
}

void VoiceMessage::setModel (const ModeModel& newModel)
{
    if (newModel == model)
        return;
    model = newModel;
    button.setVisible (model.buttonTextId.has_value());
    if (model.buttonTextId)
        button.setText (text::get (static_cast<text::TextId> (*model.buttonTextId)));
    button.setEnabled (model.buttonEnabled);
    setVisible (! model.lines.empty() || model.buttonTextId.has_value() || model.hasDropMessage);
    // Called directly because the bounds may be unchanged while the new text alters the button's
    // width and position.
    resized();
    repaint();
}

VoiceMessage::Layout VoiceMessage::layout() const
{
    Layout result;
    const auto bounds = getLocalBounds();
    const int columnWidth = juce::jmax (0, bounds.getWidth() - 2 * sideMargin);
    const int wrap = juce::jmin (columnWidth, maxWrap);
    result.wrapWidth = static_cast<float> (wrap);
    // At a width of 32 or less the two side margins leave no column, and the result has no lines
    // and an empty button rectangle.
    if (wrap <= 0)
        return result;

    std::vector<std::pair<juce::TextLayout, float>> laidOut;
    float blockHeight = 0.0f;
    // The first pass only measures: the top of the column depends on the total height, so nothing
    // can be placed yet.
    for (const auto& line : model.lines)
    {
        const auto& style = lineStyles[juce::jlimit (0, 4, line.style)];
        const auto font = theme::font (style.size, 400);
        juce::AttributedString text;
        text.append (line.text.resolve(), font, juce::Colour (style.colour));
        text.setJustification (juce::Justification::centredTop);
        text.setWordWrap (juce::AttributedString::byWord);
        text.setLineSpacing (0.45f * font.getHeight());
        juce::TextLayout textLayout;
        textLayout.createLayout (text, static_cast<float> (wrap));
        const float height = std::ceil (textLayout.getHeight());
        if (! laidOut.empty())
            blockHeight += lineGap;
        blockHeight += height;
        laidOut.emplace_back (std::move (textLayout), height);
    }
    const bool hasButton = model.buttonTextId.has_value();
    if (hasButton)
        blockHeight += buttonHeight + (laidOut.empty() ? 0 : buttonGap);

    const float columnX = static_cast<float> (bounds.getX() + sideMargin);
    const float lineX = columnX + (static_cast<float> (columnWidth) - static_cast<float> (wrap)) * 0.5f;
    // In a height of 200, two lines of 20 with a button need 20 + 6 + 20 + 12 + 30 = 88, so y
    // starts at 56, the second line at 82 and the button at 114. A block taller than the bounds
    // sticks out equally above and below.
    float y = static_cast<float> (bounds.getY()) + (static_cast<float> (bounds.getHeight()) - blockHeight) * 0.5f;
    for (size_t i = 0; i < laidOut.size(); ++i)
    {
        if (i > 0)
            y += lineGap;
        const auto height = laidOut[i].second;
        result.lines.emplace_back (std::move (laidOut[i].first), juce::Rectangle<float> (lineX, y, static_cast<float> (wrap), height));
        y += height;
    }
    if (hasButton)
    {
        // The text layouts have been moved out by now, but the vector keeps its elements, so the
        // empty test still holds.
        if (! laidOut.empty())
            y += buttonGap;
        const int width = juce::jmin (button.getPreferredWidth(), columnWidth);
        // The x of 0 is a placeholder; withCentre sets the final position.
        result.button = juce::Rectangle<int> (0, juce::roundToInt (y), width, buttonHeight).withCentre ({ bounds.getCentreX(), juce::roundToInt (y) + buttonHeight / 2 });
    }
    return result;
}

bool VoiceMessage::hitTest (int x, int y)
{
    return button.isVisible() && button.getBounds().contains (x, y);
}

void VoiceMessage::paint (juce::Graphics& g)
{
    if (model.hasDropMessage)
    {
        g.setColour (juce::Colour (shadeColour).withAlpha (0.04f));
        g.fillRect (getLocalBounds());
        g.setColour (juce::Colour (shadeColour));
        g.drawRect (getLocalBounds(), 2);
    }
    for (const auto& [textLayout, area] : layout().lines)
        textLayout.draw (g, area);
}

void VoiceMessage::resized()
{
    button.setBounds (layout().button);
}
} // namespace bq2::editor
