/*
 * Splits audio into overlapping windowed frames, turns down spectral bins whose envelope rises
 * into their knee or past it, and adds the frames back together one FFT size late. Two engines
 * hold the frame state: the front one processes while rebuild fills the other, and
 * fetchCurrentEngine flips them at the start of a processing call. processEpoch tells the building
 * threads whether such a call is running. process, processAligned and processBypassed pass samples
 * through the engine's rings hop by hop, and processBins applies curve and gains for the first
 * two.
 */
#include "SpectralCompressor.h"

#include <qv_util/misc/ParallelFor.h>

#include "../fft/PowerOfTwoFft.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace qv_dsp
{
namespace
{
    // The lowest threshold the gain computer represents. Below it the linear threshold would
    // be 0 and every bin silenced; a lower threshold compresses as hard as this one instead.
    constexpr float lowestThresholdDb = -200.0f;

    // At -100 dB and below the result is exactly 0 rather than a tiny gain, so very low thresholds
    // get knee edges of 0 in set().
    float dbToGainAboveFloor (float db) noexcept
    {
        return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }
} // namespace

//==============================================================================
void SpectralCompressor::BinState::set (float thresholdDb, float newRatio, float newAttackMs, float newReleaseMs, float kneeDb)
{
    threshold = std::max (lowestThresholdDb, thresholdDb);
    ratio = newRatio;
    knee = kneeDb;
    linearThreshold = std::pow (10.0f, threshold / 20.0f);
    reciprocalThreshold = 1.0f / linearThreshold;
    reciprocalRatio = 1.0f / ratio;
    if (knee == 0.0f)
    {
        lowerKneeEdge = upperKneeEdge = linearThreshold;
    }
    else
    {
        lowerKneeEdge = dbToGainAboveFloor (threshold - knee / 2.0f);
        upperKneeEdge = dbToGainAboveFloor (threshold + knee / 2.0f);
    }
    // These two terms make the knee a parabola that meets the straight lines at both edges.
    // Threshold -20, ratio 4 and knee 6 give an offset of 23 and a coefficient of -0.0625; at the
    // upper edge, -17 dB, the output is -17 - 0.0625 * 36 = -19.25 dB, the same as -20 + 3 / 4.
    kneeOffset = knee / 2.0f - threshold;
    kneeCoefficient = knee != 0.0f ? (1.0f - ratio) / (2.0f * knee * ratio) : 0.0f;

    // The envelope's coefficients are recomputed only when a time changes, so a ratio that moves
    // at every frame does not cost this for each bin. The followed level is kept either way.
    if (newAttackMs != attackMs || newReleaseMs != releaseMs)
    {
        attackMs = newAttackMs;
        releaseMs = newReleaseMs;
        envelope.setAttackTime (attackMs);
        envelope.setReleaseTime (releaseMs);
    }
}

void SpectralCompressor::BinState::prepare (double newFrameRate, int blockSize, int numChannels)
{
    frameRate = newFrameRate;
    // The envelope gets one value per STFT frame, so its rate is frames per second: 48000 Hz with
    // a hop of 512 gives 93.75. The reset below drops the levels followed so far.
    envelope.prepare ({ frameRate, (juce::uint32) std::max (1, blockSize), (juce::uint32) std::max (1, numChannels) });
    envelope.setAttackTime (attackMs);
    envelope.setReleaseTime (releaseMs);
    envelope.reset();
}

// Turns an envelope level into a gain between 0 and 1: 1 below the knee, the parabola inside it,
// and the power law above. At four times the threshold with ratio 2 the power law gives 4^(-0.5) =
// 0.5, so the level comes out at twice the threshold. The negated comparison also sends a NaN
// envelope to a gain of 1.
float SpectralCompressor::BinState::gainFor (float e) const noexcept
{
    // A silent envelope has nothing to compress (and would make the power law infinite).
    if (! (e > 0.0f) || e < lowerKneeEdge || ratio <= 1.0f)
        return 1.0f;
    if (e < upperKneeEdge)
    {
        if (e < 1.1920929e-7f)
            return 1.0f;
        const auto x = std::max (-100.0f, 20.0f * std::log10 (e));
        const auto y = x + kneeCoefficient * (x + kneeOffset) * (x + kneeOffset);
        return y > -100.0f ? std::min (std::pow (10.0f, y / 20.0f) / e, 1.0f) : 0.0f;
    }
    // A compressor never boosts, even where a very low threshold has no knee edges left.
    return std::min (1.0f, std::pow (e * reciprocalThreshold, reciprocalRatio - 1.0f));
}

//==============================================================================
void SpectralCompressor::Engine::build (int order, int channels)
{
    fftSize = 1 << order;
    numChannels = channels;
    frameCounter = 0;
    fft = std::make_unique<PowerOfTwoFft>();
    fft->setSize (fftSize);
    window.resize ((size_t) fftSize);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) fftSize,
                                                              juce::dsp::WindowingFunction<float>::hann, false);
    frameReal.assign ((size_t) fftSize, 0.0f);
    frameImag.assign ((size_t) fftSize, 0.0f);
    spectrumReal.assign ((size_t) fftSize, 0.0f);
    spectrumImag.assign ((size_t) fftSize, 0.0f);
    inputRings.assign ((size_t) channels, RingBuffer (fftSize));
    outputRings.assign ((size_t) channels, RingBuffer (fftSize));
    bins.assign ((size_t) fftSize / 2, BinState {});
    reachableBins.clear();
    // Reserved for the case where every bin is reachable, so that push_back in processBins does
    // not allocate on the processing thread.
    reachableBins.reserve (bins.size());
    windowSum = 0.0f;
    for (const auto w : window)
        windowSum += std::abs (w);
    // Sized for the engine's channels now, so that preparing them for a frame rate on the
    // processing thread never allocates.
    for (auto& bin : bins)
        bin.prepare (44100.0, 1, channels);
    // Neither mark can match on the first frame, so processBins then computes the thresholds and
    // prepares the envelopes for the actual frame rate.
    frameRateSeen = 0.0;
    parametersApplied = false;
    built = true;
}

