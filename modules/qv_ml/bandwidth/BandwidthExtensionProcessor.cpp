/*
 * Rebuilds missing lows and highs of a recording with a chain of neural models working on a mono
 * mix at 44.1 kHz. setup loads the models and fixes the window and chunk sizes that the later
 * stages rely on, so it must come before process. process mixes down, runs the chain, and adds
 * only the difference between the chain's output and its input to the channels. Inside the chain,
 * the lows and the codec's highs are made side by side from the same input. The second highs model
 * then waits for both, because it reads the finished lows and the cut-off.
 */
#include "BandwidthExtensionProcessor.h"

#include "BandwidthSignal.h"
#include "GenericModel.h"
#include "../runtime/ModelExceptions.h"
#include <qv_util/misc/ParallelFor.h>
#include "../separation/ResampleInPlace.h"

#include <qv_dsp/qv_dsp.h>
#include <qv_util/qv_util.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace qv_ml
{
namespace
{
    // One latent frame stands for 512 samples and holds 1024 values. Each conversion between
    // samples and frames below rests on this pair.
    constexpr int frameSamples = 512;
    constexpr int latentChannels = 1024;
    constexpr double rate = 44100.0;

    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count() / 1000000.0;
    }

    void logStage (const juce::String& stage, Clock::time_point start)
    {
        qv_util::logInfo ("BandwidthExtensionProcessor: " + stage + " took " + juce::String (millisecondsSince (start)) + " ms");
    }

    // The sum is kept in double so that long signals don't lose small samples. An empty vector
    // gives 0, not a division by zero.
    double rms (const std::vector<float>& v)
    {
        double sum = 0.0;

        for (auto x : v)
            sum += (double) x * x;

        return std::sqrt (sum / (double) std::max ((size_t) 1, v.size()));
    }

    bool allFinite (const std::vector<float>& v)
    {
        for (auto x : v)
            if (! std::isfinite (x))
                return false;

        return true;
    }

    /** Both signals band-limited to 300-3400 Hz must be alike in level and correlated. */
    bool codecMatchesInput (const std::vector<float>& input, const std::vector<float>& output)
    {
        const auto band = [] (double f) { return f >= 300.0 && f < 3400.0 ? 1.0f : 0.0f; };
        const int size = bwe::nextFftSize ((int) std::max ((size_t) 1, input.size()));
        // Output beyond the input's length is dropped, so both signals fit the one transform size
        // chosen from the input.
        const std::vector<float> out (output.begin(), output.begin() + (ptrdiff_t) std::min (output.size(), input.size()));
        std::vector<float> fi, fo;
        qv_util::parallelFor (2, 2, [&] (int which) { (which == 0 ? fi : fo) = bwe::applySpectralGain (which == 0 ? input : out, size, band); });
        const double a = rms (fi), b = rms (fo);

        // In a nearly silent band the correlation would be decided by noise, so here the output
        // only has to stay quiet as well.
        if (a < 0.001)
            return b < 0.03;

        double dot = 0.0;

        for (size_t i = 0; i < std::min (fi.size(), fo.size()); ++i)
            dot += (double) fi[i] * fo[i];

        // The output may be up to four times the input's level, about 12 dB, and the normalised
        // correlation must exceed 0.1. The tiny constant keeps the division defined when the
        // output band is silent: the quotient is then 0 and the check fails.
        return b < 4.0 * a && dot / ((double) fi.size() * a * b + 1e-30) > 0.1;
    }

    int roundHalfAway (double v) { return (int) std::lround (v); }

    /** Logs "<name> completed in <ms>ms" when the scope ends, also by an exception. */
    struct SetupTimer
    {
        const char* name;
        Clock::time_point start = Clock::now();

        ~SetupTimer()
        {
            const auto ms = std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count() / 1000000;
            qv_util::logInfo (juce::String (name) + " completed in " + juce::String ((juce::int64) ms) + "ms");
        }
    };

    // For outputs that are indexed by row and frame or passed on as a tensor. There a surplus is
    // as wrong as a shortage, because it means a different layout.
    void requireValues (const char* stage, size_t received, size_t expected)
    {
        if (received != expected)
            throw std::runtime_error ("BandwidthExtensionProcessor: the codec's " + std::string (stage) + " model gave "
                                      + std::to_string (received) + " values instead of " + std::to_string (expected));
    }

    // For audio outputs that the caller cuts to the window length afterwards, so extra samples at
    // the end are accepted.
    void requireAtLeast (const char* stage, size_t received, size_t expected)
    {
        if (received < expected)
            throw std::runtime_error ("BandwidthExtensionProcessor: the " + std::string (stage) + " model gave " + std::to_string (received)
                                      + " values instead of " + std::to_string (expected));
    }
} // namespace

