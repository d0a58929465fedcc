/*
 * Turns audio into one frequency per 160 samples at 16 kHz. The process method mixes to mono and
 * resamples, then hands over to processAt16k, which cuts overlapping frames, normalises them, has
 * the backend score them and picks the strongest bin of each. The backend must be loaded through
 * prepare first, or installed through setBackendForTesting. The resampler is a member that process
 * reconfigures on each conversion, whereas the framing, normalising and decoding steps are static
 * and keep no state.
 */
#include "CrepeProcessor.h"

#include "CrepeBackendOnnx.h"
#include "../runtime/ModelExceptions.h"

#include <qv_dsp/qv_dsp.h>
#include <qv_util/misc/ParallelFor.h>
#include <qv_util/qv_util.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qv_ml
{
namespace
{
    constexpr float bin0Hz = 16.351599f;
    // Half a frame, which puts sample i * hop in the middle of frame i, and so value k at k * 0.01
    // s.
    constexpr int padding = 512;
}

CrepeProcessor::CrepeProcessor() : resampler (std::make_unique<qv_dsp::ResamplerWrapper>())
{
    createBackend();
}

// Defined here because the header only forward-declares the backend and resampler types, and
// unique_ptr needs them complete to delete them.
CrepeProcessor::~CrepeProcessor() = default;

void CrepeProcessor::createBackend()
{
    backend = std::make_unique<CrepeBackendOnnx>();
    qv_util::logInfo ("CrepeProcessor: Using ONNX Runtime backend");
}

void CrepeProcessor::setBackendForTesting (std::unique_ptr<CrepeBackend> newBackend)
{
    backend = std::move (newBackend);
    // An installed backend counts as prepared without its setup having run; installing null clears
    // the flag.
    prepared = backend != nullptr;
}

void CrepeProcessor::prepare (const juce::String& modelPath)
{
    // Cleared first, so that every early return or throw below leaves the processor unprepared.
    prepared = false;

    if (backend == nullptr)
    {
        qv_util::logError ("CrepeProcessor: Backend not instantiated");
        return;
    }

    try
    {
        backend->setup (modelPath);
        qv_util::logDebug ("CrepeProcessor: Prepared with " + backend->getBackendName());
    }
    catch (const std::exception& e)
    {
        // Rethrown as the load exception so that the model path travels with the message.
        throw QuorvaneModelLoadException (modelPath, e.what());
    }

    // A model that did not load is a load failure now, not a puzzling "no probabilities"
    // at every later request.
    if (const auto failure = backend->getLoadFailure(); failure.isNotEmpty())
        throw QuorvaneModelLoadException (modelPath, failure.toStdString());

    prepared = true;
}

juce::AudioBuffer<float> CrepeProcessor::mixToMono (const juce::dsp::AudioBlock<const float>& block)
{
    const int n = (int) block.getNumSamples();
    const int channels = (int) block.getNumChannels();
    juce::AudioBuffer<float> mono (1, n);
    // A new AudioBuffer holds undefined samples, and addFrom below adds to what is there. It also
    // makes a block without channels come out as silence.
    mono.clear();

    if (channels == 1)
    {
        mono.copyFrom (0, 0, block.getChannelPointer (0), n);
    }
    else if (channels > 1)
    {
        for (int c = 0; c < channels; ++c)
            mono.addFrom (0, 0, block.getChannelPointer ((size_t) c), n);

        // The average rather than the sum, so the mix cannot exceed the loudest channel's peak.
        mono.applyGain (1.0f / (float) channels);
    }

    return mono;
}

void CrepeProcessor::resampleTo16kIfNeeded (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (sampleRate == 16000.0 || buffer.getNumSamples() == 0)
        return;

    // Written as a negated comparison so that NaN is caught along with zero and negative rates.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        qv_util::logError ("CrepeProcessor: invalid sample rate " + juce::String (sampleRate), true);

    // The whole buffer at 16 kHz: without a length the resampler keeps back the last few
    // milliseconds, which for a clip of a few tens of milliseconds is all of it.
    resampler->targetOutputLength = juce::jmax (1, (int) ((double) buffer.getNumSamples() * 16000.0 / sampleRate));
    resampler->prepare (sampleRate, 16000.0, buffer.getNumSamples(), 1);
    resampler->process (buffer);
}

// Reflects the signal at both ends and cuts a frame every hopSize samples. One second, 16000
// samples, becomes 512 + 16000 + 512 = 17024 padded samples and 101 frames, the last starting at
// 16000.
std::vector<std::vector<float>> CrepeProcessor::makeFrames (const std::vector<float>& samples, int hopSize)
{
    const int n = (int) samples.size();

    if (n == 0 || hopSize <= 0)
        return {};

    std::vector<float> padded;
    padded.reserve ((size_t) (padding + n + std::min (padding, n - 1)));

    // Mirrors around the first sample without repeating it, from samples[512] down to samples[1].
    // Where the clip is too short for that, its last sample stands in.
    for (int j = padding; j >= 1; --j)
        padded.push_back (samples[(size_t) std::min (j, n - 1)]);

    padded.insert (padded.end(), samples.begin(), samples.end());

    // Mirrors up to 512 samples before the last one. A shorter clip yields only n - 1 here, so the
    // padded signal can be too short for some frames.
    for (int k = n - 2; k >= std::max (n - 513, 0); --k)
        padded.push_back (samples[(size_t) k]);

    std::vector<std::vector<float>> frames;

    for (int i = 0; i <= n / hopSize; ++i)
    {
        const auto start = (size_t) i * (size_t) hopSize;

        // At a hop of 160 this matters only for short clips: 256 samples pad to 512 + 256 + 255 =
        // 1023 and give no frame, while 257 pad to 1025 and give one.
        if (start + frameSize > padded.size())
            continue;

        frames.emplace_back (padded.begin() + (ptrdiff_t) start, padded.begin() + (ptrdiff_t) (start + frameSize));
    }

    return frames;
}

// Shifts the frame to zero mean and scales it to unit deviation, in place: {1, 3} has mean 2 and
// deviation 1, and becomes {-1, 1}.
void CrepeProcessor::normaliseFrame (std::vector<float>& frame)
{
    if (frame.empty())
        return;

    const auto L = (float) frame.size();
    float sum = 0.0f;

    for (auto v : frame)
        sum += v;

    const float mean = sum / L;
    float squares = 0.0f;

    for (auto& v : frame)
    {
        v -= mean;
        squares += v * v;
    }

    // The floor keeps a constant frame, such as silence, from dividing by zero; its samples stay
    // at 0.
    const float sd = std::max (std::sqrt (squares / L), 1e-10f);

    for (auto& v : frame)
        v /= sd;
}

void CrepeProcessor::normaliseFrames (std::vector<std::vector<float>>& frames)
{
    // Frames are independent, each normalised on its own as before: runs of them on the
    // shared workers.
    constexpr int framesPerTask = 128;
    const int count = (int) frames.size();
    // Rounds up: 300 frames make 3 tasks, the last one holding 44.
    const int tasks = (count + framesPerTask - 1) / framesPerTask;
    qv_util::parallelFor (tasks, tasks,
                          [&frames, count] (int task)
                          {
                              for (int f = task * framesPerTask; f < std::min (count, (task + 1) * framesPerTask); ++f)
                                  normaliseFrame (frames[(size_t) f]);
                          });
}

int CrepeProcessor::frequencyToBin (float frequency)
{
    // Also catches NaN, which could not be converted to an int below.
    if (! (frequency > 0.0f))
        return 0;

    // Bins are 20 cents apart, 60 to the octave: 440 Hz lies 4.75 octaves above bin0Hz, which
    // gives bin 285. Clamping comes before the cast so that the value fits an int.
    const float b = std::round (std::log2 (frequency / bin0Hz) * 12.0f * 100.0f / 20.0f);
    return (int) std::clamp (b, 0.0f, (float) (bins - 1));
}

float CrepeProcessor::binToFrequency (int bin)
{
    return std::pow (2.0f, ((float) bin * 20.0f / 100.0f) / 12.0f) * bin0Hz;
}

juce::Array<float> CrepeProcessor::decodePitch (const std::vector<float>& activations, int frameCount)
{
    juce::Array<float> values;

    if (activations.empty() || frameCount <= 0)
        return values;

    const int lo = frequencyToBin (50.0f);
    // This clamps to bin 359, and the search excludes it. The bins searched are therefore 97 to
    // 358, about 50.1 to 1022 Hz.
    const int hi = frequencyToBin (2006.0f);
    // Only complete rows are decoded, so a short activation vector gives fewer values rather than
    // a read past its end.
    const int frames = std::min (frameCount, (int) (activations.size() / bins));
    values.ensureStorageAllocated (frames);

    for (int k = 0; k < frames; ++k)
    {
        int best = lo;
        float maximum = -std::numeric_limits<float>::infinity();

        for (int m = lo; m < hi && m < bins; ++m)
        {
            const float a = activations[(size_t) k * bins + (size_t) m];

            // Strictly greater, so the lowest bin wins a tie; NaN never wins, and a row of nothing
            // else yields lo.
            if (a > maximum)
            {
                maximum = a;
                best = m;
            }
        }

        values.add (binToFrequency (best));
    }

    return values;
}

juce::Array<float> CrepeProcessor::process (const juce::dsp::AudioBlock<const float>& block, double sampleRate)
{
    if (backend == nullptr)
        qv_util::logError ("CrepeProcessor: Backend not instantiated", true);

    auto buffer = mixToMono (block);
    resampleTo16kIfNeeded (buffer, sampleRate);
    return processAt16k (std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples()));
}