void SpectralCompressor::Engine::releaseAll()
{
    fft.reset();
    window = {};
    frameReal = frameImag = spectrumReal = spectrumImag = {};
    inputRings = {};
    outputRings = {};
    bins = {};
    reachableBins = {};
    fftSize = numChannels = 0;
    frameCounter = 0;
    // The processing calls test this flag before they touch the rings or the transform.
    built = false;
}

//==============================================================================
SpectralCompressor::SpectralCompressor (int order)
    : fftOrder (order), latency (1 << order)
{
}

// Defined here because PowerOfTwoFft is only forward-declared in the header, and destroying the
// engines' unique_ptr needs the complete type.
SpectralCompressor::~SpectralCompressor() = default;

// Reuses the front engine when its size fits and it has enough channels; otherwise it builds the
// spare one and makes it current before returning.
void SpectralCompressor::prepare (double newSampleRate, int maxBlockSize, int numChannels)
{
    sampleRate = newSampleRate;
    channelCount = std::max (1, numChannels);
    blockSize = maxBlockSize;

    {
        const auto& front = engines[frontIndex.load()];
        if (front.built && front.fftSize == (1 << fftOrder.load()) && front.numChannels >= channelCount.load())
        {
            // A new sample rate moves the bins' frequencies without changing any value in
            // Parameters, so the flag is what makes processBins recompute the thresholds.
            parametersChanged = true;
            return;
        }
    }
    // rebuild takes buildMutex itself, and the mutex is not recursive, so the lock below can only
    // be taken afterwards. The wait then keeps the switch from happening under a running call.
    rebuild();
    std::lock_guard<std::mutex> lock (buildMutex);
    waitForProcessCall();
    fetchCurrentEngine();
}

// Waits for the call seen running, not for the processing thread to go idle. With an epoch of 7 it
// returns at 8, or at 9 if the next call has already begun. The parity only works if processing
// calls do not overlap each other.
void SpectralCompressor::waitForProcessCall() const noexcept
{
    const auto epoch = processEpoch.load();
    if ((epoch & 1u) == 0)
        return;
    while (processEpoch.load() == epoch)
        std::this_thread::yield();
}

