/*
 * Adapts the DSP library's spectral compressor to the reducer interface of the low-end resonance
 * step. Settings are copied onto the compressor's own fields, and audio reaches it as channel
 * pointers, so results land in the caller's memory. prepare() sets the channel count that both
 * processing paths check against, so it has to run before either.
 */
#include "SpectralCompressorReducer.h"

#include <qv_dsp/compressor/SpectralCompressor.h>

SpectralCompressorReducer::SpectralCompressorReducer()
    : compressor (std::make_unique<qv_dsp::SpectralCompressor> (Settings().fftOrder))
{
}

// Defined here because the header only forward-declares the compressor, and unique_ptr needs the
// complete type to delete it.
SpectralCompressorReducer::~SpectralCompressorReducer() = default;

void SpectralCompressorReducer::configure (const Settings& settings)
{
    compressor->fftOrder = settings.fftOrder;
    compressor->overlapOrder = settings.overlapExponent;
    compressor->ratio = settings.ratio;
    compressor->attack = settings.attackMs;
    compressor->release = settings.releaseMs;
    compressor->knee = settings.kneeDb;
    compressor->thresholdOffset = settings.thresholdDb;
    compressor->centreFrequency = settings.referenceHz;
    compressor->thresholdSlope = settings.slope;
    compressor->thresholdCurve = settings.curvature;
    compressor->inputPeak = settings.inputPeak;
    compressor->parametersChanged = true;
}

void SpectralCompressorReducer::prepare (double sampleRate, int blockSize, int numChannels)
{
    compressor->prepare (sampleRate, blockSize, numChannels);
    // Clamped before the cast: -1 would otherwise become a huge size_t. The slots stay null until
    // process() fills them.
    channels.assign (static_cast<size_t> (juce::jmax (0, numChannels)), nullptr);
}

int SpectralCompressorReducer::getLatencySamples() const
{
    return compressor->getLatency();
}

void SpectralCompressorReducer::setRatio (float ratio)
{
    compressor->ratio = ratio;
}

void SpectralCompressorReducer::process (const juce::dsp::AudioBlock<float>& main, const juce::dsp::AudioBlock<const float>&)
{
    // A buffer over the block's own memory: the compressor works in place, without a copy.
    const auto numChannels = juce::jmin (channels.size(), main.getNumChannels());
    // Channels beyond the prepared count stay untouched: prepared for 1, a stereo block has only
    // channel 0 processed.
    for (size_t c = 0; c < numChannels; ++c)
        channels[c] = main.getChannelPointer (c);
    juce::AudioBuffer<float> view (channels.data(), static_cast<int> (numChannels), static_cast<int> (main.getNumSamples()));
    compressor->process (view, nullptr);
}

void SpectralCompressorReducer::processAligned (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& side, int firstChannel,
                                                int numChannels, int blockSize, const RatioOfBlock& ratioOfBlock,
                                                const std::function<void()>& checkCancel)
{
    // The whole-chunk path needs a fresh compressor and enough prepared channels; otherwise the
    // base class's version does the work.
    if (! compressor->isFresh() || numChannels > static_cast<int> (channels.size()))
    {
        SpectralResonanceReducer::processAligned (main, side, firstChannel, numChannels, blockSize, ratioOfBlock, checkCancel);
        return;
    }
    std::vector<float*> pointers;
    for (int c = 0; c < numChannels; ++c)
        pointers.push_back (main.getWritePointer (firstChannel + c));
    compressor->processAligned (pointers.data(), numChannels, main.getNumSamples(), blockSize, ratioOfBlock, checkCancel);
}

std::unique_ptr<SpectralResonanceReducer> SpectralCompressorReducer::createForAnotherChannel() const
{
    // The new reducer has default settings and no channels, so it needs its own configure() and
    // prepare().
    return std::make_unique<SpectralCompressorReducer>();
}
