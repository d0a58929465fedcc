#include "SpectralClampRepair.h"

#include "NeighbourPercentile.h"

#include "../fft/Radix2RealFft.h"

#include <qv_util/misc/PageBlocks.h>
#include <qv_util/misc/ParallelFor.h>
#include <qv_util/misc/SharedStop.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <utility>
#include <complex>
#include <limits>
#include <memory>

namespace qv_dsp
{
namespace
{
    struct Point
    {
        double x, y;
    };

    template <size_t count>
    double interpolate (const Point (&points)[count], double x)
    {
        if (x <= points[0].x)
            return points[0].y;
        for (size_t i = 1; i < count; ++i)
            if (x <= points[i].x)
                return points[i - 1].y + (points[i].y - points[i - 1].y) * (x - points[i - 1].x) / (points[i].x - points[i - 1].x);
        return points[count - 1].y;
    }

    int framesFor (double ms, double hopMs)
    {
        return std::max (1, (int) std::nearbyint (ms / hopMs));
    }

    /** An array whose values are all written before they are read, on page blocks once it is
        large (see qv_util::pageBlocks). */
    class UninitialisedDoubles
    {
    public:
        explicit UninitialisedDoubles (size_t count) : size (std::max<size_t> (1, count)), values (qv_util::PageBlockAllocator<double>().allocate (size)) {}
        ~UninitialisedDoubles() { qv_util::PageBlockAllocator<double>().deallocate (values, size); }
        UninitialisedDoubles (const UninitialisedDoubles&) = delete;
        UninitialisedDoubles& operator= (const UninitialisedDoubles&) = delete;

        [[nodiscard]] double* get() const noexcept { return values; }

    private:
        size_t size;
        double* values;
    };

    /** out = in * window, in double, four at a time. */
    __attribute__ ((target_clones ("avx2", "default")))
    void windowed (const float* in, const double* window, double* out, int count) noexcept
    {
        for (int j = 0; j < count; ++j)
            out[j] = (double) in[j] * window[j];
    }