void SpectralCompressor::rebuild()
{
    // Counted before the lock, so a rebuild still waiting for the mutex already holds back the
    // swap of the one ahead of it.
    ++rebuildsInProgress;
    swapPending = false;
    {
        std::lock_guard<std::mutex> lock (buildMutex);
        // A process call that began before swapPending was cleared may still be switching
        // engines; after it, the front engine stays put until this rebuild schedules a swap.
        waitForProcessCall();
        auto& back = engines[frontIndex.load() ^ 1];
        if (back.built)
            back.releaseAll();
        const auto order = juce::jlimit (1, 20, fftOrder.load());
        back.build (order, channelCount.load());
        // The new latency is visible from here on, although the old engine stays in use until the
        // swap.
        latency = back.fftSize;
    }
    parametersChanged = true;
    // Only the last of several overlapping rebuilds schedules the swap. An earlier one must not,
    // because the next is about to refill the same spare engine.
    if (--rebuildsInProgress == 0)
        swapPending = true;
}

// Afterwards neither engine is built, so process and processBypassed return with the buffer
// untouched until a later prepare builds again.
void SpectralCompressor::releaseResources()
{
    std::lock_guard<std::mutex> lock (buildMutex);
    waitForProcessCall();
    for (auto& engine : engines)
        engine.releaseAll();
}

SpectralCompressor::Engine* SpectralCompressor::fetchCurrentEngine() noexcept
{
    // The exchange lets just one caller see the pending swap. If prepare and a process call both
    // read and cleared it separately, the index could flip twice and land on the old engine.
    if (swapPending.exchange (false))
        frontIndex.fetch_xor (1);
    return &engines[frontIndex.load()];
}

SpectralCompressor::Parameters SpectralCompressor::readParameters() const noexcept
{
    // The order must follow the declaration of Parameters. The members are all floats, so a
    // swapped pair would still compile.
    return { ratio.load(), attack.load(), release.load(), knee.load(), thresholdOffset, centreFrequency, thresholdSlope, thresholdCurve,
             inputPeak };
}

void SpectralCompressor::processBins (Engine& engine, int channel, double frameRate, float* re, float* im) noexcept
{
    const auto N = engine.fftSize;
    const auto binWidth = sampleRate.load() / N;

    // Parameters are compared at every frame, so a ratio written before a block reaches the
    // bins at the next frame.
    const auto current = readParameters();
    // The exchange stands first so that the flag is cleared whenever it was set. The comparison
    // catches parameters written without setting the flag, such as the ratio in processAligned.
    if (parametersChanged.exchange (false) || ! engine.parametersApplied || ! (current == engine.applied))
    {
        // Without a centre frequency the curve has no origin: the threshold is the flat offset.
        const auto logCentre = current.centre > 0.0f ? std::log (current.centre) : 0.0f;
        for (size_t i = 0; i < engine.bins.size(); ++i)
        {
            // Entry i belongs to FFT bin i + 1: at 48000 Hz and N = 4096, entry 0 lies at about
            // 11.7 Hz and the last one at 24000 Hz.
            const auto f = (float) ((double) (i + 1) * binWidth);
            const auto L = current.centre > 0.0f && f > 0.0f ? std::log (f) - logCentre : 0.0f;
            // With offset -30, slope -3, no curve and centre 1000 Hz, the bin at 2000 Hz has L =
            // 0.693 and a threshold of about -32.1 dB.
            const auto T = current.offset + current.slope * L + current.curve * L * L;
            engine.bins[i].set (T, current.ratio, current.attack, current.release, current.knee);
        }
        // A bin's magnitude never exceeds the window's sum times the input's peak, and its
        // envelope, a running mean of magnitudes, never exceeds the largest of them: a bin whose
        // lower knee edge lies above that gets a gain of exactly 1 in every frame. The margin
        // covers the rounding of the transform.
        const auto reach = current.peak * engine.windowSum * 1.01f;
        engine.reachableBins.clear();
        // An unknown peak makes reach infinite, and no edge lies above that, so every bin stays
        // in. The negated form also keeps a bin when the comparison involves NaN.
        for (size_t i = 0; i < engine.bins.size(); ++i)
            if (! (engine.bins[i].lowerKneeEdge > reach))
                engine.reachableBins.push_back ((int) i);
        engine.applied = current;
        engine.parametersApplied = true;
    }

    // The rate is fixed within a call, so a change shows up at channel 0 and the reset clears all
    // channels' envelopes before any of them runs at the new rate. It must follow set(), whose
    // times it uses.
    if (frameRate != engine.frameRateSeen)
    {
        engine.frameRateSeen = frameRate;
        for (auto& bin : engine.bins)
            bin.prepare (frameRate, blockSize.load(), engine.numChannels);
    }

    for (const auto index : engine.reachableBins)
    {
        const auto i = (size_t) index;
        const auto b = i + 1;
        const auto m = std::sqrt (re[b] * re[b] + im[b] * im[b]);
        // The envelope is fed even when the magnitude is 0, so that it keeps falling through
        // silence; only the gain is skipped in that case.
        const auto e = engine.bins[i].envelope.processSample (channel, m);
        const auto factor = m == 0.0f ? 1.0f : engine.bins[i].gainFor (e);
        re[b] *= factor;
        im[b] *= factor;
    }
    if (removeDC.load())
        re[0] = im[0] = 0.0f;
}