BandwidthExtensionProcessor::BandwidthExtensionProcessor() = default;
BandwidthExtensionProcessor::~BandwidthExtensionProcessor() = default;

// A null dimension leaves the model's own sizes alone; otherwise that named dimension is fixed to
// the given size. With output checks on, falling back to the CPU is not allowed.
void BandwidthExtensionProcessor::loadInto (std::unique_ptr<GenericModel>& slot, const juce::String& path, bool onGpu,
                                            const char* dimension, int64_t size)
{
    GenericModelOptions options;
    options.useDirectML = onGpu;
    options.allowCpuFallback = ! config.verifyGpuOutput;

    if (dimension != nullptr)
        options.dimensionOverrides[dimension] = size;

    // The new model is complete before the slot is touched. If creating it throws, the slot keeps
    // the model it had.
    auto model = createGenericModel (path, options);
    slot = std::move (model);
}

void BandwidthExtensionProcessor::setup (const BandwidthExtensionConfig& newConfig)
{
    if (newConfig.lowsModelPath.isEmpty() || newConfig.encoderModelPath.isEmpty() || newConfig.decoderModelPath.isEmpty()
        || newConfig.highsModelPath.isEmpty())
    {
        qv_util::logError ("BandwidthExtensionConfig: a model path is empty");
        throw std::runtime_error ("BandwidthExtensionConfig: all four model paths must be specified");
    }

    // Must come before the first loadInto, which reads verifyGpuOutput from the member and not
    // from the argument.
    config = newConfig;
    const SetupTimer timer { "BandwidthExtensionProcessor setup" };
    const bool gpu = config.useDirectML;

    loadInto (lowsModel, config.lowsModelPath, gpu, nullptr, 0);

    int W = defaultCodecWindow;
    const bool withMapper = config.mapperModelPath.isNotEmpty();
    const bool withQuantiser = withMapper && config.quantiserModelPath.isNotEmpty();

    if (withMapper)
    {
        W = config.codecWindowSamples > 0 ? config.codecWindowSamples : defaultCodecWindow;
        const int F = W / frameSamples;
        // With the default 2 s chunks and 1 s of context, K is round(172.27) = 172 core frames and
        // O is round(86.13) = 86 frames on each side. A chunk is then 172 + 2 * 86 = 344 frames,
        // or the whole window if that is shorter.
        int K = std::max (1, roundHalfAway (config.chunkSeconds * rate / frameSamples));
        const int O = std::max (0, roundHalfAway (config.chunkContextSeconds * rate / frameSamples));
        const int C = std::min (K + 2 * O, F);

        // When one chunk already spans the window, the core grows to the full window too, so there
        // is a single chunk and nothing to stitch.
        if (C == F)
            K = F;

        chunkFrames = C;
        coreFrames = K;

        // Encoder and decoder are fixed to the chunk length C, but mapper and quantiser to the
        // window's F frames. runCodecWindow has to feed them exactly these sizes.
        loadInto (encoderModel, config.encoderModelPath, gpu, "samples", (int64_t) C * frameSamples);
        loadInto (mapperModel, config.mapperModelPath, gpu, "frames", F);

        // The quantiser is loaded with the GPU off whatever the configuration says. Without a
        // path, a quantiser from an earlier setup is dropped, because runCodecWindow goes by the
        // pointer alone.
        if (withQuantiser)
            loadInto (quantiserModel, config.quantiserModelPath, false, "frames", F);
        else
            quantiserModel.reset();

        loadInto (decoderModel, config.decoderModelPath, gpu, "frames", C);
    }
    else
    {
        // Clears what an earlier setup may have left. The decoder matters most: from here on, a
        // null decoder means that the encoder model delivers audio by itself.
        mapperModel.reset();
        quantiserModel.reset();
        decoderModel.reset();

        if (config.codecWindowSamples > 0)
            loadInto (encoderModel, config.encoderModelPath, gpu, "samples", config.codecWindowSamples);
        else
            loadInto (encoderModel, config.encoderModelPath, gpu, nullptr, 0);

        // A two-dimensional "y" is taken as finished audio and needs no decoder. With any other
        // rank it is a latent, and the separate decoder is loaded to turn it into samples.
        if (encoderModel->outputShape ("y").size() != 2)
            loadInto (decoderModel, config.decoderModelPath, gpu, nullptr, 0);

        const auto xShape = encoderModel->inputShape ("x");
        // A fixed input length in the model decides the window. A dimension that is not positive,
        // as for a dynamic axis, leaves the default.
        W = xShape.size() == 2 && xShape[1] > 0 ? (int) xShape[1] : defaultCodecWindow;
    }

    codecWindow = W;
    loadInto (highsModel, config.highsModelPath, gpu, nullptr, 0);

    // One gain for each 0.05 Hz from 0 to 22050 Hz, both ends included, which makes 441001
    // entries.
    lowsMask.assign (441001, 0.0f);
    const auto h = [] (double t) { return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t); };

    for (int j = 0; j <= 441000; ++j)
    {
        const double f = j * 0.05;
        // Two raised-cosine slopes multiplied: the gain rises from 10 to 20 Hz, is 1 up to 300 Hz
        // and falls to 0 at 450 Hz. Entry 7500, for example, is 375 Hz, halfway down the upper
        // slope, and holds 0.5.
        lowsMask[(size_t) j] = (float) (h (std::clamp ((450.0 - f) / 150.0, 0.0, 1.0)) * h (std::clamp ((f - 10.0) / 10.0, 0.0, 1.0)));
    }

    // Comes after loading because without a mapper the window may be known only from the encoder.
    // It must be a whole number of frames, since W / frameSamples would otherwise drop samples,
    // and longer than two seconds.
    if (W % frameSamples != 0 || W <= 88200)
        throw std::runtime_error ("BandwidthExtensionProcessor: unsupported codec window of " + std::to_string (W) + " samples");

    juce::String description;
    const auto chunks = juce::String ((double) chunkFrames * frameSamples / rate, 2);

    if (withMapper)
        description = juce::String (withQuantiser ? "four" : "three") + "-model codec, encoder and decoder on chunks of " + chunks + " s, ";
    else if (decoderModel != nullptr)
        description = "codec, ";
    else
        description = "one-model codec, ";

    qv_util::logInfo ("BandwidthExtensionProcessor: models on " + encoderModel->getBackendName() + ", " + description + "windows of "
                      + juce::String ((double) W / rate, 2) + " s");
}

