/*
 * Builds the text of the overall level, paints it as a small badge in the corner of the timeline
 * area, and draws text with equally wide digits. An empty text is the signal for "nothing to
 * show": it gives empty badge bounds and stops the painting. The tabular functions share one
 * advance per character, so measuring and drawing agree.
 */
#include "LevelReadout.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>

#include <cmath>

namespace bq_ui::timeline
{
using bq2::theme::Palette;

namespace
{
    juce::Font badgeFont()
    {
        return bq2::theme::font (10.0f, 600);
    }

    float boxWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // Whitespace is included in the box; without it a space would measure as zero and the
        // words in tabular text would run together.
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }

    float advanceOf (const juce::Font& font, juce::juce_wchar c, float digitWidth)
    {
        return juce::CharacterFunctions::isDigit (c) ? digitWidth : boxWidth (font, juce::String::charToString (c));
    }
} // namespace

juce::String levelValueText (const ViewModel& vm)
{
    // A missing level lane is treated like a disabled one.
    const auto* lane = vm.findLane ((int) LaneId::level);
    return levelGainText (lane != nullptr && lane->enabled, vm.overallGainDb);
}

juce::String levelOverallText (const TimelineModel& model, const ViewState& state)
{
    const auto lane = state.getSelectedLane();
    const auto* vm = currentViewModel (model);
    if (! lane.has_value() || *lane != LaneId::level || vm == nullptr || vm->bypassed)
        return {};
    const auto value = levelValueText (*vm);
    return value.isEmpty() ? value : bq2::text::format (bq2::text::TextId::levelOverall, { { "value", value } });
}

juce::Rectangle<float> levelBadgeBounds (const TimelineModel& model, juce::Rectangle<int> area, const ViewState& state)
{
    const auto text = levelOverallText (model, state);
    if (text.isEmpty())
        return {};
    // The 12 px added leave about 6 px on each side of the centred text: a text 71.3 px wide gives
    // 72 + 12 = 84.
    return { (float) area.getX() + 10.0f, (float) area.getY() + 10.0f, std::ceil (bq2::theme::textWidth (badgeFont(), text)) + 12.0f, 16.0f };
}

void paintLevelBadge (juce::Graphics& g, const TimelineModel& model, juce::Rectangle<int> area, const ViewState& state)
{
    const auto text = levelOverallText (model, state);
    if (text.isEmpty())
        return;
    const auto box = levelBadgeBounds (model, area, state);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (Palette::fixLevel.withMultipliedAlpha (0.6f));
    // Moving the outline half a pixel in and making it 1 px smaller keeps the whole 1 px stroke
    // inside the filled box: x from 10 to 94 is stroked along 10.5 and 93.5.
    g.drawRoundedRectangle (
        box.translated (0.5f, 0.5f).withSize (std::max (0.0f, box.getWidth() - 1.0f), std::max (0.0f, box.getHeight() - 1.0f)), 4.0f, 1.0f);
    g.setColour (Palette::textSecondary);
    g.setFont (badgeFont());
    g.drawText (text, box, juce::Justification::centred, false);
}

float maxDigitWidth (const juce::Font& font)
{
    float widest = 0.0f;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max (widest, boxWidth (font, juce::String::charToString (c)));
    return widest;
}

float textWidthSimple (const juce::Font& font, const juce::String& text)
{
    const auto digit = maxDigitWidth (font);
    float total = 0.0f;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        total += advanceOf (font, p.getAndAdvance(), digit);
    return total;
}

void drawTabularText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    if (text.isEmpty())
        return;
    // The font is taken from the graphics context, so the caller must set it before this call.
    const auto font = g.getCurrentFont();
    const auto digit = maxDigitWidth (font);
    // Centres the whole text: 60 px of text in a 100 px area starts 20 px in. A text wider than
    // the area sticks out equally on both sides.
    auto x = (float) area.getX() + ((float) area.getWidth() - textWidthSimple (font, text)) * 0.5f;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto advance = advanceOf (font, c, digit);
        // A narrow digit is centred in its full-width slot, so the characters after it stay where
        // they are when the digit changes.
        g.drawText (juce::String::charToString (c), juce::Rectangle<float> (x, (float) area.getY(), advance, (float) area.getHeight()),
                    juce::Justification::centred, false);
        x += advance;
    }
}
} // namespace bq_ui::timeline