void SpectralCompressor::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>*) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    // The epoch turns odd before the engine is fetched, so that waitForProcessCall also covers the
    // switch. Every way out has to make it even again.
    processEpoch.fetch_add (1);
    auto& engine = *fetchCurrentEngine();
    const auto n = buffer.getNumSamples();
    if (! engine.built || n == 0)
    {
        processEpoch.fetch_add (1);
        return;
    }

    const auto N = engine.fftSize;
    // V frames overlap at any point and H is the hop: overlapOrder 2 with N = 2048 gives 4 and
    // 512. The upper limit keeps H at 1 or more.
    const auto V = 1 << juce::jlimit (0, juce::findHighestSetBit ((juce::uint32) N), overlapOrder.load());
    const auto H = N / V;
    const auto frameRate = sampleRate.load() / H;
    // Channels the engine has no rings for cannot be delayed like the others.
    const auto C = std::min (buffer.getNumChannels(), engine.numChannels);
    for (int c = C; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, n);

    // Input is stored before output is taken because both use the same memory. Silence goes out
    // until V frames have been added, since before that the overlapping sum is incomplete.
    auto exchange = [&] (int offset, int count)
    {
        for (int c = 0; c < C; ++c)
        {
            auto* data = buffer.getWritePointer (c, offset);
            engine.inputRings[(size_t) c].read_n_from (data, count);
            if (engine.frameCounter >= V)
                engine.outputRings[(size_t) c].take (data, count);
            else
                std::fill (data, data + count, 0.0f);
        }
    };

    // Samples up to the next hop boundary: with H = 512 and position 700 this is 324. The ring's
    // length is a multiple of H, so wrapping does not disturb the phase. A shorter block goes in
    // whole and makes no frame.
    const auto head = std::min (n, (H - engine.inputRings[0].position() % H) % H);
    exchange (0, head);

    // Rounded up, since a frame is taken at the boundary before its samples arrive: 700 remaining
    // samples at H = 512 make 2 frames, followed by 512 and 188 samples.
    const auto frames = (n - head + H - 1) / H;
    auto done = head;
    const auto scale = 1.0f / (float) N;
    for (int f = 0; f < frames; ++f)
    {
        for (int c = 0; c < C; ++c)
        {
            engine.inputRings[(size_t) c].copy_n_to (engine.frameReal.data(), N);
            juce::FloatVectorOperations::multiply (engine.frameReal.data(), engine.window.data(), N);
            std::fill (engine.frameImag.begin(), engine.frameImag.end(), 0.0f);
            engine.fft->forward (engine.frameReal.data(), engine.frameImag.data(), engine.spectrumReal.data(), engine.spectrumImag.data());

            processBins (engine, c, frameRate, engine.spectrumReal.data(), engine.spectrumImag.data());

            // The negative frequencies mirror bins 1 ... N/2 - 1 of a real signal.
            auto* re = engine.spectrumReal.data();
            auto* im = engine.spectrumImag.data();
            // The spectrum of a real signal has no imaginary part at bins 0 and N/2, which are
            // their own mirror images.
            im[0] = 0.0f;
            im[N / 2] = 0.0f;
            for (int k = 1; k < N / 2; ++k)
            {
                re[N - k] = re[k];
                im[N - k] = -im[k];
            }
            engine.fft->inverse (re, im, engine.frameReal.data(), engine.frameImag.data());
            juce::FloatVectorOperations::multiply (engine.frameReal.data(), scale, N);
            // The window is applied only before the forward transform. Four overlapping Hann
            // windows add up to about 2, so with the default overlapOrder the factor 0.5 brings
            // the sum back to 1.
            engine.outputRings[(size_t) c].accumulate (engine.frameReal.data(), N, 0.5f);
        }
        // Counted once per frame, after all channels are added and before exchange tests it, so
        // that the V-th frame already lets output through.
        ++engine.frameCounter;
        const auto m = std::min (n - done, H);
        exchange (done, m);
        done += m;
    }
    processEpoch.fetch_add (1);
}