// The buffer is written only in the last loop, so an exception from a model or a false return
// leaves the audio as it was. False means non-finite output; an empty buffer counts as success.
bool BandwidthExtensionProcessor::process (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();

    if (channels == 0 || samples == 0)
        return true;

    if (lowsModel == nullptr || encoderModel == nullptr || highsModel == nullptr)
        qv_util::logError ("BandwidthExtensionProcessor: the models are not set up", true);

    // The comparison is negated so that NaN, which fails every comparison, is caught as well.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        qv_util::logError ("BandwidthExtensionProcessor: invalid sample rate " + juce::String (sampleRate), true);

    const bool resampled = sampleRate != rate;

    // The mix is given back once its samples are copied: it would lie beside the chain's own
    // buffers for as long as the chain runs.
    const auto x = [&]
    {
        juce::AudioBuffer<float> mono (1, samples);
        mono.clear();

        for (int c = 0; c < channels; ++c)
            mono.addFrom (0, 0, buffer, c, 0, samples, 1.0f / (float) channels);

        if (resampled)
            resampleInPlace (mono, sampleRate, rate, std::nullopt);

        // x is both the chain's input and the reference subtracted from its output. What this
        // filter removes is therefore missing from both sides of the difference, and the channels
        // keep it.
        qv_dsp::applyLinearPhaseHighPass (mono, rate, 20.0, 20.0, 60.0);
        return std::vector<float> (mono.getReadPointer (0), mono.getReadPointer (0) + mono.getNumSamples());
    }();
    const auto y = runChain (x);

    if (! allFinite (y))
    {
        qv_util::logError ("BandwidthExtensionProcessor: non-finite output - leaving the audio unchanged");
        return false;
    }

    // Adding one mono difference to each channel keeps the stereo image. With left 0.5 and right
    // 0.1 the mix is 0.3; if the chain gives 0.4, the difference is 0.1 and the channels become
    // 0.6 and 0.2, still 0.4 apart.
    juce::AudioBuffer<float> difference (1, (int) x.size());

    for (size_t i = 0; i < x.size(); ++i)
        difference.setSample (0, (int) i, (i < y.size() ? y[i] : 0.0f) - x[i]);

    if (resampled)
        resampleInPlace (difference, rate, sampleRate, samples);

    // Guards the addition against a difference that is shorter or longer than the buffer after
    // resampling.
    const int count = std::min (difference.getNumSamples(), samples);

    for (int c = 0; c < channels; ++c)
        buffer.addFrom (c, 0, difference, 0, 0, count, 1.0f);

    return true;
}

