/*
 * Fills a chunk's buffer with the audio that later steps work on. The source is either the dry
 * audio or the cleaned voice with a scaled share of the noise put back, and the upper band of the
 * bandwidth extension file is added to it. The result is freed of sub-audio bias and copied over a
 * cleared buffer. The file's lower band travels apart in the caller's lowEndBuffer until
 * addRecoveredLowEnd mixes it in, so both calls must be given the same buffer, in that order.
 */
#include "ProcessingBufferPreparation.h"

#include <Brisquel/parameters/ProductParameters.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/filters/LinearPhaseFilters.h>
#include <qv_dsp/sibilance/SibilanceCutFilter.h>
#include <qv_util/misc/ParallelFor.h>
#include <qv_util/qv_util.h>

#include <cmath>

namespace
{
// True for an empty array as well. The negated comparison makes a NaN count as an edit, not as
// zero.
bool allZero (const juce::Array<float>& values)
{
    for (auto v : values)
        if (! (v == 0.0f))
            return false;
    return true;
}

// Sets samples of magnitude up to 1e-8 (-160 dB) to exact zero, so a decaying filter tail ends
// instead of lingering as ever smaller values.
void flushTiny (juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (x[i]) <= 1.0e-8f)
                x[i] = 0.0f;
    }
}
} // namespace

void prepareProcessingBuffer (ChunkContext& context, juce::AudioBuffer<float>& lowEndBuffer)
{
    // The snapshot sizes the buffer without filling it: nothing it held may reach the
    // processed file, so whatever the source does not cover stays silent.
    context.data().buffer.clear();

    qv_util::PagedAudioBuffer source;
    buildProcessingSource (context, source, lowEndBuffer);
    // After a failed load the source is empty: the filter is skipped, but the copy below still
    // runs and adds its own report.
    if (source->getNumChannels() >= 1 && source->getNumSamples() > 1)
        removeSubAudioBias (*source, context.getSampleRate(), [&context] { return context.shouldStop(); });
    context.checkForCancellation();
    copyBufferToProcessing (context, *source);
}

