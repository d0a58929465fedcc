#include "LowendResonanceReduction.h"

#include <juce_dsp/juce_dsp.h>
#include <qv_util/misc/ParallelFor.h>

#include <algorithm>

bool LowendResonanceReduction::apply (juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                                      SpectralResonanceReducer& reducer, const SliceLevels& sliceLevels,
                                      const std::vector<float>& strength, const std::function<void()>& checkCancel,
                                      const RecordLevelChange& recordLevelChange)
{
    const auto r = settings.reduction;
    if (r == 0.0f || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return false;

    const juce::AudioBuffer<float> before (buffer);
    juce::AudioBuffer<float> band (buffer);

    // Low band as the side signal: a second-order low-pass, Q 1, one forward pass.
    {
        const auto channels = static_cast<juce::uint32> (band.getNumChannels());
        juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (band.getNumSamples()), channels };
        juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> lowPass;
        *lowPass.state = *juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, settings.cutoffHz, 1.0f);
        lowPass.prepare (spec);
        juce::dsp::AudioBlock<float> block (band);
        lowPass.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // Here the slice is the rate times 0.01 in double precision (480 at 48 kHz).
    auto levels = sliceLevels (band, static_cast<juce::int64> (sampleRate * 0.01), qv_dsp::LoudnessType::rms, std::nullopt);
    if (levels.isEmpty())
        return false;

    levels.sort();
    const auto index = static_cast<int> (std::floor (static_cast<float> (levels.size() - 1) * settings.thresholdRatio));
    const auto threshold = index >= 0 && index < levels.size() ? levels.getUnchecked (index) : 0.0f;
    if (threshold < -80.0f)
        return false; // the low band is too quiet to process

    SpectralResonanceReducer::Settings reducerSettings;
    reducerSettings.ratio = 1.0f + r;
    reducerSettings.thresholdDb = threshold + settings.thresholdAddDb;
    reducerSettings.slope = settings.thresholdSlope;
    reducerSettings.curvature = settings.thresholdCurvature;
    reducerSettings.inputPeak = buffer.getMagnitude (0, buffer.getNumSamples());

    // A reducer whose channels are independent makes one more of itself per channel, and the
    // channels run side by side, each block by block as a single reducer would run them.
    const auto channels = buffer.getNumChannels();
    std::vector<std::unique_ptr<SpectralResonanceReducer>> others;
    for (int c = 1; c < channels; ++c)
    {
        auto other = reducer.createForAnotherChannel();
        if (other == nullptr)
        {
            others.clear();
            break;
        }
        others.push_back (std::move (other));
    }
    const auto perChannel = channels > 1 && static_cast<int> (others.size()) == channels - 1;
    const auto reducerOf = [&] (int c) -> SpectralResonanceReducer& { return c == 0 ? reducer : *others[static_cast<size_t> (c - 1)]; };
    for (int c = 0; c < (perChannel ? channels : 1); ++c)
    {
        reducerOf (c).configure (reducerSettings);
        reducerOf (c).prepare (sampleRate, blockSize, perChannel ? 1 : channels);
    }
    const auto latency = juce::jmax (0, reducer.getLatencySamples());

    const auto n = buffer.getNumSamples();
    buffer.setSize (channels, n + latency, true, true);
    band.setSize (band.getNumChannels(), n + latency, true, true);

    const auto total = n + latency;
    const auto runBlocks = [&] (SpectralResonanceReducer& target, const juce::dsp::AudioBlock<float>& mainBlock,
                                const juce::dsp::AudioBlock<float>& sideBlock)
    {
        for (int offset = 0; offset < total; offset += blockSize)
        {
            if (checkCancel)
                checkCancel();
            const auto length = juce::jmin (blockSize, total - offset);
            if (! strength.empty())
                target.setRatio (1.0f + r * strength[static_cast<size_t> (juce::jmin<int> (offset + length / 2, static_cast<int> (strength.size()) - 1))]);
            target.process (mainBlock.getSubBlock (static_cast<size_t> (offset), static_cast<size_t> (length)),
                            juce::dsp::AudioBlock<const float> (sideBlock.getSubBlock (static_cast<size_t> (offset), static_cast<size_t> (length))));
        }
    };

    juce::dsp::AudioBlock<float> mainBlock (buffer);
    juce::dsp::AudioBlock<float> sideBlock (band);
    if (perChannel)
        qv_util::parallelFor (channels, channels, [&] (int c)
        {
            runBlocks (reducerOf (c), mainBlock.getSingleChannelBlock (static_cast<size_t> (c)),
                       sideBlock.getSingleChannelBlock (static_cast<size_t> (c)));
        });
    else
        runBlocks (reducer, mainBlock, sideBlock);

    // Take the reducer's latency out so that the output lines up with the input.
    if (latency > 0)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            std::memmove (data, data + latency, static_cast<size_t> (n) * sizeof (float));
        }
    buffer.setSize (buffer.getNumChannels(), n, true, true);

    if (recordLevelChange)
        recordLevelChange (before, buffer);
    return true;
}