// Gives back only idle transforms; the loaded models and the mask stay, so process can run again
// without setup.
void BandwidthExtensionProcessor::releaseWorkingMemory()
{
    bwe::releaseIdleTransforms();
}

// Returns the lows alone when there is no cut-off. Otherwise the result is the lows plus the
// capped and expanded signal made from both sources of highs.
std::vector<float> BandwidthExtensionProcessor::runChain (const std::vector<float>& x)
{
    if (x.empty())
        return {};

    // The lows, and the cut-off followed by the codec's highs and the expander's gains, need
    // only the input: they run side by side. A failure of the lows is the one passed on, as
    // when the codec came after them.
    std::vector<float> lows, codecHigh;
    std::optional<float> found;
    bwe::ExpanderGains expander;

    qv_util::parallelFor (2, 2,
                 [&] (int task)
                 {
                     auto start = Clock::now();

                     if (task == 0)
                     {
                         lows = runLows (x);
                         logStage ("lows", start);
                         return;
                     }

                     // The override wins over the fixed cut-off, and detection runs only when
                     // neither applies. An override of 0 gives no cut-off even with fixedCutoffHz
                     // at 3000, so the codec and the highs model are skipped.
                     if (config.cutoffOverrideHz.has_value())
                         found = *config.cutoffOverrideHz > 0.0f ? std::optional<float> (*config.cutoffOverrideHz) : std::nullopt;
                     else if (config.fixedCutoffHz > 0.0f)
                         found = config.fixedCutoffHz;
                     else
                     {
                         found = bwe::detectCutoff (x.data(), x.size());
                         logStage ("cutoff detection", start);
                     }

                     // NaN in the member stands for "no cut-off". Only this task writes it, so the
                     // lows task running beside it isn't affected.
                     cutoff = found.value_or (std::numeric_limits<float>::quiet_NaN());

                     if (! found)
                         return;

                     // The expander's gains need only the input and the cut-off; they are made
                     // for the length the capped signal is expected to have.
                     qv_util::parallelFor (2, 2,
                                  [&] (int part)
                                  {
                                      const auto partStart = Clock::now();

                                      if (part == 0)
                                      {
                                          codecHigh = runCodec (x);
                                          logStage ("codec", partStart);
                                          // Subtracting the low-passed copy leaves the codec's
                                          // part above the cut-off. The region below belongs to
                                          // the lows, to which this part is added later.
                                          const auto codecLow = bwe::crossoverLowpass (codecHigh, *found);

                                          for (size_t i = 0; i < codecHigh.size(); ++i)
                                              codecHigh[i] -= codecLow[i];
                                      }
                                      else
                                      {
                                          expander = bwe::expanderGains (x, (int) x.size(), *found, config.expanderDepthDb);
                                          logStage ("expander gains", partStart);
                                      }
                                  });
                 });

    // Both tasks have ended here, so found, lows and codecHigh can be read without locking.
    if (! found)
    {
        qv_util::logInfo ("BandwidthExtensionProcessor: cutoff none (lows only)");
        return lows;
    }

    const float fc = *found;
    qv_util::logInfo ("BandwidthExtensionProcessor: cutoff " + juce::String (fc) + " Hz");

    auto start = Clock::now();
    // Reads the finished lows instead of x, which is why this model can't join the parallel part
    // above.
    const auto highs = runHighs (lows, fc);
    logStage ("v4 highs", start);

    std::vector<float> mix (lows.size());

    for (size_t i = 0; i < lows.size(); ++i)
        mix[i] = lows[i] + (i < codecHigh.size() ? codecHigh[i] : 0.0f);

    start = Clock::now();
    const auto capped = bwe::levelCap (mix, highs, fc, config.levelCapDb, &codecHigh);
    logStage ("level cap", start);

    const int expandedLength = (int) std::min (x.size(), capped.size());

    // The gains were made for x.size() samples. They are computed again only if the capped signal
    // came out shorter, so that gains and signal have the same length.
    if (expander.length != expandedLength)
        expander = bwe::expanderGains (x, expandedLength, fc, config.expanderDepthDb);

    const auto expanded = bwe::applyExpanderGains (expander, capped);

    // Samples beyond the end of the expanded signal keep the plain lows.
    auto result = lows;

    for (size_t i = 0; i < result.size() && i < expanded.size(); ++i)
        result[i] += expanded[i];

    return result;
}