juce::Array<float> CrepeProcessor::processAt16k (const std::vector<float>& samples)
{
    // The call to runInference below relies on a backend being there, so this must not fall
    // through.
    if (backend == nullptr)
        qv_util::logError ("CrepeProcessor: Backend not instantiated", true);

    auto frames = makeFrames (samples, hop);

    if (frames.empty())
        qv_util::logError ("CrepeProcessor: No frames generated from audio", true);

    // Done after cutting, because overlapping frames share samples but each has its own mean and
    // deviation.
    normaliseFrames (frames);
    qv_util::logDebug ("CrepeProcessor: Created " + juce::String ((int) frames.size()) + " frames from " + juce::String ((int) samples.size())
                       + " samples");

    const auto activations = backend->runInference (frames);

    // The ONNX backend reports its errors as an empty vector. There is at least one frame by now,
    // so empty cannot be a valid answer.
    if (activations.empty())
        qv_util::logError ("CrepeProcessor: Backend returned no probabilities", true);

    auto values = decodePitch (activations, (int) frames.size());
    qv_util::logInfo ("CrepeProcessor: Extracted " + juce::String (values.size()) + " pitch values");

    if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
        for (int k = 0; k < values.size(); k += 250)
            qv_util::logDebug ("CrepeProcessor: Frame " + juce::String (k) + " - Pitch: " + juce::String (values[k], 2) + " Hz");

    return values;
}
} // namespace qv_ml