bool SpectralCompressor::isFresh() const noexcept
{
    // Examines the engine the next processing call will use, which is the spare one while a swap
    // is pending.
    const auto& engine = engines[swapPending.load() ? frontIndex.load() ^ 1 : frontIndex.load()];
    return engine.built && engine.frameCounter == 0 && engine.fftSize == latency.load() && ! engine.inputRings.empty()
           && engine.inputRings[0].position() == 0;
}

void SpectralCompressor::processAligned (float* const* channels, int numChannels, int length, int blockLength,
                                         const RatioOfBlock& ratioOfBlock, const std::function<void()>& checkCancel)
{
    juce::ScopedNoDenormals noDenormals;
    processEpoch.fetch_add (1);
    // A destructor ends the epoch because checkCancel, ratioOfBlock and the allocations may throw.
    // An epoch left odd would keep waitForProcessCall spinning.
    struct EpochEnd
    {
        std::atomic<uint32_t>& epoch;
        ~EpochEnd() { epoch.fetch_add (1); }
    } epochEnd { processEpoch };

    auto& engine = *fetchCurrentEngine();
    const auto N = engine.fftSize;
    const auto C = std::min (numChannels, engine.numChannels);
    if (! engine.built || length <= 0 || C <= 0 || blockLength <= 0)
        return;

    const auto V = 1 << juce::jlimit (0, juce::findHighestSetBit ((juce::uint32) N), overlapOrder.load());
    const auto H = N / V;
    const auto frameRate = sampleRate.load() / H;
    const auto scale = 1.0f / (float) N;
    // The stream is the input followed by N zeros; a fresh engine holds zeros before it and
    // takes a frame at every multiple of H inside the stream, before the samples from there.
    const auto total = (juce::int64) length + N;
    const auto frames = (int) ((total + H - 1) / H);
    // Samples of the stream from `start` on: the input's own where it has them, zeros around.
    const auto readStream = [&] (int c, juce::int64 start, int count, float* destination)
    {
        if (start >= 0 && start + count <= length)
        {
            std::copy (channels[c] + start, channels[c] + start + count, destination);
            return;
        }
        for (int j = 0; j < count; ++j)
            destination[j] = start + j >= 0 && start + j < length ? channels[c][start + j] : 0.0f;
    };

    // Runs of frames: the bins and the overlap-add go one frame after another as in process(),
    // the transforms side by side. While the inverse transforms of one run are made, so are
    // the forward ones of the next, each run in a store of its own.
    static constexpr int runLength = 32;
    const auto runs = (frames + runLength - 1) / runLength;
    const auto countOf = [frames] (int run) { return std::min (runLength, frames - run * runLength); };
    // One pass holds at most the inverse transforms of one run and the forward ones of another, 2
    // * runLength * C in all, so more tasks than that would have nothing to do.
    const auto tasks = std::clamp (std::min (qv_util::getParallelThreadCount(), qv_util::sharedWorkers::getAllowedProcessorCount()), 1,
                                   2 * runLength * C);
    struct Worker
    {
        PowerOfTwoFft fft;
        std::vector<float> real, imag;
    };
    std::vector<Worker> workers ((size_t) tasks);
    for (auto& w : workers)
    {
        w.fft = *engine.fft; // the engine's tables, copied instead of computed again
        w.real.assign ((size_t) N, 0.0f);
        w.imag.assign ((size_t) N, 0.0f);
    }
    // Frames lie one after another with their channels side by side: with N = 1024 and C = 2,
    // frame 3 of channel 1 starts at (3 * 2 + 1) * 1024 = 7168. Passing runLength as the frame
    // gives the size of a whole store.
    const auto slot = [N, C] (int frame, int c) { return ((size_t) frame * (size_t) C + (size_t) c) * (size_t) N; };
    std::vector<float> spectrumReal[2], spectrumImag[2];
    for (int i = 0; i < 2; ++i)
    {
        spectrumReal[i].resize (slot (runLength, 0));
        spectrumImag[i].resize (slot (runLength, 0));
    }
    std::vector<float> output ((size_t) H);

    const auto forward = [&] (Worker& w, int run, int k, int c)
    {
        auto& re = spectrumReal[run & 1];
        auto& im = spectrumImag[run & 1];
        // A frame covers the N samples that end at its position, just as the ring in process()
        // would hold them. Frame 0 therefore starts at -N and is all zeros.
        readStream (c, (juce::int64) (run * runLength + k) * H - N, N, w.real.data());
        juce::FloatVectorOperations::multiply (w.real.data(), engine.window.data(), N);
        std::fill (w.imag.begin(), w.imag.end(), 0.0f);
        w.fft.forward (w.real.data(), w.imag.data(), re.data() + slot (k, c), im.data() + slot (k, c));
    };
    const auto inverse = [&] (Worker& w, int run, int k, int c)
    {
        // The negative frequencies mirror bins 1 ... N/2 - 1 of a real signal.
        auto* re = spectrumReal[run & 1].data() + slot (k, c);
        auto* im = spectrumImag[run & 1].data() + slot (k, c);
        im[0] = 0.0f;
        im[N / 2] = 0.0f;
        for (int j = 1; j < N / 2; ++j)
        {
            re[N - j] = re[j];
            im[N - j] = -im[j];
        }
        w.fft.inverse (re, im, w.real.data(), w.imag.data());
        juce::FloatVectorOperations::multiply (w.real.data(), scale, N);
        // The time signal replaces the real part of the spectrum in the store; overlapAdd reads it
        // from there.
        std::copy (w.real.begin(), w.real.end(), re);
    };
    // Runs on the calling thread in frame order, because each envelope depends on the frame
    // before.
    const auto bins = [&] (int run)
    {
        for (int k = 0; k < countOf (run); ++k)
        {
            const auto position = (juce::int64) (run * runLength + k) * H;
            if (ratioOfBlock)
            {
                // The start of the block that contains this frame: position 1536 with blockLength
                // 1000 gives 1000. A block is asked about once for each frame in it, and not at
                // all if no frame falls inside.
                const auto offset = position - position % blockLength;
                if (const auto r = ratioOfBlock ((int) offset, (int) std::min<juce::int64> (blockLength, total - offset)))
                    ratio = *r;
            }
            for (int c = 0; c < C; ++c)
                processBins (engine, c, frameRate, spectrumReal[run & 1].data() + slot (k, c), spectrumImag[run & 1].data() + slot (k, c));
        }
    };
    const auto overlapAdd = [&] (int run)
    {
        for (int k = 0; k < countOf (run); ++k)
        {
            const auto position = (juce::int64) (run * runLength + k) * H;
            for (int c = 0; c < C; ++c)
                engine.outputRings[(size_t) c].accumulate (spectrumReal[run & 1].data() + slot (k, c), N, 0.5f);
            ++engine.frameCounter;

            // The H samples from the frame on go in; what comes out belongs N samples earlier.
            const auto m = (int) std::min<juce::int64> (H, total - position);
            for (int c = 0; c < C; ++c)
            {
                readStream (c, position, m, output.data());
                engine.inputRings[(size_t) c].read_n_from (output.data(), m);
                if (engine.frameCounter < V)
                    continue;
                // Taken even while the samples are still dropped, since this moves the output ring
                // on and clears it for later frames.
                engine.outputRings[(size_t) c].take (output.data(), m);
                // With N = 1024 and H = 256, position 768 gives from = 256 and nothing is copied;
                // position 1024 writes to sample 0. Output thus lands N samples behind the input
                // being read here and never covers input that a later frame needs.
                const auto from = std::max<juce::int64> (0, N - position);
                const auto to = std::min<juce::int64> (m, (juce::int64) length + N - position);
                if (from < to)
                    std::copy (output.begin() + from, output.begin() + to, channels[c] + (position + from - N));
            }
        }
    };

    // Each pass inverts the previous run and transforms the next one, so one extra pass is needed
    // to finish the last run. The two runs differ in parity and therefore use separate stores.
    for (int run = 0; run <= runs; ++run)
    {
        // A throw here leaves the output of earlier runs already written into the channels.
        if (checkCancel && run < runs)
            checkCancel();
        const auto inverses = run > 0 ? countOf (run - 1) * C : 0;
        const auto forwards = run < runs ? countOf (run) * C : 0;
        qv_util::parallelFor (tasks, tasks, [&] (int t)
        {
            // Denormal handling is a setting of each thread, so the one made by the caller does
            // not reach the workers.
            juce::ScopedNoDenormals taskDenormals;
            auto& w = workers[(size_t) t];
            // Tasks stride through one list, inverse transforms first, so no two share a slot.
            // With 64 inverses and C = 2, item 70 is forward item 6: frame 3 of channel 0.
            for (int item = t; item < inverses + forwards; item += tasks)
            {
                if (item < inverses)
                    inverse (w, run - 1, item / C, item % C);
                else
                    forward (w, run, (item - inverses) / C, (item - inverses) % C);
            }
        });
        if (run > 0)
            overlapAdd (run - 1);
        // Gains come after this run's forward transforms and before the next pass inverts them.
        if (run < runs)
            bins (run);
    }
}

