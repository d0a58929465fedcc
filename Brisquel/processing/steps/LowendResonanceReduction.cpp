#include "LowendResonanceReduction.h"

#include <juce_dsp/juce_dsp.h>
#include <qv_dsp/filters/SmoothedIirFilter.h>
#include <qv_util/audio/PagedAudioBuffer.h>
#include <qv_util/misc/ParallelFor.h>

#include <algorithm>

void SpectralResonanceReducer::processAligned (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& side, int firstChannel,
                                               int numChannels, int blockSize, const RatioOfBlock& ratioOfBlock,
                                               const std::function<void()>& checkCancel)
{
    // The reducer sees the chunk followed by `latency` zeros, one block at a time in a block
    // of its own, and each of its output samples goes back `latency` samples earlier, so the
    // output lines up with the input. Writing back stays behind the samples still to be read.
    const auto n = main.getNumSamples();
    const auto latency = juce::jmax (0, getLatencySamples());
    const auto total = n + latency;
    juce::AudioBuffer<float> mainBlock (numChannels, blockSize);
    juce::AudioBuffer<float> sideBlock (numChannels, blockSize);
    for (int offset = 0; offset < total; offset += blockSize)
    {
        if (checkCancel)
            checkCancel();
        const auto length = juce::jmin (blockSize, total - offset);
        const auto inside = juce::jlimit (0, length, n - offset);
        for (int c = 0; c < numChannels; ++c)
        {
            mainBlock.copyFrom (c, 0, main, firstChannel + c, offset, inside);
            sideBlock.copyFrom (c, 0, side, firstChannel + c, offset, inside);
            mainBlock.clear (c, inside, length - inside);
            sideBlock.clear (c, inside, length - inside);
        }
        if (ratioOfBlock)
            if (const auto ratio = ratioOfBlock (offset, length))
                setRatio (*ratio);
        process (juce::dsp::AudioBlock<float> (mainBlock).getSubBlock (0, static_cast<size_t> (length)),
                 juce::dsp::AudioBlock<const float> (juce::dsp::AudioBlock<float> (sideBlock).getSubBlock (0, static_cast<size_t> (length))));

        const auto from = juce::jmax (0, latency - offset);
        const auto to = juce::jmin (length, n + latency - offset);
        for (int c = 0; c < numChannels && from < to; ++c)
            main.copyFrom (firstChannel + c, offset + from - latency, mainBlock, c, from, to - from);
    }
}

bool LowendResonanceReduction::apply (juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                                      SpectralResonanceReducer& reducer, const SliceLevels& sliceLevels,
                                      const std::vector<float>& strength, const std::function<void()>& checkCancel,
                                      const RecordLevelChange& recordLevelChange)
{
    const auto r = settings.reduction;
    if (r == 0.0f || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return false;

    // Whole chunks: on page blocks, which the next chunk takes again instead of faulting new pages.
    const auto channels = buffer.getNumChannels();
    const auto n = buffer.getNumSamples();
    qv_util::PagedAudioBuffer before (channels, n);
    qv_util::PagedAudioBuffer band (channels, n);

    // Low band as the side signal: the library's gliding filter as a second-order low-pass,
    // Q 1, one forward pass over the whole chunk in one block, each channel with a filter of
    // its own, side by side. Made at its values, it has nothing to glide from.
    // Tasks write through raw channel pointers taken here: every write access to a shared
    // juce::AudioBuffer also writes its clear flag, which side by side is a data race.
    float* const* const bufferChannels = buffer.getArrayOfWritePointers();
    float* const* const beforeChannels = before->getArrayOfWritePointers();
    float* const* const bandChannels = band->getArrayOfWritePointers();
    qv_util::parallelFor (channels, channels, [&] (int c)
    {
        juce::FloatVectorOperations::copy (beforeChannels[c], bufferChannels[c], n);
        juce::FloatVectorOperations::copy (bandChannels[c], bufferChannels[c], n);
        qv_dsp::SmoothedIirFilter lowPass (qv_dsp::SmoothedIirFilter::lowPass, settings.cutoffHz, 1.0f, 1.0f);
        lowPass.prepare ({ sampleRate, static_cast<juce::uint32> (n), 1 });
        lowPass.setParameters (qv_dsp::SmoothedIirFilter::lowPass, settings.cutoffHz, 1.0f, 1.0f);
        juce::dsp::AudioBlock<float> single (bandChannels + c, 1, static_cast<size_t> (n));
        lowPass.process (single);
    });

    // Here the slice is the rate times 0.01 in double precision (480 at 48 kHz).
    auto levels = sliceLevels (*band, static_cast<juce::int64> (sampleRate * 0.01), qv_dsp::LoudnessType::rms, std::nullopt);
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

    // The strength of the user's edits at the middle of each block steers its ratio.
    SpectralResonanceReducer::RatioOfBlock ratioOfBlock;
    if (! strength.empty())
        ratioOfBlock = [&] (int offset, int length) -> std::optional<float>
        { return 1.0f + r * strength[static_cast<size_t> (juce::jmin<int> (offset + length / 2, static_cast<int> (strength.size()) - 1))]; };

    if (perChannel)
        qv_util::parallelFor (channels, channels, [&] (int c)
        {
            // Each task a one-channel view of its own, for the clear flag's sake (above).
            juce::AudioBuffer<float> mainView (bufferChannels + c, 1, n);
            const juce::AudioBuffer<float> sideView (bandChannels + c, 1, n);
            reducerOf (c).processAligned (mainView, sideView, 0, 1, blockSize, ratioOfBlock, checkCancel);
        });
    else
        reducer.processAligned (buffer, *band, 0, channels, blockSize, ratioOfBlock, checkCancel);

    if (recordLevelChange)
        recordLevelChange (*before, buffer);
    return true;
}
