#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Where a curve value or a waveform level lies inside a row of height H, measured from the
// top of the row, and the labelled marks drawn beside it.

namespace bq_ui::timeline
{
struct ScaleMark
{
    float y = 0.0f;
    juce::String label;
    bool emphasised = false;
};

/** The gain-change scale ±R dB around the row's centre (R <= 0 counts as 12). */
float levelScaleY (float valueDb, float height, float rangeDb);
std::vector<ScaleMark> levelScaleMarks (float height, float rangeDb);
/** 12, 18 or 24: grows only when the curve's largest change needs it. */
float levelScaleRange (float largestChangeDb);

float reductionScaleY (float valueDb, float height);
std::vector<ScaleMark> reductionScaleMarks (float height);
float percentScaleY (float percent, float height);
std::vector<ScaleMark> percentScaleMarks (float height);
float doublePercentScaleY (float percent, float height);
std::vector<ScaleMark> doublePercentScaleMarks (float height);

/** The waveform scale from bottom to top dB, without margins. */
float decibelRangeY (float valueDb, float bottomDb, float topDb, float height);
std::vector<ScaleMark> decibelRangeMarks (float bottomDb, float topDb, float height);

/** The value-to-position dispatch by curve kind (0 level, 1 percent, 2 reduction, 3 double
    percent). */
float curveValueY (int curveKind, float value, float height, float levelRangeDb);
/** The value a curve kind shows where no curve value is known. */
float curveDefaultValue (int curveKind);
/** The lane a curve kind is drawn in. */
int laneOfCurveKind (int curveKind);
/** The curve drawn for a lane: 3 -> 0, 5 -> 1, 0 -> 2, 1 -> 3; none for the others. */
std::optional<int> lanePointerMode (int laneId);
/** How a lane's track shows its content: 0 an activity strip (noise and room, tone, mouth
    clicks), 1 spot items (pauses, spots), 2 the ride curve (level). */
int laneDrawKind (int laneId);
} // namespace bq_ui::timeline