// The model gets the signal at an RMS of -25 dB, a factor of about 0.0562, and the gain is divided
// out again at the end. An RMS of 0.1 gives g = 0.562. The 1e-9 keeps g finite for silence.
std::vector<float> BandwidthExtensionProcessor::runLows (const std::vector<float>& x)
{
    const double g = std::pow (10.0, -25.0 / 20.0) / (x.empty() ? 1.0 : rms (x) + 1e-9);
    std::vector<float> xs (x.size());

    for (size_t i = 0; i < x.size(); ++i)
        xs[i] = (float) (g * x[i]);

    const auto joined = bwe::processInOverlappingWindows (
        xs, lowsWindow, crossFade,
        [&] (const std::vector<float>& window)
        {
            std::vector<float> y;
            const ModelInput input { "x", { 1, lowsWindow }, window.data() };
            lowsModel->run (y, { input }, "y");
            requireAtLeast ("lows", y.size(), (size_t) lowsWindow);
            y.resize ((size_t) lowsWindow);
            // Judges the raw model output, before the mask could hide a fault outside the low
            // band.
            check ("lows", window, y);

            // An 882000-point transform puts bin i at i * 0.05 Hz, the mask's own grid.
            const auto filtered = bwe::applySpectralGain (y, lowsWindow,
                                                          [this] (double hz)
                                                          {
                                                              // With 882000 points the index is hz * 20, so 375 Hz
                                                              // reads entry 7500. The bounds test covers a rounded
                                                              // index past the mask's end.
                                                              const auto index = (size_t) std::lround (hz * lowsWindow / rate);
                                                              return index < lowsMask.size() ? lowsMask[index] : 0.0f;
                                                          });
            // The masked model output is added to the window itself, so content outside 10 to 450
            // Hz passes through unchanged.
            std::vector<float> result (window);

            for (size_t i = 0; i < result.size(); ++i)
                result[i] += filtered[i];

            return result;
        });

    std::vector<float> result (joined.size());

    for (size_t i = 0; i < joined.size(); ++i)
        result[i] = (float) (joined[i] / g);

    return result;
}

