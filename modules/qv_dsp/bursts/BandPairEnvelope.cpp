/*
 * Turns blocks of audio into a list of timed bursts. analyseBlock filters a copy of the block,
 * runs both followers over it, collects runs where the fast envelope leads, then drops runs that
 * are too quiet against the block. processBlock wraps it and shifts the times by the samples
 * counted so far. Filter and follower states carry over from block to block, so blocks must arrive
 * in signal order, after prepare.
 */
#include "BandPairEnvelope.h"

#include <cmath>

namespace qv_dsp
{
BandPairEnvelope::BandPairEnvelope() = default;

void BandPairEnvelope::rebuildCoefficients()
{
    // Both filters get newly allocated coefficients, even when only one frequency changed.
    highPass.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, highPassFrequency);
    lowPass.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, lowPassFrequency);
}

void BandPairEnvelope::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    highPass.reset();
    lowPass.reset();
    rebuildCoefficients();

    // The followers only store the rate here. The four time setters must come after, because they
    // turn milliseconds into coefficients with that rate.
    fast.prepare (spec.sampleRate);
    slow.prepare (spec.sampleRate);
    fast.setAttackTime (fastAttackMs);
    fast.setReleaseTime (fastReleaseMs);
    slow.setAttackTime (slowAttackMs);
    slow.setReleaseTime (slowReleaseMs);

    for (auto* buffer : { &bandCopy, &envelope1, &envelope2 })
        buffer->setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, false, false, true);

    reset();
}

void BandPairEnvelope::reset() noexcept
{
    // Clears signal history, events and the clock, while frequencies, times and thresholds stay as
    // set.
    highPass.reset();
    lowPass.reset();
    fast.reset();
    slow.reset();
    events.clear();
    samplesProcessed = 0;
}

void BandPairEnvelope::setHighPassFrequency (float hz)
{
    if (hz == highPassFrequency)
        return;
    highPassFrequency = hz;
    rebuildCoefficients();
}

void BandPairEnvelope::setLowPassFrequency (float hz)
{
    if (hz == lowPassFrequency)
        return;
    lowPassFrequency = hz;
    rebuildCoefficients();
}

void BandPairEnvelope::setFastAttackMs (float ms) noexcept
{
    fastAttackMs = ms;
    fast.setAttackTime (ms);
}

void BandPairEnvelope::setFastReleaseMs (float ms) noexcept
{
    fastReleaseMs = ms;
    fast.setReleaseTime (ms);
}

void BandPairEnvelope::setSlowAttackMs (float ms) noexcept
{
    slowAttackMs = ms;
    slow.setAttackTime (ms);
}

void BandPairEnvelope::setSlowReleaseMs (float ms) noexcept
{
    slowReleaseMs = ms;
    slow.setReleaseTime (ms);
}

void BandPairEnvelope::runFollowers (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& fastOut, juce::AudioBuffer<float>& slowOut) noexcept
{
    fast.process (input, fastOut);
    slow.process (input, slowOut);
}

void BandPairEnvelope::clearEvents() noexcept
{
    // Filters and followers keep their state, so the signal continues while event times restart at
    // zero.
    events.clear();
    samplesProcessed = 0;
}

namespace
{
    double rmsOf (const float* x, int start, int end)
    {
        // An empty range would divide by zero below.
        if (end <= start)
            return 0.0;
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += (double) (x[i] * x[i]);
        return std::sqrt (sum / (end - start));
    }

    float toDbFloored (double value)
    {
        // Zero has no logarithm, so it maps straight to the floor; 0.1 gives -20 dB.
        return value > 0.0 ? (float) juce::jmax (-100.0, 20.0 * std::log10 (value)) : -100.0f;
    }
} // namespace

