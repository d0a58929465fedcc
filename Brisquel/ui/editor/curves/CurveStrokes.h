#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class Analysable;
class AnalysableChunk;

namespace bq2::editor
{
/** The correction curves a brush stroke can change, by curve id. */
enum class EditCurve : int
{
    Ride = 0,
    MouthNoiseStrength = 1,
    NoiseAndRoom = 2,
    ToneStrength = 3
};

/** The limits of base + edit; Ride has none. */
struct CurveRange
{
    float min = 0.0f;
    float max = 0.0f;
    bool bounded = false;
};

/** A curve id outside 0..3 reads as Ride. */
[[nodiscard]] EditCurve curveFromId (int curveId) noexcept;
/** The value an edit of 0 stands for, in the curve's unit (dB or percent). */
[[nodiscard]] float getCurveBase (const Analysable& analysable, int curveId);
[[nodiscard]] CurveRange getCurveRange (int curveId) noexcept;
/** The undo name of a stroke; empty for an id outside 0..3. */
[[nodiscard]] juce::String getCurveEditName (int curveId);
/** Centre of the chunk's analysis frame (10 ms hop), seconds from the file's start. */
[[nodiscard]] double getCurveFrameTime (const AnalysableChunk& chunk, int frameIndex, double sampleRate);
/** A copy of the chunk's user edits of the curve, taken under the chunk's lock. */
[[nodiscard]] juce::Array<float> readCurveEdits (AnalysableChunk& chunk, int curveId);

/** Adds valueAt (the change per time, in the curve's unit) to the user edits of the curve in
    every frame whose centre lies in [span.start, span.end), keeping bounded curves within
    their range, and writes the changed chunks as one undo step named after the curve. False
    when no frame changed; then nothing is written and no transaction begun. [message thread] */
bool applyCurveStroke (Analysable& analysable, int curveId, juce::Range<double> span,
                       const std::function<float (double)>& valueAt);
} // namespace bq2::editor