// Covers three forms: chunked with a mapper, encoder followed by decoder, or one model that does
// it all. Each yields exactly codecWindow samples for a window, which the overlapping needs.
std::vector<float> BandwidthExtensionProcessor::runCodec (const std::vector<float>& x)
{
    const bool withMapper = config.mapperModelPath.isNotEmpty() && mapperModel != nullptr;

    return bwe::processInOverlappingWindows (x, codecWindow, crossFade,
                                             [&] (const std::vector<float>& window)
                                             {
                                                 std::vector<float> out;

                                                 if (withMapper)
                                                 {
                                                     out = runCodecWindow (window);
                                                 }
                                                 else
                                                 {
                                                     const ModelInput input { "x", { 1, codecWindow }, window.data() };
                                                     encoderModel->run (out, { input }, "y");

                                                     if (decoderModel != nullptr)
                                                     {
                                                         requireValues ("encoder", out.size(),
                                                                        (size_t) codecWindow / frameSamples * latentChannels);
                                                         // The latent moves to a buffer of its own because z
                                                         // points into it while the decoder writes its result
                                                         // to out. Sharing one vector would overwrite or free
                                                         // the input during the run.
                                                         const std::vector<float> latent = std::move (out);
                                                         const ModelInput z { "x", { 1, latentChannels, codecWindow / frameSamples }, latent.data() };
                                                         decoderModel->run (out, { z }, "y");
                                                     }

                                                     requireAtLeast ("codec", out.size(), (size_t) codecWindow);
                                                     out.resize ((size_t) codecWindow);
                                                 }

                                                 check ("codec", window, out);
                                                 return out;
                                             });
}

// Encodes and decodes in chunks but maps the whole window at once. The chunks overlap by their
// context, yet only their cores are kept, and the cores join without gap or overlap, so no
// cross-fade is needed here.
std::vector<float> BandwidthExtensionProcessor::runCodecWindow (const std::vector<float>& window)
{
    const int F = codecWindow / frameSamples;
    const int C = chunkFrames;
    const int K = coreFrames;

    // All three are frame positions in the window, with the end exclusive. The core must lie
    // within the chunkLength frames that begin at contextStart.
    struct Chunk
    {
        int coreStart, coreEnd, contextStart;
    };

    std::vector<Chunk> chunks;

    // Each chunk keeps the full length C that the models were loaded with; at the edges its
    // context shifts instead of shrinking. With F = 500, K = 172 and C = 344, the cores start at
    // 0, 172 and 344 and the contexts at 0, 86 and 156. The last core ends at 500, where its
    // context ends too.
    if (C < F && K > 0)
        for (int B = 0; B < F; B += K)
            chunks.push_back ({ B, std::min (B + K, F), std::clamp (B - (C - K) / 2, 0, F - C) });
    else
        chunks.push_back ({ 0, F, 0 });

    // Latents are row-major [1, 1024, frames]: row r, frame f at r * frames + f.
    const int chunkLength = std::min (C, F);
    std::vector<float> latent ((size_t) latentChannels * (size_t) F, 0.0f);
    std::vector<float> z, mapped, quantised, decoded, chunkLatent ((size_t) latentChannels * (size_t) chunkLength);
    std::vector<float> result ((size_t) codecWindow, 0.0f);

    auto start = Clock::now();

    for (const auto& chunk : chunks)
    {
        const ModelInput input { "x", { 1, (int64_t) chunkLength * frameSamples }, window.data() + (size_t) chunk.contextStart * frameSamples };
        encoderModel->run (z, { input }, "z");
        requireValues ("encoder", z.size(), (size_t) chunkLength * latentChannels);

        // The two arrays have different row lengths, F and chunkLength. In a chunk with its core
        // at 172 and its context at 86, window frame 172 comes from column 86 of z.
        for (int r = 0; r < latentChannels; ++r)
            for (int f = chunk.coreStart; f < chunk.coreEnd; ++f)
                latent[(size_t) r * (size_t) F + (size_t) f] = z[(size_t) r * (size_t) chunkLength + (size_t) (f - chunk.contextStart)];
    }

    const double encoderMs = millisecondsSince (start);
    start = Clock::now();

    // Needs the latent of every chunk, so it can only be built and run after the encoder loop has
    // filled all F frames.
    const ModelInput latentInput { "z", { 1, latentChannels, F }, latent.data() };
    mapperModel->run (mapped, { latentInput }, "latent");
    requireValues ("mapper", mapped.size(), latent.size());

    // The quantiser reads the same unmapped latent as the mapper, and the two results are summed.
    // Without it, the mapper's output goes to the decoder alone.
    if (quantiserModel != nullptr)
    {
        quantiserModel->run (quantised, { latentInput }, "zq");
        requireValues ("quantiser", quantised.size(), latent.size());

        for (size_t i = 0; i < mapped.size(); ++i)
            mapped[i] += quantised[i];
    }

    const double mapperMs = millisecondsSince (start);
    start = Clock::now();

    for (const auto& chunk : chunks)
    {
        // Unlike the encoder loop, this copies the context as well, since the decoder needs the
        // neighbouring frames around the core.
        for (int r = 0; r < latentChannels; ++r)
            std::copy_n (mapped.begin() + (ptrdiff_t) r * F + chunk.contextStart, chunkLength,
                         chunkLatent.begin() + (ptrdiff_t) r * chunkLength);

        const ModelInput input { "latent", { 1, latentChannels, chunkLength }, chunkLatent.data() };
        decoderModel->run (decoded, { input }, "y");
        requireValues ("decoder", decoded.size(), (size_t) chunkLength * frameSamples);

        // Skips the decoded context before the core. For a core from 172 to 344 with its context
        // at 86, that is 86 * 512 = 44032 samples skipped and 172 * 512 = 88064 kept.
        const auto from = (size_t) (chunk.coreStart - chunk.contextStart) * frameSamples;
        const auto count = (size_t) (chunk.coreEnd - chunk.coreStart) * frameSamples;
        std::copy_n (decoded.begin() + (ptrdiff_t) from, count, result.begin() + (ptrdiff_t) chunk.coreStart * frameSamples);
    }

    qv_util::logInfo ("BandwidthExtensionProcessor: codec window in " + juce::String ((int) chunks.size()) + " chunks: encoder "
                      + juce::String (encoderMs) + " ms, quantiser and mapper " + juce::String (mapperMs) + " ms, decoder "
                      + juce::String (millisecondsSince (start)) + " ms");
    return result;
}

