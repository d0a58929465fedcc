#pragma once

#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <juce_graphics/juce_graphics.h>

namespace bq_ui::timeline
{
/** The gain the level fix applies to the whole clip, signed, or empty (no switched-on level
    lane, or within ±0.05 dB). */
juce::String levelValueText (const ViewModel& viewModel);
/** The same text from the lane's on flag and the gain in dB. */
juce::String levelGainText (bool levelOn, float gainDb);
/** "+3.2 dB overall" while the level lane is open on a clip that is not bypassed, else empty. */
juce::String levelOverallText (const TimelineModel& model, const ViewState& state);
juce::Rectangle<float> levelBadgeBounds (const TimelineModel& model, juce::Rectangle<int> area, const ViewState& state);
void paintLevelBadge (juce::Graphics& g, const TimelineModel& model, juce::Rectangle<int> area, const ViewState& state);

/** Texts whose digits all take the widest digit's width, so changing numbers keep still. */
float maxDigitWidth (const juce::Font& font);
float textWidthSimple (const juce::Font& font, const juce::String& text);
void drawTabularText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area);
} // namespace bq_ui::timeline
