/*
 * Turns audio into labelled stretches of "clean" and "mouth_noise", with a confidence per noise
 * segment. setup installs the back-end; runInference then copies and resamples the audio, has
 * computeGlobalFrameProbabilities run the back-end over overlapping windows and combine the
 * outputs per frame, and passes the result to buildResult. That step marks frames against the
 * config's threshold, smooths the marks and works on half-open frame ranges until it converts them
 * to seconds.
 */
#include "MouthNoiseProcessor.h"

#include "MouthNoiseBackendOnnx.h"
#include "../detection/Resample16k.h"
#include "../runtime/ModelExceptions.h"

#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

#include <cmath>
#include <stdexcept>

namespace qv_ml
{
namespace
{
    // Must match the length the back-end takes: MouthNoiseBackendOnnx refuses a window of another
    // size.
    constexpr int windowSamples = 16000;
    // This is 12.5 frames, so every second hop starts a window between two frames and its outputs
    // have to be rounded to the grid.
    constexpr int windowHop = 4000;
    constexpr int frameSamples = 320;
    constexpr int framesPerWindow = 49;
} // namespace

MouthNoiseProcessor::MouthNoiseProcessor() = default;
MouthNoiseProcessor::~MouthNoiseProcessor() = default;

std::unique_ptr<MouthNoiseBackend> MouthNoiseProcessor::createBackend()
{
    return std::make_unique<MouthNoiseBackendOnnx>();
}

void MouthNoiseProcessor::setBackendForTesting (std::unique_ptr<MouthNoiseBackend> newBackend)
{
    backend = std::move (newBackend);
}

void MouthNoiseProcessor::setup (const MouthNoiseConfig& newConfig)
{
    newConfig.validate();
    config = newConfig;

    try
    {
        backend = createBackend();
        backend->setup (config);
        qv_util::logInfo ("MouthNoiseProcessor: Using backend: " + backend->getBackendName());
    }
    catch (const QuorvaneModelLoadException&)
    {
        throw;
    }
    catch (const std::exception& e)
    {
        qv_util::logError ("MouthNoiseProcessor: Failed to initialize backend: " + juce::String (e.what()));
        throw QuorvaneModelLoadException (config.modelPath, e.what());
    }
}

void MouthNoiseProcessor::resampleTo16k (juce::AudioBuffer<float>& buffer, std::vector<float>& out, double sampleRate) const
{
    Resample16kForm form;
    form.targetRate = 16000.0;
    form.exactLength = false;
    form.checkChannelsFirst = true;
    resampleTo16kInPlace (buffer, out, sampleRate, form);
}

MouthNoiseResult MouthNoiseProcessor::runInference (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (backend == nullptr)
        throw std::runtime_error ("MouthNoiseProcessor: the mouth-noise model is not set up");

    // makeCopyOf: a juce copy of a buffer that refers to samples it does not own (a message's
    // buffer) shares them, and the resampling below works in place.
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (buffer);
    std::vector<float> audio;
    resampleTo16k (copy, audio, sampleRate);
    qv_util::logDebug ("MouthNoiseProcessor: Resampled to " + juce::String ((juce::uint64) audio.size()) + " samples at 16kHz");

    const auto probabilities = computeGlobalFrameProbabilities (audio);
    qv_util::logDebug ("MouthNoiseProcessor: Computed " + juce::String ((juce::uint64) probabilities.size()) + " global frame probabilities");
    return buildResult (probabilities);
}

std::vector<int> MouthNoiseProcessor::getWindowStarts (int numSamples)
{
    if (numSamples <= windowSamples)
        return { 0 };

    const int last = numSamples - windowSamples;
    std::vector<int> starts;

    for (int s = 0; s <= last; s += windowHop)
        starts.push_back (s);

    // Adds a window flush with the end when the hop does not land there: 18000 samples give last =
    // 2000 and starts 0 and 2000, while 24000 give 0, 4000 and 8000 with nothing added.
    if (starts.back() != last)
        starts.push_back (last);

    return starts;
}

float MouthNoiseProcessor::sigmoid (float x)
{
    return 1.0f / (1.0f + std::exp (-x));
}

std::vector<float> MouthNoiseProcessor::computeGlobalFrameProbabilities (const std::vector<float>& audio16k)
{
    const int L = (int) audio16k.size();
    const int N = (int) std::ceil (L / (double) frameSamples);
    std::vector<double> sums ((size_t) N, 0.0);
    std::vector<int> counts ((size_t) N, 0);
    const auto starts = getWindowStarts (L);

    qv_util::logDebug ("MouthNoiseProcessor: Processing " + juce::String ((int) starts.size()) + " windows over " + juce::String (L) + " samples");

    for (const int s : starts)
    {
        std::vector<float> window ((size_t) windowSamples, 0.0f);
        const int count = juce::jlimit (0, windowSamples, L - s);
        std::copy_n (audio16k.begin() + s, count, window.begin());

        // An empty result adds nothing to sums or counts, so a failed window leaves its frames to
        // the windows that overlap it.
        const auto values = backend != nullptr ? backend->runInference (window) : std::vector<float>();

        for (int j = 0; j < (int) values.size() && j < framesPerWindow; ++j)
        {
            // Shifts window outputs to the global frame grid: s = 4000 is 12.5 frames, so output 0
            // goes to frame 13 and output 1 to frame 14.
            const auto f = (int) std::round (s / (double) frameSamples + j);

            // Drops outputs that lie in the zero padding after the end of short audio.
            if (f >= 0 && f < N)
            {
                sums[(size_t) f] += values[(size_t) j];
                ++counts[(size_t) f];
            }
        }
    }

    std::vector<float> probabilities ((size_t) N, 0.0f);

    // The sigmoid is applied to the mean logit: logits 0 and 2 give sigmoid (1) = 0.73, not the
    // 0.69 of averaged probabilities. Frames without any output keep 0; 16000 samples make 50
    // frames but one window of at most 49 used outputs, so the last frame stays 0.
    for (int i = 0; i < N; ++i)
        if (counts[(size_t) i] > 0)
            probabilities[(size_t) i] = sigmoid ((float) (sums[(size_t) i] / counts[(size_t) i]));

    return probabilities;
}

std::vector<float> MouthNoiseProcessor::gaussianSmooth (const std::vector<float>& signal, float sigma, int radius)
{
    std::vector<float> weights ((size_t) (2 * radius + 1));
    float total = 0.0f;

    for (int i = -radius; i <= radius; ++i)
    {
        weights[(size_t) (i + radius)] = std::exp (-0.5f * (float) (i * i) / (sigma * sigma));
        total += weights[(size_t) (i + radius)];
    }

    // Scaled to a sum of 1, so a constant signal keeps its level except near the ends, where
    // neighbours outside the signal count as zero.
    for (auto& w : weights)
        w /= total;

    const int n = (int) signal.size();
    std::vector<float> out ((size_t) n, 0.0f);

    for (int j = 0; j < n; ++j)
    {
        float sum = 0.0f;

        for (int i = -radius; i <= radius; ++i)
            if (j + i >= 0 && j + i < n)
                sum += weights[(size_t) (i + radius)] * signal[(size_t) (j + i)];

        out[(size_t) j] = sum;
    }

    return out;
}

MouthNoiseProcessor::Segments MouthNoiseProcessor::buildSegments (const std::vector<float>& smoothed, float threshold)
{
    Segments segments;
    int open = -1;

    for (int i = 0; i < (int) smoothed.size(); ++i)
    {
        const bool above = smoothed[(size_t) i] >= threshold; // a NaN is below

        if (above && open < 0)
            open = i;
        else if (! above && open >= 0)
        {
            segments.push_back ({ open, i });
            open = -1;
        }
    }

    if (open >= 0)
        segments.push_back ({ open, (int32_t) smoothed.size() });

    return segments;
}

void MouthNoiseProcessor::mergeCloseSegments (Segments& segments, float maxGapSeconds, float frameDurationSeconds)
{
    if (segments.size() < 2)
        return;

    const float limit = maxGapSeconds / frameDurationSeconds;
    Segments merged { segments.front() };

    for (size_t k = 1; k < segments.size(); ++k)
    {
        // Measured from the merged segment's end, so a chain of close segments becomes one. Needs
        // segments in ascending order, as buildSegments gives them.
        const int gap = segments[k].first - merged.back().second;

        if (limit > (float) gap)
            merged.back().second = segments[k].second;
        else
            merged.push_back (segments[k]);
    }

    segments = std::move (merged);
}

void MouthNoiseProcessor::removeShortSegments (Segments& segments, float minDurationSeconds, float frameDurationSeconds)
{
    const float limit = minDurationSeconds / frameDurationSeconds;
    std::erase_if (segments, [limit] (const Segment& s) { return (float) (s.second - s.first) < limit; });
}

MouthNoiseResult MouthNoiseProcessor::buildResult (const std::vector<float>& p) const
{
    MouthNoiseResult result;
    result.labelLane = qv_sedtools::LabelLane::create ("mouth_noise_detection");
    const int n = (int) p.size();

    if (n == 0)
        return result;

    std::vector<float> marks ((size_t) n);
    for (int i = 0; i < n; ++i)
        marks[(size_t) i] = p[(size_t) i] >= config.threshold ? 1.0f : 0.0f;

    // An isolated mark smooths to 0.22 at its own frame and to 0.19, 0.13 and 0.07 at one, two and
    // three frames away, so the 0.1 threshold widens it to five frames. Marks six frames apart
    // join, as the frame midway gets 0.14.
    auto segments = buildSegments (gaussianSmooth (marks, 2.0f, 3), 0.1f);
    // The limit is 0.0102 / 0.02 = 0.51 frames, so a gap of one whole frame stays.
    mergeCloseSegments (segments, 0.0102f, 0.02f);
    // The limit is 1.5 frames, so a segment needs at least two to stay.
    removeShortSegments (segments, 0.03f, 0.02f);

    const double d = (double) 0.02f;
    double previousEnd = 0.0;

    for (const auto& [a, b] : segments)
    {
        const double start = a * d, end = b * d;

        // Skipped when noise starts at time 0. Segment [10, 15) in 20 frames gives clean at 0 s,
        // mouth_noise at about 0.2 s and clean at about 0.3 s.
        if (previousEnd < start)
            result.labelLane->addLabel (qv_sedtools::Label ("clean", previousEnd));

        result.labelLane->addLabel (qv_sedtools::Label ("mouth_noise", start));

        float confidence = 0.0f;
        // Takes the peak of the frame probabilities themselves, not of the smoothed marks that
        // shaped the segment.
        for (int i = a; i < b && i < n; ++i)
            confidence = juce::jmax (confidence, p[(size_t) i]);

        result.confidences.push_back (confidence);
        previousEnd = end;
    }

    if (previousEnd < n * d)
        result.labelLane->addLabel (qv_sedtools::Label ("clean", previousEnd));

    return result;
}
} // namespace qv_ml