void buildProcessingSource (ChunkContext& context, qv_util::PagedAudioBuffer& source, juce::AudioBuffer<float>& lowEndBuffer)
{
    auto& data = context.data();
    const auto& cache = data.cache;
    // Emptied first, so that a failed load cannot hand back what the caller's buffer held before.
    source = {};

    if (context.isSectionAudible (bq_sections::clean) && cache.cleanedVoiceFile.existsAsFile())
    {
        // Only the channels the dry audio has are mixed: of the worker's isolation file (two
        // channels for a mono recording) only those are read.
        const auto dryAudio = data.getDryAudio();
        const auto& dry = *dryAudio;
        qv_util::PagedAudioBuffer cleaned;
        if (! data.loadCleanedVoice (cleaned, dry.getNumChannels()))
        {
            context.reportError ("Failed to load cleaned voice cache file even though it exists. Path: " + cache.cleanedVoiceFile.getFullPathName());
            return;
        }
        // Each file read and each pass over the chunk is tens of milliseconds; a cancel is
        // looked for between them, since a document's end waits for it.
        context.checkForCancellation();

        const auto& clean = *cleaned;
        // A cleaned file shorter than the dry one shortens the whole source; the missing tail is
        // not filled from the dry audio.
        const auto n = juce::jmin (dry.getNumSamples(), clean.getNumSamples());
        const auto c = juce::jmin (dry.getNumChannels(), clean.getNumChannels());
        source = qv_util::PagedAudioBuffer (c, n);

        const auto g = context.getFloat (bq_params::noiseReverbGain);
        const auto curve = getNoiseGainCurveDb (context, g, n);
        // Values at or near the -60 dB floor become a factor of exactly 0, where the plain formula
        // would still let 0.001 of the noise through. -20 dB gives 0.1.
        const auto toFactor = [] (float db) { return db <= -59.9f ? 0.0f : std::pow (10.0f, db / 20.0f); };
        const auto constant = toFactor (g);

        for (int ch = 0; ch < c; ++ch)
        {
            const auto* d = dry.getReadPointer (ch);
            const auto* v = clean.getReadPointer (ch);
            auto* o = source->getWritePointer (ch);
            for (int i = 0; i < n; ++i)
            {
                const auto factor = curve.empty() ? constant : toFactor (curve[static_cast<size_t> (i)]);
                // d - v is the noise. Factor 1 restores the dry sample and factor 0 leaves the
                // voice: with d = 0.5, v = 0.3 and factor 0.1 the output is 0.02 + 0.3 = 0.32.
                o[i] = (d[i] - v[i]) * factor + v[i];
            }
        }
    }
    else
    {
        source = data.getDryAudio();
    }
    auto& out = *source;

    // Emptied ahead of the returns below, because addRecoveredLowEnd takes any samples in it as a
    // low end to add.
    if (lowEndBuffer.getNumChannels() > 0 || lowEndBuffer.getNumSamples() > 0)
        lowEndBuffer.setSize (0, 0);

    const auto highsAmount = context.getFloat (bq_params::recoverHighsAmount);
    const auto lowsAmount = context.getFloat (bq_params::recoverLowend);
    auto highs = false;
    if (highsAmount > 0.0f)
        highs = context.isPopsRemovalAudible(); // makes the cancellation check first
    const auto lows = lowsAmount > 0.0f && context.isLowendAudible();
    if (! highs && ! lows)
        return;

    // The file's content is added to the source, not put in its place. When the name lacks the
    // prefix or the file cannot be read, the source stays as built above and no error is reported.
    const auto& bweFile = cache.bandwidthExtensionFile;
    context.checkForCancellation();
    juce::AudioBuffer<float> bwe;
    double bweRate = 0.0;
    // Only the channels the source has are used: the rest of the file (the worker's second
    // channel for a mono recording) is neither read nor filtered.
    if (! bweFile.getFileName().startsWith ("bwe302_diff_") || ! bweFile.existsAsFile()
        || ! qv_dsp::loadAudioFile (bweFile, bwe, bweRate, true, out.getNumChannels()))
        return;

    context.checkForCancellation();
    // The copy becomes the lower band while bwe stays whole, so the upper band is simply bwe -
    // low. This split needs the zero-phase filter: a delayed low band would not cancel in the
    // subtraction.
    auto low = bwe;
    applyZeroPhaseLowPass (low, data.sampleRate, 1000.0f);
    context.checkForCancellation();

    const auto c = juce::jmin (bwe.getNumChannels(), out.getNumChannels());
    const auto n = juce::jmin (bwe.getNumSamples(), out.getNumSamples());
    const auto strength = getStrengthCurve (context, n);

    // Amount and strength multiply: 0.5 with a strength of 1.5 scales the band by 0.75. An empty
    // strength curve stands for a factor of 1 throughout.
    if (lows && c > 0 && n > 0)
    {
        lowEndBuffer.setSize (c, n);
        for (int ch = 0; ch < c; ++ch)
        {
            lowEndBuffer.copyFrom (ch, 0, low, ch, 0, n);
            lowEndBuffer.applyGain (ch, 0, n, lowsAmount);
            if (! strength.empty())
                juce::FloatVectorOperations::multiply (lowEndBuffer.getWritePointer (ch), strength.data(), n);
        }
    }

    if (highs)
    {
        for (int ch = 0; ch < c; ++ch)
        {
            const auto* b = bwe.getReadPointer (ch);
            const auto* l = low.getReadPointer (ch);
            auto* o = out.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
            {
                auto high = b[i] - l[i];
                if (! strength.empty())
                    high *= strength[static_cast<size_t> (i)];
                o[i] += high * highsAmount;
            }
        }
    }
}

// Filters into a second buffer and measures what the filter took away, the difference between
// input and output. Below the threshold the input is kept, so audio without a bias passes through
// bit for bit.
void removeSubAudioBias (juce::AudioBuffer<float>& buffer, double sampleRate, const std::function<bool()>& shouldStop)
{
    const auto channels = buffer.getNumChannels();
    const auto n = buffer.getNumSamples();
    if (channels < 1 || n <= 1 || ! (sampleRate > 0.0))
        return;

    qv_util::PagedAudioBuffer filteredAudio (channels, n);
    auto& filtered = *filteredAudio;
    if (! qv_dsp::applyLinearPhaseHighPassInto (buffer, filtered, sampleRate, 20.0, 20.0, 60.0, shouldStop))
        return;

    // Summed in double: 32 s of stereo at 48 kHz adds about three million small squares, too many
    // for a float to gather accurately.
    double sum = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* a = buffer.getReadPointer (ch);
        const auto* b = filtered.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
        {
            const double d = static_cast<double> (a[i]) - b[i];
            sum += d * d;
        }
    }

    // One RMS over all channels together. A bias of -68 dB in just one of two channels therefore
    // reads as about -71 dB and is left in.
    const auto r = static_cast<float> (std::sqrt (sum / (static_cast<double> (n) * channels)));
    // Keeps zero away from the logarithm, and returns on NaN too.
    if (! (r > 0.0f))
        return;

    const auto d = juce::jmax (-100.0f, 20.0f * std::log10 (r));
    if (d < -70.0f)
        return;

    qv_util::logInfo ("AlgorithmicChunkProcessor: removed " + juce::String (d, 1) + " dB RMS of DC / sub-audio bias below 20 Hz");
    // Copied back, not moved: the filtered audio lives on its own page block.
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, filtered, ch, 0, n);
}

