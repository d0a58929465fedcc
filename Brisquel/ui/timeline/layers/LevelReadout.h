#pragma once

#include <Brisquel/ui/editor/model/LevelGainText.h>
#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <juce_graphics/juce_graphics.h>

namespace bq_ui::timeline
{
using bq_ui::levelGainText;
/** The overall gain text of a view model (levelGainText of its level lane). */
juce::String levelValueText (const ViewModel& viewModel);
/** "+3.2 dB overall" while the level lane is open on a clip that is not bypassed, else empty. */
juce::String levelOverallText (const TimelineModel& model, const ViewState& state);
juce::Rectangle<float> levelBadgeBounds (const TimelineModel& model, juce::Rectangle<int> area, const ViewState& state);
void paintLevelBadge (juce::Graphics& g, const TimelineModel& model, juce::Rectangle<int> area, const ViewState& state);

/** Texts whose digits all take the widest digit's width, so changing numbers keep still. */
float maxDigitWidth (const juce::Font& font);
float textWidthSimple (const juce::Font& font, const juce::String& text);
void drawTabularText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area);
} // namespace bq_ui::timeline
