/*
 * Separates a whole buffer in place, whatever its length or sample rate. process resamples to the
 * model's rate, brings the level to a target, has runSegments cut, infer and cross-fade
 * overlapping segments, then undoes the gain and resamples back to the original length. A back-end
 * and the sizes derived from the configuration must be in place first, which setup sees to. Each
 * call borrows its working buffers from a small locked pool, so that later calls can reuse the
 * memory.
 */
#include "DemucsProcessor.h"

#include "DemucsBackendOnnx.h"
#include "EqualChannels.h"
#include "ResampleInPlace.h"
#include "../runtime/ModelExceptions.h"
#include <qv_util/misc/ParallelFor.h>

#include <qv_dsp/qv_dsp.h>
#include <qv_util/qv_util.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qv_ml
{
namespace
{
    /** Applies a filter that treats every channel alike and on its own, one channel per thread.
        A channel bit for bit equal to an earlier one is given that one's result instead. */
    template <typename Filter>
    void filterChannels (juce::AudioBuffer<float>& buffer, Filter&& filter)
    {
        const int channels = buffer.getNumChannels();
        const int n = buffer.getNumSamples();

        // There is nothing to share out with one channel or no samples. A cleared buffer is passed
        // on whole, because asking for its write pointers would drop JUCE's cleared flag.
        if (channels < 2 || n == 0 || buffer.hasBeenCleared())
        {
            filter (buffer);
            return;
        }

        auto* const* data = buffer.getArrayOfWritePointers();
        // Holds for each channel the index of the first one equal to it, or its own: channels A B
        // A B give 0 1 0 1, so only 0 and 1 are filtered.
        const auto sameAs = firstEqualChannels (buffer);
        std::vector<int> distinct;

        for (int c = 0; c < channels; ++c)
            if (sameAs[(size_t) c] == c)
                distinct.push_back (c);

        qv_util::parallelFor ((int) distinct.size(), (int) distinct.size(),
                     [&] (int k)
                     {
                         // This buffer refers to the caller's samples instead of copying them, so
                         // the filter's result lands directly in place.
                         juce::AudioBuffer<float> channel (data + distinct[(size_t) k], 1, n);
                         filter (channel);
                     });

        // Copied only after all filtering is done; before that the source channels could still
        // hold unfiltered samples.
        for (int c = 0; c < channels; ++c)
            if (sameAs[(size_t) c] != c)
                std::copy_n (data[sameAs[(size_t) c]], n, data[c]);
    }

    // An RMS of 0.1 gives -20 dB. Silence, NaN and anything below 0.00001 give -100 dB.
    float levelDbOf (float rms)
    {
        return rms > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (rms)) : -100.0f;
    }
} // namespace

DemucsProcessor::DemucsProcessor() { deriveSizes(); }
DemucsProcessor::~DemucsProcessor() = default;

// Has to follow each change of config, or segments would be cut with old sizes. The defaults give
// 264600 samples per segment, 22050 of overlap and 529200 values for two channels.
void DemucsProcessor::deriveSizes()
{
    segmentSamples = config.sampleRate * config.segmentSeconds;
    overlapSamples = (int) ((float) config.sampleRate * config.overlapSeconds);
    segmentValueCount = segmentSamples * config.numChannels;
}

// Segments start every segment - overlap samples, so overlap must be the smaller. With 264600 and
// 22050 the step is 242550, and 500000 samples give 477950 / 242550 + 1 = 2. Exactly 264600
// samples also give 2, the second holding just the overlap.
int DemucsProcessor::segmentCount (int n, int segment, int overlap)
{
    return n <= overlap ? 1 : (n - overlap) / (segment - overlap) + 1;
}

void DemucsProcessor::setup (const DemucsConfig& newConfig)
{
    newConfig.validate();
    qv_util::logInfo ("Setting up Demucs model");
    const auto start = std::chrono::steady_clock::now();

    config = newConfig;
    deriveSizes();

    // The segment step and the fade ramps divide by these.
    if (overlapSamples < 1 || overlapSamples >= segmentSamples)
        qv_util::logError ("DemucsConfig: the overlap must be at least one sample and shorter than a segment", true);

    createBackend();

    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    qv_util::logDebug ("Demucs model setup completed in " + juce::String ((juce::int64) ms) + " ms");
}

