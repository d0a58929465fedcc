/*
 * Works out one gain in dB that brings a chunk to its loudness target, applies it to the buffer
 * and counters it in the gate regions. resetLevelling stores an inactive target and a zero gain;
 * processLevelling, run after it, picks the target, has levellingPass measure the buffer with the
 * gate regions silenced, and marks the stored target active once a gain is applied. Its early
 * returns leave the reset state in place. Modes 0 and 2 aim at the loudness in the LUFS info, 1
 * and 3 at values set in the parameters.
 */
#include "Levelling.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/sections/SectionGains.h>
#include <Brisquel/state/SectionAudibility.h>

#include <qv_dsp/loudness/LoudnessMeter.h>
#include <qv_util/audio/PagedAudioBuffer.h>
#include <qv_util/qv_util.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
void logUnknownMode (int mode)
{
    qv_util::logError ("Unknown target loudness mode " + juce::String (mode) + " - using LUFS-S match.");
}

// The value is in dB wherever this is used, so zero means no change. It also guards the division
// by the measured change in levellingPass.
bool isZeroGain (float gain)
{
    // Absolute tolerance the smallest normal float, relative the float epsilon.
    return std::abs (gain) <= std::numeric_limits<float>::min();
}

// From -100 dB down the factor is exactly 0, full silence; -20 dB gives 0.1.
float dbToFactor (float db) { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }

/** Feeds the meter the buffer with the excluded ranges silenced. Without ranges the buffer
    itself is fed, else a copy with those ranges cleared. */
void measureWithRangesSilenced (qv_dsp::LoudnessMeter& meter, const juce::AudioBuffer<float>& buffer,
                                const juce::Array<juce::Range<int>>& excludedRanges, const std::function<void()>& checkCancel)
{
    const auto n = buffer.getNumSamples();
    // A range outside the buffer, or one whose end precedes its start, becomes empty, so it is
    // neither cleared nor a reason to make the copy.
    const auto clipped = [n] (juce::Range<int> r)
    {
        const auto start = juce::jlimit (0, n, r.getStart());
        return juce::Range<int> (start, juce::jlimit (start, n, r.getEnd()));
    };
    const auto anySilenced = std::any_of (excludedRanges.begin(), excludedRanges.end(), [&] (auto r) { return ! clipped (r).isEmpty(); });
    if (! anySilenced)
    {
        meter.processBlockInPieces (buffer, checkCancel);
        return;
    }

    // copyOf, not a juce copy: the chunk's buffer refers to a page block, and a juce copy of
    // such a buffer refers to the same samples.
    auto copy = qv_util::PagedAudioBuffer::copyOf (buffer);
    for (const auto& range : excludedRanges)
        if (const auto r = clipped (range); ! r.isEmpty())
            for (int ch = 0; ch < copy->getNumChannels(); ++ch)
                copy->clear (ch, r.getStart(), r.getLength());
    meter.processBlockInPieces (*copy, checkCancel);
}
} // namespace

AnalysableLevellingTarget getLevellingTarget (const juce::ValueTree& parameters)
{
    const ParameterGetter getter = [parameters] (const AnalysableParameter& p) { return Analysable::getParameterValue (parameters, p); };
    AnalysableLevellingTarget target;
    target.mode = static_cast<int> (getter (bq_params::rideTargetLoudnessMode));
    target.customIntegratedLufs = static_cast<float> (getter (bq_params::rideTargetLufsI));
    target.customMaxShortTermLufs = static_cast<float> (getter (bq_params::rideTargetMaxLufsS));
    target.active = isSectionAudible (bq_sections::dynamics, getter);
    return target;
}

bool isShortTermLevellingMode (int mode) noexcept
{
    // An unknown mode counts as short-term, which matches the fallback in resolveLevellingTarget:
    // measurement and target are then the same kind of figure.
    return mode != 0 && mode != 1;
}

float resolveLevellingTarget (int mode, float targetLufsI, float targetMaxLufsS, const qv_dsp::LufsInfo& info)
{
    switch (mode)
    {
        case 0: return info.integratedLoudness;
        case 1: return targetLufsI;
        case 2: return info.maxShortTermLoudness;
        case 3: return targetMaxLufsS;
        default: break;
    }
    logUnknownMode (mode);
    return info.maxShortTermLoudness;
}

float getLevellingOffsetDb (const AnalysableLevellingTarget& target, const std::optional<qv_dsp::LufsInfo>& info)
{
    if (! target.active || ! info.has_value())
        return 0.0f;

    // The figure compared is of the same kind as the target. In mode 1 with a target of -16 and a
    // measured -20 the offset is 4 dB; modes 0 and 2 aim at the measured loudness itself, so
    // theirs is 0.
    const auto measured = isShortTermLevellingMode (target.mode) ? info->maxShortTermLoudness : info->integratedLoudness;
    if (! std::isfinite (measured) || measured < -50.0f)
        return 0.0f;

    switch (target.mode)
    {
        case 0:
        case 2: return 0.0f;
        case 1: return target.customIntegratedLufs - measured;
        case 3: return target.customMaxShortTermLufs - measured;
        default: break;
    }
    logUnknownMode (target.mode);
    return 0.0f;
}

