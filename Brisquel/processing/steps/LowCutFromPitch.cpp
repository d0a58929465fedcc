/*
 * Reduces a chunk's pitch values to one cutoff and high-passes the buffer in place with it. The
 * apply method takes the frequency from computeFrequency, spreads it over the samples with the
 * constant buildCutoffCurve and hands that curve to the zero-phase filter. Limiting happens only
 * while a curve is built, so a computed 0 Hz still filters, at 20 Hz. The other buildCutoffCurve
 * follows a frequency that varies over time.
 */
#include "LowCutFromPitch.h"

#include "ZeroPhaseHighPass.h"

#include <qv_util/audio/PagedAudioBuffer.h>
#include <qv_util/qv_util.h>

#include <algorithm>

namespace
{
/** The frequency limited to 20 .. sampleRate / 2 - 100 (below 20 gives 20). */
float limitCutoff (float f, double sampleRate)
{
    const auto fmax = static_cast<float> (sampleRate * 0.5 - 100.0);
    // The lower bound is tested first, so it also wins at rates so low that fmax falls below 20.
    return f < 20.0f ? 20.0f : juce::jmin (f, fmax);
}
} // namespace

std::optional<float> LowCutFromPitch::computeFrequency (const Settings& settings, const juce::Array<float>& pitchValues,
                                                        double durationSeconds, const IsVoiced& isVoiced)
{
    if (settings.mode == Mode::custom)
        return settings.customHz;
    if (settings.mode != Mode::pitchBased)
        return 0.0f;

    const auto n = pitchValues.size();
    if (n == 0)
        return std::nullopt;

    std::vector<float> candidates;
    // A single value has no spacing, and n - 1 would divide by zero. Five values over 2 s lie 0.5
    // s apart.
    if (n > 1 && isVoiced)
        for (int k = 0; k < n; ++k)
        {
            const auto t = k * durationSeconds / (n - 1);
            const auto pitch = pitchValues.getUnchecked (k);
            if (pitch >= settings.minCutoffHz && isVoiced ({ t - 0.01, t + 0.01 }))
                candidates.push_back (pitch);
        }

    // When no pitch passed the voicing test, every pitch at or above the minimum counts, voiced or
    // not.
    if (candidates.empty())
        for (const auto pitch : pitchValues)
            if (pitch >= settings.minCutoffHz)
                candidates.push_back (pitch);

    if (candidates.empty())
        return 0.0f;

    std::sort (candidates.begin(), candidates.end());
    // The mean of the lowest twentieth: 100 candidates average the lowest 5, while fewer than 40
    // use just the lowest one.
    auto m = static_cast<int> (candidates.size()) / 20;
    if (m < 2)
        m = 1;
    auto sum = 0.0f;
    for (int i = 0; i < m; ++i)
        sum += candidates[static_cast<size_t> (i)];
    return sum / static_cast<float> (m) * settings.pitchRatio;
}

LowCutFromPitch::CutoffCurve LowCutFromPitch::buildCutoffCurve (float frequency, double sampleRate, int numSamples)
{
    CutoffCurve curve;
    if (numSamples > 0 && sampleRate > 0.0)
        curve.assign (static_cast<size_t> (numSamples), limitCutoff (frequency, sampleRate));
    return curve;
}

LowCutFromPitch::CutoffCurve LowCutFromPitch::buildCutoffCurve (const std::function<float (double)>& frequencyAt, double sampleRate,
                                                               int numSamples, float glideMs)
{
    CutoffCurve curve;
    if (numSamples <= 0 || sampleRate <= 0.0)
        return curve;

    const auto limited = [&] (double t) { return limitCutoff (frequencyAt (t), sampleRate); };
    const auto r = static_cast<int> (std::floor (glideMs / 1000.0 * sampleRate));

    curve.resize (static_cast<size_t> (numSamples));
    auto target = limited (0.0);
    auto cutoff = target;
    auto step = 0.0f;
    int stepsLeft = 0;

    for (int j = 0; j < numSamples; ++j)
    {
        const auto next = limited (j / sampleRate);
        // Compared with the target, not with the gliding cutoff, so a slow drift adds up until it
        // passes 1 Hz and starts a new glide.
        if (std::abs (next - target) > 1.0f && ! juce::approximatelyEqual (next, target))
        {
            target = next;
            if (r > 0)
            {
                // A glide starts from the cutoff reached so far, so a new target in mid-glide
                // causes no jump. From 100 to 148 Hz over 480 samples, each step is 0.1 Hz.
                step = (target - cutoff) / static_cast<float> (r);
                stepsLeft = r;
            }
            else
            {
                cutoff = target;
            }
        }

        if (stepsLeft > 0)
        {
            --stepsLeft;
            // The last step lands exactly on the target, dropping the rounding gathered by the
            // additions.
            cutoff = stepsLeft == 0 ? target : cutoff + step;
        }
        else
        {
            cutoff = target;
        }
        curve[static_cast<size_t> (j)] = cutoff;
    }
    return curve;
}

bool LowCutFromPitch::apply (juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                             const juce::Array<float>& pitchValues, const IsVoiced& isVoiced, const OnError& onError,
                             const RecordLevelChange& recordLevelChange, const std::function<void()>& checkCancel)
{
    if (settings.mode == Mode::off)
        return false;

    // A whole chunk: on a page block, so that it does not raise the C library's thresholds.
    auto before = qv_util::PagedAudioBuffer::copyOf (buffer);
    const auto duration = sampleRate > 0.0 ? buffer.getNumSamples() / sampleRate : 0.0;
    const auto frequency = computeFrequency (settings, pitchValues, duration, isVoiced);
    if (! frequency.has_value())
    {
        // Nothing has been filtered yet, so the buffer leaves unchanged.
        qv_util::logError (noPitchError);
        if (onError)
            onError (noPitchError);
        return false;
    }

    const auto f = *frequency;
    applyZeroPhaseTimeVaryingHighPass (buffer, sampleRate,
                                       buildCutoffCurve (f, sampleRate, buffer.getNumSamples()),
                                       checkCancel);
    if (recordLevelChange)
        recordLevelChange (*before, buffer);
    return true;
}