void DemucsProcessor::createBackend()
{
    // The old back-end is destroyed first, so that two models are not in memory together.
    backend.reset();
    backend = std::make_unique<DemucsBackendOnnx>();

    try
    {
        backend->setup (config);
        qv_util::logInfo ("DemucsProcessor: Using " + backend->getBackendName() + " backend");
    }
    catch (const std::exception& e)
    {
        throw QuorvaneModelLoadException (config.modelPath, e.what());
    }
}

// Takes the back-end as it is: neither the configuration is validated nor the back-end's setup
// called, so the caller must pass a pair that fits together.
void DemucsProcessor::setBackendForTesting (std::unique_ptr<DemucsBackend> newBackend, const DemucsConfig& newConfig)
{
    config = newConfig;
    deriveSizes();
    backend = std::move (newBackend);
}

// The mean of the channels' RMS values, not the RMS over all samples: channels at 0.2 and 0 give
// 0.1. Empty or cleared channels count as 0, which also avoids a division by n = 0.
float DemucsProcessor::getMeanRmsLevel (const juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();

    if (channels == 0)
        return 0.0f;

    double sum = 0.0;

    for (int c = 0; c < channels; ++c)
    {
        if (n == 0 || buffer.hasBeenCleared())
            continue;

        const auto* data = buffer.getReadPointer (c);
        double squares = 0.0;

        for (int i = 0; i < n; ++i)
            squares += (double) data[i] * data[i];

        sum += std::sqrt (squares / n);
    }

    return (float) (sum / channels);
}

void DemucsProcessor::process (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (backend == nullptr)
        qv_util::logError ("DemucsProcessor: the separation model is not set up", true);

    if (buffer.getNumChannels() < 1)
        qv_util::logError ("DemucsProcessor: the buffer has no channels", true);

    // The first test refuses zero, negative rates and NaN, the second infinity.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        qv_util::logError ("DemucsProcessor: invalid sample rate " + juce::String (sampleRate), true);

    // Noted before the buffer is overwritten, and handed to the last resampling as the length to
    // produce.
    const int originalLength = buffer.getNumSamples();

    // Returns the buffers also when a step below throws, so that their memory stays available to
    // later calls.
    struct Lease
    {
        DemucsProcessor& owner;
        std::unique_ptr<Buffers> buffers;
        ~Lease() { owner.returnBuffers (std::move (buffers)); }
    } lease { *this, takeBuffers() };

    auto& work = lease.buffers->work;

    resampleInto (buffer, work, sampleRate, config.sampleRate, std::nullopt);
    // Very low frequencies are taken out before the level is measured, so that they cannot hold
    // the gain down.
    filterChannels (work, [&] (juce::AudioBuffer<float>& b) { qv_dsp::applyLinearPhaseHighPass (b, config.sampleRate, 20.0, 20.0, 60.0); });

    const float rms = getMeanRmsLevel (work);
    const float levelDb = levelDbOf (rms);
    // An RMS of 0.01 is -40 dB; with a target of -25 dB the difference is 15 dB and the gain about
    // 5.62, undone after the separation by a factor of about 0.178.
    const float diff = config.targetLoudnessDb - levelDb;
    // Straight from the dB difference, without a -100 dB floor: a very loud input gets a small
    // gain, never 0 and then an infinite inverse. A level that is not finite keeps unity.
    double gain = std::pow (10.0, (double) diff / 20.0);

    if (! std::isfinite (rms) || ! std::isfinite (gain) || gain <= 0.0 || ! std::isfinite (1.0 / gain))
        gain = 1.0;

    const float gainDb = juce::jmax (-100.0f, (float) (20.0 * std::log10 (gain)));
    qv_util::logDebug ("Demucs input loudness (RMS): " + juce::String (levelDb, 1) + " dB -> applying gain: " + juce::String (gainDb, 1) + " dB");

    work.applyGain ((float) gain);
    auto& separated = lease.buffers->separated;
    runSegments (work, separated, lease.buffers->segments);
    separated.applyGain ((float) (1.0 / gain));

    resampleInto (separated, buffer, config.sampleRate, sampleRate, originalLength);

    filterChannels (buffer, [&] (juce::AudioBuffer<float>& b) { qv_dsp::applyLinearPhaseLowPass (b, sampleRate, 19000.0, 257, 80.0); });
    qv_util::logDebug ("DemucsProcessor: applied 19000 Hz brickwall LPF");

    // The same settings as on the way in, but on the result and at the buffer's own rate.
    if (config.highPassOutput)
        filterChannels (buffer, [&] (juce::AudioBuffer<float>& b) { qv_dsp::applyLinearPhaseHighPass (b, sampleRate, 20.0, 20.0, 60.0); });

    // Measuring reads the whole buffer, so it is done only if the line will be logged.
    if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
        qv_util::logDebug ("Demucs output loudness (RMS): " + juce::String (levelDbOf (getMeanRmsLevel (buffer)), 1) + " dB");
}