    /** The ramp that fades the repair in over log frequency. Equal or non-positive ramp
        frequencies would divide by zero or take the log of a non-positive number, so a lower
        edge below 1 Hz starts at 1 Hz (bins are measured from 1 Hz anyway) and a span of
        nothing becomes a step at the lower edge. */
    std::vector<double> rampTable (const std::vector<double>& binHz, double rampLoHz, double rampHiHz)
    {
        const auto lo = std::isfinite (rampLoHz) && rampLoHz >= 1.0 ? rampLoHz : 1.0;
        const auto hasSpan = std::isfinite (rampHiHz) && rampHiHz > 0.0 && rampHiHz != lo;
        std::vector<double> ramp (binHz.size());
        for (size_t k = 0; k < binHz.size(); ++k)
        {
            const auto f = std::max (1.0, binHz[k]);
            ramp[k] = hasSpan ? std::clamp (std::log (f / lo) / std::log (rampHiHz / lo), 0.0, 1.0) : (f >= lo ? 1.0 : 0.0);
        }
        return ramp;
    }
} // namespace

SpectralClampTiming::SpectralClampTiming (double sampleRate)
{
    if (sampleRate > 60000.0)
    {
        fftSize = 256;
        hopSize = 64;
    }
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;
    const auto hopMs = hopSize / sampleRate * 1000.0;
    detectionFramesBefore = repairFramesBefore = framesFor (10.0, hopMs);
    detectionFramesAfter = repairFramesAfter = framesFor (13.0, hopMs);
    minProminenceDistance = framesFor (4.0, hopMs);
    maxProminenceDistance = framesFor (15.0, hopMs);
}

SpectralClampDetectionSettings getSpectralClampDetectionSettings (double x)
{
    static constexpr Point base[] = { { 1.5, 26 }, { 2, 24 }, { 3, 20 }, { 4, 17 }, { 5, 15 }, { 6, 14 }, { 8, 12 }, { 10, 11 } };
    static constexpr Point adjust[] = { { 4, -8 }, { 5, -7.5 }, { 10, -5 } };
    static constexpr Point percentile[] = { { 5, 70 }, { 10, 50 } };
    static constexpr Point prominence[] = { { 5, 6 }, { 10, 0 } };

    SpectralClampDetectionSettings settings;
    settings.thresholdDb = x < 1.5 ? std::numeric_limits<double>::infinity() : interpolate (base, x) + interpolate (adjust, x);
    settings.percentile = interpolate (percentile, x);
    settings.prominenceDb = interpolate (prominence, x);
    return settings;
}

double mouthNoiseSensitivityFromPercent (double percent)
{
    const auto p = std::clamp (percent, 0.0, 100.0);
    if (p < 1.0)
        return 0.0;
    if (p <= 50.0)
        return 1.5 + 2.5 * (p - 1.0) / 49.0;
    return 4.0 + 6.0 * (p - 50.0) / 50.0;
}

SpectralClampResult spectralClampRepair (const juce::AudioBuffer<float>& input, double sampleRate, const SpectralClampParams& params,
                                         const std::function<bool()>& shouldStop)
{
    SpectralClampResult result;
    result.audio = qv_util::PagedAudioBuffer::copyOf (input);
    const SpectralClampTiming timing (sampleRate);
    const auto N = timing.fftSize, H = timing.hopSize;
    result.fftSize = N;
    result.hopSize = H;
    result.firstFrameCentre = N / 2 + H - N;

    const auto C = input.getNumChannels(), S = input.getNumSamples();
    if (C == 0 || S == 0 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return result;

    const auto K = N / 2 + 1;
    const auto F = (S + N - H) / H + 1;
    if (input.hasBeenCleared())
    {
        // Silence: every score is the floor and nothing is repaired.
        result.frameScoresDb.assign ((size_t) F, -300.0);
        result.repairFrames.assign ((size_t) F, 0);
        return result;
    }
    const auto B = timing.detectionFramesBefore, A = timing.detectionFramesAfter;
    const auto P1 = timing.minProminenceDistance, P2 = timing.maxProminenceDistance;
    const auto frames = (size_t) F;

    std::vector<double> window ((size_t) N);
    for (int j = 0; j < N; ++j)
        window[(size_t) j] = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * j / N);

    std::vector<double> binHz ((size_t) K);
    for (int k = 0; k < K; ++k)
        binHz[(size_t) k] = (double) k * sampleRate / N;
    int kDet = K;
    for (int k = 0; k < K && kDet == K; ++k)
        if (binHz[(size_t) k] >= params.detectionLoHz)
            kDet = k;
    const auto ramp = rampTable (binHz, params.rampLoHz, params.rampHiHz);
    int kRamp = K;
    for (int k = 0; k < K && kRamp == K; ++k)
        if (ramp[(size_t) k] > 0.0)
            kRamp = k;

    // Spectra in double precision through the clamp's own real FFT. One analyser per thread:
    // the FFT and its buffers are working storage.
    struct Analyser
    {
        explicit Analyser (int size) : fft (size), time ((size_t) size), spectrum ((size_t) size / 2 + 1) {}

        Radix2RealFft fft;
        std::vector<double> time;
        std::vector<std::complex<double>> spectrum;
    };
    auto analyse = [&] (Analyser& a, int channel, int frame)
    {
        const auto* in = input.getReadPointer (channel);
        const auto start = frame * H - (N - H);
        auto* time = a.time.data();
        if (start >= 0 && start + N <= S)
            windowed (in + start, window.data(), time, N);
        else
        {
            for (int j = 0; j < N; ++j)
            {
                const auto s = start + j;
                time[j] = s >= 0 && s < S ? (double) in[s] * window[(size_t) j] : 0.0;
            }
        }
        a.fft.forward (a.time.data(), a.spectrum.data());
    };

    // The frames, bins and channels below are independent of one another: they are shared out
    // among threads, and every sum keeps the order of a single thread, so the result does not
    // depend on the thread count. A stop is asked as often as before and answered after the
    // threads are joined. The asks are serialised: the caller's callback is written for one
    // thread, and once it has said stop it is not asked again.
    qv_util::SharedStop stop (shouldStop);
    const auto askStop = [&] (long long step) { return (step & 255) == 0 ? stop() : stop.hasStopped(); };
    const auto stopped = [&]
    {
        if (! stop.hasStopped())
            return false;
        result.audio->makeCopyOf (input);
        result.stopped = true;
        return true;
    };

    // Power, bin-major: all frames of one bin side by side for the sliding windows.
    // Only the bins that detection or repair read are kept: rows from firstUsedBin on. Every
    // value is written below, so the array starts uninitialised. It is a page block: the next
    // chunk takes the same pages again, and they go back to the system with the document.
    const auto firstUsedBin = std::min (kDet, kRamp);
    const auto usedBins = (size_t) (K - firstUsedBin);
    const UninitialisedDoubles power (usedBins * frames);
    const auto rowOf = [&power, firstUsedBin, frames] (int k) { return power.get() + (size_t) (k - firstUsedBin) * frames; };
    qv_util::parallelForBlocks (F, 256, [&] (int begin, int end)
    {
        // A few frames at a time, frame-major here, then stored row by row: one write per bin
        // and frame across the rows would touch a page per bin.
        constexpr int run = 32;
        Analyser a (N);
        std::vector<double> frameMajor ((size_t) run * usedBins);
        for (int first = begin; first < end; first += run)
        {
            const auto last = std::min (end, first + run);
            std::fill (frameMajor.begin(), frameMajor.end(), 0.0);
            for (int i = first; i < last; ++i)
            {
                if (askStop (i))
                    return;
                auto* p = frameMajor.data() + (size_t) (i - first) * usedBins;
                for (int c = 0; c < C; ++c)
                {
                    analyse (a, c, i);
                    for (int k = firstUsedBin; k < K; ++k)
                    {
                        const auto& x = a.spectrum[(size_t) k];
                        auto& value = p[k - firstUsedBin];
                        value = std::max (value, x.real() * x.real() + x.imag() * x.imag());
                    }
                }
            }
            for (size_t b = 0; b < usedBins; ++b)
            {
                auto* row = power.get() + b * frames;
                for (int i = first; i < last; ++i)
                    row[i] = frameMajor[(size_t) (i - first) * usedBins + b];
            }
        }
    });
    if (stopped())
        return result;

    // One per frame: over a megabyte for a chunk, so on a page block too.
    std::vector<SpectralClampDetectionSettings, qv_util::PageBlockAllocator<SpectralClampDetectionSettings>> settings (frames);
    const auto& curve = params.sensitivityCurve;
    for (int i = 0; i < F; ++i)
    {
        auto sensitivity = params.sensitivity;
        if (! curve.empty())
        {
            const auto centre = (long long) i * H + N / 2 - (N - H);
            sensitivity = curve[(size_t) std::clamp (centre, 0LL, (long long) curve.size() - 1)];
        }
        settings[(size_t) i] = getSpectralClampDetectionSettings (sensitivity);
        settings[(size_t) i].thresholdDb += params.thresholdOffsetDb;
    }

    const auto W = B + A;
    std::vector<int> position (frames);
    for (size_t i = 0; i < frames; ++i)
    {
        const auto pct = settings[i].percentile;
        const auto q = pct >= 100.0 ? W - 1 : (std::isfinite (pct) ? (int) std::floor (pct * W / 100.0) : 0);
        position[i] = std::clamp (q, 0, W - 1);
    }

    // Each detection bin's running percentile of its neighbours, summed over the bins in bin
    // order. Blocks of frames run side by side, each with its own window.
    const auto detectionBins = std::max (0, K - kDet);
    std::vector<double> background (frames, 0.0), framePower (frames, 0.0);
    qv_util::parallelForBlocks (F, 2048, [&] (int begin, int end)
    {
        NeighbourWindows windows;
        std::vector<double> levels ((size_t) (end - begin) * 4);
        for (int b = 0; b < detectionBins; b += 4)
        {
            if (askStop ((long long) b * 256))
                return;
            const auto count = std::min (4, detectionBins - b);
            const double* rows[4];
            for (int r = 0; r < count; ++r)
                rows[r] = rowOf (kDet + b + r);
            neighbourPercentiles (rows, count, F, B, A, position.data(), begin, end, windows, levels.data());
            for (int i = begin; i < end; ++i)
                for (int r = 0; r < count; ++r)
                {
                    background[(size_t) i] += std::max (1.0e-30, levels[(size_t) (i - begin) * 4 + (size_t) r]);
                    framePower[(size_t) i] += rows[r][i];
                }
        }
    });
    if (stopped())
        return result;

    result.frameScoresDb.resize (frames);
    std::vector<uint8_t> flagged (frames, 0);
    for (size_t i = 0; i < frames; ++i)
    {
        // Without detection bins both sums are 0; the score is then the floor, not 0 / 0.
        const auto ratio = background[i] > 0.0 ? framePower[i] / background[i] : 0.0;
        result.frameScoresDb[i] = 10.0 * std::log10 (ratio + 1.0e-30);
        flagged[i] = result.frameScoresDb[i] > settings[i].thresholdDb ? 1 : 0;
    }

    const auto& scores = result.frameScoresDb;
    auto stillFlagged = flagged;
    for (int i = 0; i < F; ++i)
    {
        if (! flagged[(size_t) i] || ! (settings[(size_t) i].prominenceDb > 0.0))
            continue;
        auto left = -1.0e9, right = -1.0e9;
        for (int d = P1; d <= P2; ++d)
        {
            if (i - d >= 0)
                left = std::max (left, scores[(size_t) (i - d)]);
            if (i + d < F)
                right = std::max (right, scores[(size_t) (i + d)]);
        }
        const auto t = scores[(size_t) i] - settings[(size_t) i].prominenceDb;
        if (left > t && right > t)
            stillFlagged[(size_t) i] = 0;
    }

    result.repairFrames.assign (frames, 0);
    auto anyFlagged = false;
    for (int i = 0; i < F; ++i)
    {
        if (! stillFlagged[(size_t) i])
            continue;
        anyFlagged = true;
        for (int j = std::max (0, i - 4); j <= std::min (i + 10, F - 1); ++j)
            result.repairFrames[(size_t) j] = 1;
    }
    if (! anyFlagged)
        return result;

    // The frames' squared windows summed at a position of the padded signal, in frame order.
    const auto windowSumAt = [&window, N, H, F] (long long p)
    {
        auto sum = 0.0;
        for (auto i = std::max (0LL, (p - N + H) / H); i <= std::min ((long long) F - 1, p / H); ++i)
            if (p - i * H < N)
                sum += window[(size_t) (p - i * H)] * window[(size_t) (p - i * H)];
        return sum;
    };

    // Targets of the repair frames: the louder of the medians before and after each frame.
    std::vector<int> repairList;
    for (int i = 0; i < F; ++i)
        if (result.repairFrames[(size_t) i])
            repairList.push_back (i);
    const auto R = repairList.size();
    std::vector<double, qv_util::PageBlockAllocator<double>> target (R * (size_t) K, 1.0e-30);
    // Four bins side by side, the groups of four shared out.
    const auto repairBins = std::max (0, K - kRamp);
    qv_util::parallelForBlocks ((repairBins + 3) / 4, 2, [&] (int begin, int end)
    {
        NeighbourWindows windows;
        std::vector<double> levels (R * 4);
        for (int k = kRamp + 4 * begin; k < std::min (K, kRamp + 4 * end); k += 4)
        {
            if (askStop ((long long) (k - kRamp) * 256))
                return;
            const auto count = std::min (4, K - k);
            const double* rows[4];
            for (int r = 0; r < count; ++r)
                rows[r] = rowOf (k + r);
            neighbourMedians (rows, count, F, B, A, repairList.data(), R, windows, levels.data());
            for (size_t n = 0; n < R; ++n)
                for (int r = 0; r < count; ++r)
                    target[n * (size_t) K + (size_t) (k + r)] = std::max (1.0e-30, levels[n * 4 + (size_t) r]);
        }
    });
    if (stopped())
        return result;

    const auto m2 = params.repairMultiplier * params.repairMultiplier;
    // The write pointers are taken here: taking one marks the buffer as not cleared.
    std::vector<float*> outputs ((size_t) C);
    for (int c = 0; c < C; ++c)
        outputs[(size_t) c] = result.audio->getWritePointer (c);

    // Frames less than a frame length apart overlap: each group of such frames adds up its
    // removed parts in a span of its own, in frame order, and only that span is written back.
    // The spans of two groups do not overlap and every group reads only the input, so the
    // groups of all channels are shared out among threads.
    const auto overlapFrames = (N + H - 1) / H;
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t groupStart = 0; groupStart < R;)
    {
        auto groupEnd = groupStart + 1;
        while (groupEnd < R && repairList[groupEnd] - repairList[groupEnd - 1] < overlapFrames)
            ++groupEnd;
        groups.emplace_back (groupStart, groupEnd);
        groupStart = groupEnd;
    }
    const auto G = (int) groups.size();
    qv_util::parallelForBlocks (C * G, 8, [&] (int begin, int end)
    {
        Analyser a (N);
        std::vector<double> accumulator;
        std::vector<std::complex<double>> removed ((size_t) K);
        std::vector<double> removedTime ((size_t) N);
        for (int item = begin; item < end; ++item)
        {
            const auto c = item / G;
            const auto [groupStart, groupEnd] = groups[(size_t) (item % G)];
            const auto* in = input.getReadPointer (c);
            auto* out = outputs[(size_t) c];
            const auto firstFrame = repairList[groupStart];
            const auto spanStart = (long long) firstFrame * H;
            accumulator.assign ((size_t) (repairList[groupEnd - 1] - firstFrame) * (size_t) H + (size_t) N, 0.0);
            auto anyRemoved = false;
            for (auto r = groupStart; r < groupEnd; ++r)
            {
                if (askStop ((long long) r))
                    return;
                const auto i = repairList[r];
                analyse (a, c, i);
                std::fill (removed.begin(), removed.end(), std::complex<double>());
                auto removesSomething = false;
                for (int k = kRamp; k < K; ++k)
                {
                    const auto& x = a.spectrum[(size_t) k];
                    const auto e = std::min (std::log (m2 * target[r * (size_t) K + (size_t) k] / std::max (1.0e-30, std::norm (x))), 0.0)
                                   * 0.5 * ramp[(size_t) k];
                    if (e < 0.0)
                    {
                        removed[(size_t) k] = x * (1.0 - std::exp (e));
                        removesSomething = true;
                    }
                }
                if (! removesSomething)
                    continue;
                anyRemoved = true;

                // Normalised: the inverse of the forward transform is the identity.
                a.fft.inverse (removed.data(), removedTime.data());
                auto* acc = accumulator.data() + (size_t) (i - firstFrame) * (size_t) H;
                for (int j = 0; j < N; ++j)
                    acc[j] += removedTime[(size_t) j] * window[(size_t) j];
            }
            if (! anyRemoved)
                continue;

            // Padded position p is sample p - (N - H).
            for (size_t j = 0; j < accumulator.size(); ++j)
            {
                const auto p = spanStart + (long long) j;
                const auto sample = p - (N - H);
                const auto acc = accumulator[j];
                if (acc != 0.0 && sample >= 0 && sample < S)
                    out[sample] = (float) ((double) in[sample] - acc / std::max (1.0e-12, windowSumAt (p)));
            }
        }
    });
    stopped();
    return result;
}

void spectralClampRepairInPlace (juce::AudioBuffer<float>& buffer, double sampleRate, const SpectralClampParams& params)
{
    auto result = spectralClampRepair (buffer, sampleRate, params);
    if (buffer.getNumSamples() == 0)
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        if (result.audio->hasBeenCleared())
        {
            if (! buffer.hasBeenCleared())
                buffer.clear (c, 0, buffer.getNumSamples());
        }
        else
        {
            buffer.copyFrom (c, 0, *result.audio, c, 0, buffer.getNumSamples());
        }
    }
}
} // namespace qv_dsp