// Takes the lows as its signal and hands the model the cut-off as a second input holding a single
// value, the same for each window.
std::vector<float> BandwidthExtensionProcessor::runHighs (const std::vector<float>& signal, float fc)
{
    const float cutoffValue[] = { fc };

    return bwe::processInOverlappingWindows (signal, highsWindow, crossFade,
                                             [&] (const std::vector<float>& window)
                                             {
                                                 std::vector<float> y;
                                                 const ModelInput audio { "x", { 1, highsWindow }, window.data() };
                                                 const ModelInput frequency { "cutoff", { 1 }, cutoffValue };
                                                 highsModel->run (y, { audio, frequency }, "y");
                                                 requireAtLeast ("v4 highs", y.size(), (size_t) highsWindow);
                                                 y.resize ((size_t) highsWindow);
                                                 check ("v4 highs", window, y);
                                                 return y;
                                             });
}

// Does nothing unless verifyGpuOutput is set. An implausible result throws GpuUnavailableException
// instead of a plain runtime error, so a caller can tell it from a wrong output size.
void BandwidthExtensionProcessor::check (const char* name, const std::vector<float>& in, const std::vector<float>& out) const
{
    if (! config.verifyGpuOutput)
        return;

    const std::string stage (name);
    bool plausible = allFinite (out);

    // Levels and correlation are computed only for finite samples, because a single NaN would
    // spoil these sums.
    if (plausible)
    {
        const double ro = rms (out), ri = rms (in);

        // The ratio limits the gain, and the absolute floor lets quiet windows pass. For the lows,
        // an input RMS of 0.001 and an output RMS of 0.005 is five times louder but still below
        // 0.01, so it is accepted.
        if (stage == "lows")
            plausible = ro < 2.0 * ri || ro < 0.01;
        else if (stage == "v4 highs")
            plausible = ro < 10.0 * ri || ro < 0.001;
        else
            plausible = codecMatchesInput (in, out);
    }

    if (! plausible)
        throw GpuUnavailableException ("BandwidthExtensionProcessor: implausible output of the " + stage + " model");
}
} // namespace qv_ml