void DemucsProcessor::releaseWorkingMemory()
{
    {
        // Outlives the lock declared after it, so the memory is freed once other threads can use
        // the pool again. Buffers on loan are not affected.
        std::vector<std::unique_ptr<Buffers>> released;
        const std::lock_guard<std::mutex> lock (buffersLock);
        released.swap (spareBuffers);
    }

    if (backend != nullptr)
        backend->releaseWorkingMemory();
}

std::unique_ptr<DemucsProcessor::Buffers> DemucsProcessor::takeBuffers()
{
    {
        const std::lock_guard<std::mutex> lock (buffersLock);

        if (! spareBuffers.empty())
        {
            auto spare = std::move (spareBuffers.back());
            spareBuffers.pop_back();
            return spare;
        }
    }

    // Unlike the back-end's workspaces there is no limit to wait for: without a spare, a new set
    // is made outside the lock.
    return std::make_unique<Buffers>();
}

void DemucsProcessor::returnBuffers (std::unique_ptr<Buffers> buffers)
{
    const std::lock_guard<std::mutex> lock (buffersLock);

    // Sets beyond the limit are not kept and are freed with the parameter.
    if (buffers != nullptr && spareBuffers.size() < buffersKeptAtMost)
        spareBuffers.push_back (std::move (buffers));
}

