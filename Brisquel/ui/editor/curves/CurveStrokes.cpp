/*
 * Adds a brush stroke to a curve's user edits, which each chunk stores per analysis frame as
 * offsets from a base value. applyCurveStroke turns the curve id into base, limits and undo name,
 * then works in two passes: it copies and changes the edits of the chunks under the span, then
 * writes the changed copies back. The split lets a stroke that changes nothing return before a
 * transaction starts. Where chunks overlap, the shared time is changed in each of them, because
 * they keep separate edits.
 */
#include "CurveStrokes.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <vector>

namespace bq2::editor
{
namespace
{
/** The hop of the analysis frames: the rate times the single-precision 10 ms, truncated
    (440 samples at 44100 Hz and 479 at 48000 Hz, as the analysis counts them). */
int frameHop (double sampleRate)
{
    // 0.01f widens to just under 0.01, so 48000 gives 479.99999 and is cut to 479. A double 0.01
    // would give 480, and edits would drift off their frames.
    return static_cast<int> (sampleRate * static_cast<double> (0.01f));
}

/** The edit values and the number of frames they go with, under the chunk's lock. */
std::pair<juce::Array<float>, int> readEditsAndFrameCount (AnalysableChunk& chunk, EditCurve curve)
{
    // Held until the return value has its copies, so the edits and the frame count belong
    // together.
    const auto cache = chunk.lockAnalysisCache();
    switch (curve)
    {
        case EditCurve::Ride:
            return { cache->rideUserEditsDb, cache->rideCurveDb.size() };
        case EditCurve::MouthNoiseStrength:
            return { cache->mouthNoiseStrengthEdits, cache->mouthNoiseChangeDb.size() };
        case EditCurve::NoiseAndRoom:
            // The ride curve gives the number of frames for this curve too.
            return { cache->noiseGainEditsDb, cache->rideCurveDb.size() };
        case EditCurve::ToneStrength:
            return { cache->strengthEdits,
                     cache->levelChangeDb.isEmpty() ? cache->rideCurveDb.size() : cache->levelChangeDb.size() };
    }
    return {};
}

void writeEdits (AnalysableChunk& chunk, EditCurve curve, juce::Array<float> values, bool undoable)
{
    switch (curve)
    {
        case EditCurve::Ride:
            chunk.setRideUserEdits (std::move (values), undoable);
            break;
        case EditCurve::MouthNoiseStrength:
            chunk.setStrengthUserEdits (std::move (values), undoable);
            break;
        case EditCurve::NoiseAndRoom:
            // This 0 and the 1 below are the setter's own numbering, not curve ids.
            chunk.setCurveEdits (0, std::move (values), undoable);
            break;
        case EditCurve::ToneStrength:
            chunk.setCurveEdits (1, std::move (values), undoable);
            break;
    }
}
} // namespace

EditCurve curveFromId (int curveId) noexcept
{
    return curveId >= 1 && curveId <= 3 ? static_cast<EditCurve> (curveId) : EditCurve::Ride;
}

float getCurveBase (const Analysable& analysable, int curveId)
{
    switch (curveFromId (curveId))
    {
        case EditCurve::Ride:
            return 0.0f;
        case EditCurve::MouthNoiseStrength:
            // A parameter of 0.3 becomes 30 percent.
            return static_cast<float> (static_cast<double> (analysable.getParameterValue (bq_params::mouthNoiseStrength))) * 100.0f;
        case EditCurve::NoiseAndRoom:
            return static_cast<float> (static_cast<double> (analysable.getParameterValue (bq_params::noiseReverbGain)));
        case EditCurve::ToneStrength:
            return 100.0f;
    }
    return 0.0f;
}

CurveRange getCurveRange (int curveId) noexcept
{
    switch (curveFromId (curveId))
    {
        case EditCurve::Ride:
            // Not bounded, so the 0 to 0 limits must not be applied.
            return {};
        case EditCurve::MouthNoiseStrength:
            return { 0.0f, 100.0f, true };
        case EditCurve::NoiseAndRoom:
            return { -60.0f, 0.0f, true };
        case EditCurve::ToneStrength:
            return { 0.0f, 200.0f, true };
    }
    return {};
}

juce::String getCurveEditName (int curveId)
{
    // Uses the raw id, so 4 has no name here although curveFromId reads it as the ride.
    switch (curveId)
    {
        case 0: return "Ride User Edits Update";
        case 1: return "Mouth Noise Strength Edits Update";
        case 2: return "Noise & Room Edits Update";
        case 3: return "Tone Strength Edits Update";
        default: return {};
    }
}

double getCurveFrameTime (const AnalysableChunk& chunk, int frameIndex, double sampleRate)
{
    // Without a sample rate the step is 0 and the frames fall on the chunk's start.
    const auto step = sampleRate > 0.0 ? frameHop (sampleRate) / sampleRate : 0.0;
    return (frameIndex + 0.5) * step + chunk.getTimeRange (true).getStart();
}

juce::Array<float> readCurveEdits (AnalysableChunk& chunk, int curveId)
{
    return readEditsAndFrameCount (chunk, curveFromId (curveId)).first;
}

bool applyCurveStroke (Analysable& analysable, int curveId, juce::Range<double> span, const std::function<float (double)>& valueAt)
{
    if (std::equal_to<double>() (span.getStart(), span.getEnd()) || ! valueAt)
        return false;

    const auto curve = curveFromId (curveId);
    const auto base = getCurveBase (analysable, curveId);
    const auto range = getCurveRange (curveId);
    // Limits for the edit itself, not for base plus edit: mouth noise at 30 percent takes edits
    // from -30 to 70.
    const auto lo = range.min - base;
    const auto hi = range.max - base;
    const auto sampleRate = analysable.getFileSampleRate();

    std::vector<std::pair<std::shared_ptr<AnalysableChunk>, juce::Array<float>>> changed;
    for (const auto& chunk : analysable.getChunks())
    {
        if (chunk == nullptr)
            continue;
        const auto chunkRange = chunk->getTimeRange (true);
        if (! (chunkRange.getEnd() > span.getStart() && span.getEnd() > chunkRange.getStart()))
            continue;

        auto [edits, frameCount] = readEditsAndFrameCount (*chunk, curve);

        // Missing edits count as zeros; a stored ride keeps its own length.
        if (edits.size() != frameCount && (edits.isEmpty() || curve != EditCurve::Ride) && edits.size() < frameCount)
            edits.insertMultiple (-1, 0.0f, frameCount - edits.size());

        auto chunkChanged = false;
        // A stored ride shorter than its curve is edited only as far as it reaches.
        for (int i = 0; i < edits.size(); ++i)
        {
            const auto t = getCurveFrameTime (*chunk, i, sampleRate);
            if (t < span.getStart() || t >= span.getEnd())
                continue;

            const auto w = valueAt (t);
            // An exact 0 leaves the frame as it is, even a stored value outside the limits, and
            // does not mark the chunk as changed.
            if (w == 0.0f)
                continue;

            const auto old = edits.getUnchecked (i);
            // The stored value is limited before the stroke is added. Tone edits lie within
            // -100..100: -120 becomes -100, and +10 gives -90. Limiting just the sum would give
            // -100 and lose the stroke.
            edits.setUnchecked (i, range.bounded ? juce::jlimit (lo, hi, juce::jlimit (lo, hi, old) + w) : old + w);
            chunkChanged = true;
        }

        if (chunkChanged)
            changed.emplace_back (chunk, std::move (edits));
    }

    if (changed.empty())
        return false;

    auto undoManager = analysable.getUndoManager();
    if (undoManager != nullptr)
        undoManager->beginNewTransaction (getCurveEditName (static_cast<int> (curve)));

    for (auto& [chunk, values] : changed)
    {
        writeEdits (*chunk, curve, std::move (values), undoManager != nullptr);
        // Without an undo manager the plain write is followed by an explicit apply, chunk by
        // chunk.
        if (undoManager == nullptr)
            chunk->applyUserEditsNow();
    }
    return true;
}
} // namespace bq2::editor