// Uses the rings with a hop of N and no overlap: each full input ring is copied to the output
// ring, which gives a delay of exactly N. Further channels of the buffer are left as they are.
void SpectralCompressor::processBypassed (juce::AudioBuffer<float>& buffer) noexcept
{
    processEpoch.fetch_add (1);
    auto& engine = *fetchCurrentEngine();
    const auto n = buffer.getNumSamples();
    if (! engine.built || n == 0 || buffer.getNumChannels() == 0)
    {
        processEpoch.fetch_add (1);
        return;
    }
    const auto N = engine.fftSize;
    auto& in = engine.inputRings[0];
    auto& out = engine.outputRings[0];
    auto* data = buffer.getWritePointer (0);

    auto exchange = [&] (int offset, int count)
    {
        in.read_n_from (data + offset, count);
        if (engine.frameCounter >= 1)
            out.take (data + offset, count);
        else
            std::fill (data + offset, data + offset + count, 0.0f);
    };

    const auto head = std::min (n, (N - in.position() % N) % N);
    exchange (0, head);
    auto done = head;
    const auto frames = (n - head + N - 1) / N;
    for (int f = 0; f < frames; ++f)
    {
        in.copy_n_to (engine.frameReal.data(), N);
        // Replacing instead of adding discards any overlap-add tail that process() left in the
        // output ring.
        out.overwrite (engine.frameReal.data(), N);
        ++engine.frameCounter;
        const auto m = std::min (n - done, N);
        exchange (done, m);
        done += m;
    }
    processEpoch.fetch_add (1);
}

//==============================================================================
void shiftBlock (juce::dsp::AudioBlock<float>& block, int offset) noexcept
{
    const auto length = (int) block.getNumSamples();
    if (offset == 0 || length == 0)
        return;
    // Widened before abs because the lowest int has no positive counterpart.
    if (std::abs ((long long) offset) >= length)
    {
        block.clear();
        return;
    }
    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        auto* data = block.getChannelPointer (c);
        if (offset > 0)
        {
            // Copying from the end protects samples that have yet to move: with offset 2, a b c d
            // e becomes 0 0 a b c. The other branch moves towards the start and so copies
            // forwards: offset -2 gives c d e 0 0.
            std::move_backward (data, data + length - offset, data + length);
            std::fill (data, data + offset, 0.0f);
        }
        else
        {
            std::move (data - offset, data + length, data);
            std::fill (data + length + offset, data + length, 0.0f);
        }
    }
}
} // namespace qv_dsp