// Cuts the input into segments of S samples starting every H, and adds up the faded results at the
// same positions. The input must already be at the model's rate and level.
void DemucsProcessor::runSegments (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                   std::vector<std::vector<float>>& segments)
{
    qv_util::logInfo ("Starting Demucs model inference");

    const int N = input.getNumSamples();
    const int S = segmentSamples;
    const int O = overlapSamples;
    const int H = S - O;
    // Results are mixed into the first two channels only; further ones stay silent.
    const int outChannels = juce::jmax (2, config.numSources * config.numChannels);

    // The last argument lets JUCE reuse a large enough allocation, so old samples may remain.
    // Results are added to the output, which is why it must be cleared next.
    output.setSize (outChannels, N, false, false, true);
    output.clear();

    // A mono input feeds both channels of the model; channels after the second are not read.
    const float* stage[2] = { input.getReadPointer (0), input.getReadPointer (input.getNumChannels() > 1 ? 1 : 0) };
    // Even an empty input gives one segment, all zeros, whose result adds nothing because its
    // valid length is 0.
    const int n = segmentCount (N, S, O);

    std::vector<float> fadeIn ((size_t) O), fadeOut ((size_t) O);

    // The ramps add up to 1 at each index, e.g. 0.5 and 0.5 at i = 11025 of 22050, so the level
    // stays even across a joint.
    for (int i = 0; i < O; ++i)
    {
        fadeIn[(size_t) i] = (float) i / (float) O;
        fadeOut[(size_t) i] = 1.0f - (float) i / (float) O;
    }

    qv_util::logInfo ("Processing " + juce::String (n) + " segments with " + juce::String (config.overlapSeconds, 2) + "s overlap");

    // Limits how many segments and results are held at once; 20 segments run as 8, 8 and 4.
    constexpr int batchSize = 8;
    std::vector<double> times;
    times.reserve ((size_t) n);

    for (int b = 0; b < n; b += batchSize)
    {
        const int m = juce::jmin (batchSize, n - b);
        segments.resize ((size_t) m);

        for (int k = 0; k < m; ++k)
        {
            auto& values = segments[(size_t) k];
            // Zeroed first, because the vectors are reused and the last segment is often shorter.
            // With 500000 samples, segment 1 starts at 242550 and has 257450 valid samples, so
            // 7150 zeros follow in each channel.
            values.assign ((size_t) segmentValueCount, 0.0f);
            const int start = (b + k) * H;
            const int valid = juce::jlimit (0, S, N - start);

            for (int c = 0; c < 2; ++c)
                std::copy (stage[c] + start, stage[c] + start + valid, values.begin() + (ptrdiff_t) c * S);
        }

        qv_util::logDebug ("Processing segments " + juce::String (b + 1) + "-" + juce::String (b + m) + "/" + juce::String (n));

        const auto t0 = juce::Time::getHighResolutionTicks();
        const auto results = backend->runBatch (segments);
        const double ms = std::floor (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0) * 1000.0);

        // The segments of a batch are timed together and each gets an equal share, so the minimum
        // and maximum below compare batch averages.
        for (int k = 0; k < m; ++k)
            times.push_back (ms / m);

        for (int k = 0; k < m; ++k)
        {
            const int s = b + k;
            const auto* result = (size_t) k < results.size() ? &results[(size_t) k] : nullptr;

            // The lines below dereference result, so they rely on this call not returning.
            if (result == nullptr || result->empty())
                qv_util::logError ("DemucsProcessor: Inference failed for segment " + juce::String (s), true);

            if (result->size() < (size_t) 2 * (size_t) S)
                qv_util::logError ("DemucsProcessor: segment " + juce::String (s) + " result too short", true);

            // The same position and length as when the segment was cut. Going on to S would write
            // past the end of the output in a short last segment.
            const int start = s * H;
            const int valid = juce::jlimit (0, S, N - start);
            // The outer ends have no neighbour to blend with, and a fade there would only make
            // them quieter. A single segment is both first and last.
            const bool first = s == 0, last = s == n - 1;

            for (int c = 0; c < 2; ++c)
            {
                auto* out = output.getWritePointer (c) + start;
                const auto* in = result->data() + (size_t) c * (size_t) S;

                for (int i = 0; i < valid; ++i)
                {
                    // Sample S - O of one segment and sample 0 of the next fall on the same output
                    // sample, with gains of 1 and 0; from there the weight moves over to the later
                    // segment.
                    const float fadeInGain = (i < O && ! first) ? fadeIn[(size_t) i] : 1.0f;
                    const float fadeOutGain = (i >= S - O && ! last) ? fadeOut[(size_t) (i - (S - O))] : 1.0f;
                    out[i] += fadeInGain * in[i] * fadeOutGain;
                }
            }
        }
    }

    if (! times.empty())
    {
        double lo = times[0], hi = times[0], total = 0.0;

        for (auto t : times)
        {
            lo = std::min (lo, t);
            hi = std::max (hi, t);
            total += t;
        }

        qv_util::logDebug ("Demucs inference completed - " + juce::String (n) + " segments processed using " + backend->getBackendName());
        qv_util::logInfo ("Inference timing - Min: " + juce::String (lo, 1) + "ms" + ", Max: " + juce::String (hi, 1) + "ms"
                          + ", Avg: " + juce::String (total / (double) times.size(), 1) + "ms" + ", Total: " + juce::String (total, 1) + "ms");
        qv_util::logDebug ("Model path: " + config.modelPath);
        qv_util::logInfo ("current memory usage: " + juce::String (qv_util::getProcessMemoryUsageMB()));
    }
}
} // namespace qv_ml