// Never resizes the target. Samples outside the common range keep what they held, which is why
// prepareProcessingBuffer clears the buffer first.
void copyBufferToProcessing (ChunkContext& context, const juce::AudioBuffer<float>& source)
{
    auto& buffer = context.data().buffer;
    const auto c = juce::jmin (buffer.getNumChannels(), source.getNumChannels());
    const auto n = juce::jmin (buffer.getNumSamples(), source.getNumSamples());
    if (c <= 0 || n <= 0)
    {
        context.reportError ("Analyser::copyBufferToProcessing() - No samples or channels to copy");
        return;
    }

    for (int ch = 0; ch < c; ++ch)
        buffer.copyFrom (ch, 0, source, ch, 0, n);
}

void addRecoveredLowEnd (ChunkContext& context, juce::AudioBuffer<float>& lowEndBuffer)
{
    if (lowEndBuffer.getNumSamples() == 0)
        return;

    auto& buffer = context.data().buffer;
    // Taken before the addition, since the level change is recorded from the audio before and
    // after it.
    const auto before = qv_util::PagedAudioBuffer::copyOf (buffer);
    const auto c = juce::jmin (lowEndBuffer.getNumChannels(), buffer.getNumChannels());
    const auto n = juce::jmin (lowEndBuffer.getNumSamples(), buffer.getNumSamples());
    for (int ch = 0; ch < c; ++ch)
        buffer.addFrom (ch, 0, lowEndBuffer, ch, 0, n);

    // Emptying makes a second call return at once instead of adding the low end twice.
    lowEndBuffer.setSize (0, 0);
    context.recordLevelChange (*before, buffer);
}

// Adds each edit to the base gain and limits the sum to -60..0 dB before interpolating: a gain of
// -12 with edits of -6 and 20 gives -18 and 0. For absent or all-zero edits the result is empty,
// and the caller uses its constant factor.
std::vector<float> getNoiseGainCurveDb (const ChunkContext& context, float g, int numSamples)
{
    const auto& edits = context.data().cache.noiseGainEditsDb;
    if (edits.isEmpty() || allZero (edits))
        return {};

    std::vector<float> v;
    v.reserve (static_cast<size_t> (edits.size()));
    for (auto e : edits)
        v.push_back (juce::jlimit (-60.0f, 0.0f, g + e));
    return ChunkContext::interpolateSliceCurve (v, numSamples, context.getSampleRate());
}

// Edits are percentages around a factor of 1: 50 gives 1.5, -30 gives 0.7, and anything from 100
// up gives 2.
std::vector<float> getStrengthCurve (const ChunkContext& context, int numSamples)
{
    const auto& edits = context.data().cache.strengthEdits;
    if (edits.isEmpty() || allZero (edits))
        return {};

    std::vector<float> v;
    v.reserve (static_cast<size_t> (edits.size()));
    for (auto e : edits)
        v.push_back (juce::jlimit (0.0f, 2.0f, e / 100.0f + 1.0f));
    return ChunkContext::interpolateSliceCurve (v, numSamples, context.getSampleRate());
}

// The backward pass undoes the phase shift of the forward one and applies the attenuation again,
// so the level at the cutoff is about -6 dB, not -3 dB. The cutoff must not exceed half the sample
// rate.
void applyZeroPhaseLowPass (juce::AudioBuffer<float>& buffer, double sampleRate, float cutoffHz)
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0 || ! (sampleRate > 0.0))
        return;

    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, cutoffHz);

    // Each channel forward, then backward, on a thread of its own: the channels share nothing.
    auto* const* channels = buffer.getArrayOfWritePointers();
    qv_util::parallelFor (buffer.getNumChannels(), buffer.getNumChannels(),
                          [&] (int ch)
                          {
                              // Wraps the channel's own memory without copying, so the passes and
                              // reversals work in place.
                              juce::AudioBuffer<float> channel (channels + ch, 1, buffer.getNumSamples());
                              const auto run = [&]
                              {
                                  // A whole channel at a time: the filter's block loop does each sample's
                                  // arithmetic as its processSample does, with the state held in registers.
                                  juce::dsp::AudioBlock<float> block (channel);
                                  // A new filter for each run, so the backward pass starts from a
                                  // zero state and not from the end of the forward pass.
                                  juce::dsp::IIR::Filter<float> filter (coefficients);
                                  filter.process (juce::dsp::ProcessContextReplacing<float> (block));
                                  flushTiny (channel);
                              };

                              run();
                              qv_dsp::reverseChannels (channel);
                              run();
                              // The second reversal restores the time order; without it the
                              // channel would come out backwards.
                              qv_dsp::reverseChannels (channel);
                          });
}