std::vector<BandPairEnvelope::Event> BandPairEnvelope::analyseBlock (const juce::AudioBuffer<float>& block)
{
    const int channels = block.getNumChannels();
    const int n = block.getNumSamples();
    if (channels < 1)
        return {}; // no channel, no band and no block level to compare with

    for (auto* buffer : { &bandCopy, &envelope1, &envelope2 })
        buffer->setSize (channels, n, false, false, true);
    // Filtering works on this copy because the level comparison further down needs the unfiltered
    // block.
    bandCopy.makeCopyOf (block, true);

    if (n > 0)
    {
        juce::dsp::AudioBlock<float> band (bandCopy);
        // Only channel 0 is filtered, and the followers and the band level read only that channel.
        auto channel0 = band.getSingleChannelBlock (0);
        juce::dsp::ProcessContextReplacing<float> highContext (channel0);
        highContext.isBypassed = highPassBypassed;
        highPass.process (highContext);
        highPass.snapToZero();
        juce::dsp::ProcessContextReplacing<float> lowContext (channel0);
        lowContext.isBypassed = lowPassBypassed;
        lowPass.process (lowContext);
        lowPass.snapToZero();
    }

    runFollowers (bandCopy, envelope1, envelope2);

    struct Candidate
    {
        float start, end;
    };
    std::vector<Candidate> candidates;
    // Truncated to whole samples: 0.02 s at 44100 Hz is 882.
    const int minLength = (int) (minDurationSeconds * sampleRate);
    const float* e1 = envelope1.getReadPointer (0);
    const float* e2 = envelope2.getReadPointer (0);
    int runStart = -1;
    // The extra step at i == n counts as not above, which closes a run that reaches the block's
    // end. With n = 1000, a run starting at 100 ends as 100 to 1000, and its 900 samples pass a
    // minimum of 882.
    for (int i = 0; i <= n; ++i)
    {
        // The 1e-10 clamp keeps the logarithms finite. Silence in both envelopes gives 0 dB
        // difference; 0.4 against 0.1 gives about 12 dB.
        const bool above = i < n
                        && 20.0f * std::log10 (juce::jmax (1.0e-10f, e1[i])) - 20.0f * std::log10 (juce::jmax (1.0e-10f, e2[i])) > thresholdDb;
        if (above && runStart < 0)
        {
            runStart = i;
        }
        else if (! above && runStart >= 0)
        {
            if (i - runStart >= minLength)
                candidates.push_back ({ (float) runStart / sampleRate, (float) i / sampleRate });
            runStart = -1;
        }
    }

    // This is the mean of the channels' RMS values, not one RMS over all samples.
    double meanRms = 0.0;
    for (int ch = 0; ch < channels; ++ch)
        meanRms += rmsOf (block.getReadPointer (ch), 0, n);
    meanRms /= channels;
    const float blockLevel = n > 0 ? toDbFloored (meanRms) : -100.0f;

    std::vector<Event> found;
    const float* band0 = bandCopy.getReadPointer (0);
    for (const auto& c : candidates)
    {
        const float firstExact = sampleRate * c.start;
        const int first = firstExact < 1.0f ? 0 : (int) firstExact;
        // Seconds go back to sample indexes by truncation, and the minimum keeps the end inside
        // the block.
        const int last = juce::jmin ((int) (sampleRate * c.end), n);
        if (first >= last)
            continue;
        const float level = toDbFloored (rmsOf (band0, first, last));
        // Both levels stop at -100 dB, so the difference stays finite. A band at -12 dB in a block
        // at -18 dB scores 6.
        if (level - blockLevel >= minRelativeLevelDb)
            found.push_back ({ c.start, c.end, level - blockLevel });
    }
    return found;
}

void BandPairEnvelope::processBlock (const juce::AudioBuffer<float>& block)
{
    // Taken before the counter advances, so it is the block's own start: after 44100 samples at
    // 44100 Hz, a burst at 0.1 s is stored at 1.1 s.
    const float offset = (float) samplesProcessed / sampleRate;
    for (auto event : analyseBlock (block))
    {
        event.startSeconds += offset;
        event.endSeconds += offset;
        events.push_back (event);
    }
    samplesProcessed += block.getNumSamples();
}
} // namespace qv_dsp