// Returns the total gain in dB and leaves the buffer untouched; the caller applies it. An empty
// buffer or a rate that is not positive gives 0, and the negated comparison catches a NaN rate
// too.
float levellingPass (const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::Array<juce::Range<int>>& excludedRanges,
                     float targetLufs, bool useShortTerm, const std::function<void (const juce::String&)>& log,
                     const std::function<void()>& checkCancel)
{
    const auto n = buffer.getNumSamples();
    if (n == 0 || buffer.getNumChannels() == 0 || ! (sampleRate > 0.0))
        return 0.0f;

    // One measurement: a pass reads the figures of the gained copy off the energies measured,
    // as the meter scales them, instead of gaining and measuring the copy again.
    qv_dsp::LoudnessMeter meter;
    meter.prepare (sampleRate, buffer.getNumChannels(), n, 10);
    meter.setFreezeLoudnessRangeOnSilence (false);
    measureWithRangesSilenced (meter, buffer, excludedRanges, checkCancel);

    float total = 0.0f, ratio = 1.0f;
    float previousMeasured = 0.0f, previousRequested = 0.0f;
    double gain = 1.0; // the product of the factors applied so far

    for (int pass = 0; pass < 3; ++pass)
    {
        const auto integrated = meter.getIntegratedLoudness (gain);
        const auto shortTerm = meter.getMaximumShortTermLoudness (gain);

        if (integrated < -50.0f && shortTerm < -50.0f)
            break;

        const auto measured = useShortTerm ? shortTerm : integrated;
        if (! std::isfinite (measured))
            break;

        if (log)
            log ("pass " + juce::String (pass) + ": I=" + juce::String (integrated, 2) + " LUFS, S-max=" + juce::String (shortTerm, 2)
                 + " LUFS, target=" + juce::String (targetLufs, 2) + " dB");

        const auto requested = targetLufs - measured;
        // A buffer already within 0.5 dB on the first pass returns 0, so the caller leaves it
        // alone.
        if (std::abs (requested) <= 0.5f)
            break;

        if (pass > 0)
        {
            const auto change = measured - previousMeasured;
            // Loudness need not follow the gain one to one, as gating can let more blocks count
            // once they are louder. The ratio is the dB applied last time over the dB gained: if 6
            // was applied and the reading rose by 4, it is 1.5, and the remaining 2 dB is applied
            // as 3. Without a measurable change the old ratio stays.
            if (! isZeroGain (change))
                ratio = juce::jlimit (0.5f, 2.0f, (previousRequested * ratio) / change);
        }

        const auto applied = requested * ratio;
        gain *= (double) dbToFactor (applied);
        total += applied;

        if (log)
            log ("pass " + juce::String (pass) + ": requested=" + juce::String (requested, 3) + " dB * ratio=" + juce::String (ratio, 3)
                 + " -> " + juce::String (applied, 3) + " dB (total " + juce::String (total, 3) + " dB)");

        previousMeasured = measured;
        previousRequested = requested;
    }
    return total;
}

void resetLevelling (ChunkContext& context)
{
    auto& data = context.data();
    data.cache.levellingGainDb = 0.0f;
    auto target = getLevellingTarget (data.parameters);
    // Set explicitly, since getLevellingTarget reports whether the section is audible, while in
    // the stored target active means that a gain was applied.
    target.active = false;
    data.levellingTarget = target;
}

void processLevelling (ChunkContext& context)
{
    if (! context.isSectionAudible (bq_sections::dynamics))
        return;

    auto& data = context.data();
    const auto target = getLevellingTarget (data.parameters);
    if (! data.lufsInfo.has_value())
    {
        context.reportError ("LUFS info not available in processLevelling");
        return;
    }

    const auto targetLufs = resolveLevellingTarget (target.mode, target.customIntegratedLufs, target.customMaxShortTermLufs, *data.lufsInfo);

    double voiced = 0.0;
    context.forEachRegionWithName (bq_sections::dynamics.getName(), [&voiced] (SectionRegionList::Node*, juce::Range<double> r)
    {
        voiced += r.getLength();
        return true;
    });
    const auto chunkSeconds = context.getDurationSeconds();
    // A 30 s chunk needs at least 1.5 s of dynamics regions to be levelled.
    if (voiced < 0.05 * chunkSeconds)
    {
        qv_util::logDebug ("Skipping levelling: Not enough vocal data (" + juce::String (voiced, 2) + "s of " + juce::String (chunkSeconds, 2) + "s)");
        return;
    }

    const auto rate = data.sampleRate;
    juce::Array<juce::Range<int>> excluded;
    context.forEachRegionWithName (bq_sections::gate.getName(), [&] (SectionRegionList::Node*, juce::Range<double> r)
    {
        // The clamp keeps the value inside the int range before the cast, which would be undefined
        // beyond it.
        const auto toSample = [rate] (double t) { return static_cast<int> (juce::jlimit (-2.0e9, 2.0e9, std::nearbyint (t * rate))); };
        const auto start = toSample (r.getStart());
        excluded.add ({ start, juce::jmax (start, toSample (r.getEnd())) });
        return true;
    });

    // A cancellation throws out of the measurement, before the buffer has been changed.
    const auto gain = levellingPass (data.buffer, rate, excluded, targetLufs, isShortTermLevellingMode (target.mode), {},
                                     [&context] { context.checkForCancellation(); });

    if (! isZeroGain (gain))
    {
        if (data.levellingTarget.has_value())
            data.levellingTarget->active = true;

        data.buffer.applyGain (dbToFactor (gain));

        context.forEachRegionWithName (bq_sections::gate.getName(), [&] (SectionRegionList::Node*, juce::Range<double> r)
        {
            const auto s = r.getStart();
            const auto e = r.getEnd();
            // The opposite gain in dB counters the one just applied to the whole buffer. A region
            // from 1.0 to 2.0 s passes the times 1.0, 1.02, 1.98 and 2.0, so 20 ms at each edge.
            // One that starts within the first millisecond of the chunk passes its start twice and
            // has no lead-in.
            applyGainRamp (data.buffer, rate, -gain, s, s < 0.001 ? s : s + 0.02, e - 0.02, e);
            return true;
        });
    }

    data.cache.levellingGainDb = gain;
}
