/*
 * Repairs mouth clicks in a chunk through the supplied callbacks and reports the level change per
 * slice. The process method first finds the highest strength any slice asks for; only if that
 * reaches 1 % does makeRepairSettings turn strength and edits into sensitivities for the repair.
 * The change is then measured, the repaired audio copied back and rises cut to 0.
 */
#include "MouthNoiseStep.h"

#include <cmath>

MouthNoiseStep::RepairSettings MouthNoiseStep::makeRepairSettings (const Settings& settings, const juce::Array<float>& edits,
                                                                   int numSamples, double sampleRate, const Repair& repair)
{
    const auto p = 100.0f * settings.strength;

    RepairSettings r;
    r.sensitivity = repair.sensitivity (p);
    r.thresholdOffsetDb = settings.thresholdOffsetDb;
    r.detectionLoHz = settings.detectionLoHz;
    r.repairMultiplier = settings.repairMultiplier;
    r.rampLoHz = settings.rampLoHz;
    r.rampHiHz = settings.rampHiHz;

    if (! edits.isEmpty() && numSamples > 0)
    {
        // One edit covers 10 ms, 480 samples at 48 kHz; the minimum of 1 keeps the division by h
        // valid.
        auto h = static_cast<int> (std::nearbyint (static_cast<float> (sampleRate) * 0.01f));
        if (h < 2)
            h = 1;
        const auto m = juce::jmax (1, edits.size());
        const auto sliceStrength = [&] (int k) { return juce::jlimit (0.0f, 100.0f, p + edits[k]); };

        r.perSampleSensitivity.resize (static_cast<size_t> (numSamples));
        for (int j = 0; j < numSamples; ++j)
        {
            // Strength is interpolated in percent and mapped to a sensitivity afterwards. With h =
            // 480, sample 720 gives x = 1.5, so slices 1 and 2 count half each. Past the last
            // slice i and i2 are equal and the weights still sum to 1, which holds the last
            // strength.
            const auto x = static_cast<double> (j) / h;
            const auto i = juce::jlimit (0, m - 1, static_cast<int> (std::floor (x)));
            const auto i2 = juce::jmin (i + 1, m - 1);
            const auto f = x - i;
            r.perSampleSensitivity[static_cast<size_t> (j)]
                = static_cast<float> (repair.sensitivity (sliceStrength (i) * (1.0 - f) + sliceStrength (i2) * f));
        }
    }
    return r;
}

void MouthNoiseStep::process (juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                              const juce::Array<float>& edits, const Repair& repair, const SliceChange& sliceChange,
                              juce::Array<float>& changeDb)
{
    const auto p = 100.0f * settings.strength;
    // With edits, only the edited strengths count: a strength of 30 % with -30 in every slice
    // gives a peak of 0 and skips the repair.
    auto peak = edits.isEmpty() ? p : 0.0f;
    for (const auto e : edits)
        peak = juce::jmax (peak, juce::jlimit (0.0f, 100.0f, p + e));

    // The change is measured between the buffer and the repaired audio before the one is
    // copied over the other, so the buffer needs no copy of its own.
    if (peak >= 1.0f && repair.repair && repair.sensitivity)
    {
        auto repaired = repair.repair (buffer, sampleRate, makeRepairSettings (settings, edits, buffer.getNumSamples(), sampleRate, repair));
        if (repaired->getNumChannels() != buffer.getNumChannels() || repaired->getNumSamples() != buffer.getNumSamples())
        {
            // Only what came back replaces the buffer's samples; the rest stays as it was.
            auto after = qv_util::PagedAudioBuffer::copyOf (buffer);
            const auto channels = juce::jmin (buffer.getNumChannels(), repaired->getNumChannels());
            const auto samples = juce::jmin (buffer.getNumSamples(), repaired->getNumSamples());
            for (int ch = 0; ch < channels; ++ch)
                after->copyFrom (ch, 0, *repaired, ch, 0, samples);
            repaired = std::move (after);
        }
        changeDb = sliceChange ? sliceChange (buffer, *repaired) : juce::Array<float>();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, *repaired, ch, 0, buffer.getNumSamples());
    }
    else
    {
        // Comparing the buffer with itself still replaces the curve from an earlier run.
        changeDb = sliceChange ? sliceChange (buffer, buffer) : juce::Array<float>();
    }

    for (auto& v : changeDb)
        v = juce::jmin (v, 0.0f);
}
