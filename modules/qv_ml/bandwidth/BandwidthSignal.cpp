/*
 * Filters, analyses and re-levels mono float signals at 44100 Hz through real FFTs. Long filters
 * transform a whole padded signal at once, while the level cap and the cut-off search work on
 * short overlapping frames. The expander runs in two steps: block gains are derived from the dry
 * signal first and applied to the added signal afterwards. Calls share two things only, the pool
 * of idle transforms and the cache of filter gain tables; all else lives in the call. Work is
 * split so that each thread writes its own range, which keeps the results independent of the
 * thread count.
 */
#include "BandwidthSignal.h"

#include <qv_util/misc/ParallelFor.h>
#include <qv_util/misc/RecentValues.h>
#include "../spectral/BandFrameSpectrum.h"

#include <qv_dsp/fft/RealFft.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>

namespace qv_ml::bwe
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Threads at most for one stage of a signal; a stereo block runs two such signals at once.
    constexpr int maxSignalThreads = 4;

    // Threads at most for a stage made of short frames: each holds only a small transform, so
    // more of them cost no memory to speak of.
    constexpr int maxFrameThreads = 8;

    // Divides by size rather than size - 1, so the window is one period of a cosine: size 4 gives
    // 0, 0.5, 1, 0.5, and the closing 0 belongs to the next period.
    std::vector<float> periodicHann (int size)
    {
        std::vector<float> w ((size_t) size);

        for (int i = 0; i < size; ++i)
            w[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / size));

        return w;
    }

    /** A real FFT of the given size, lent out for one use. The transforms' tables are shared
        by size anyway; kept transforms spare their tens of megabytes of working buffers being
        made again. A transform serves one user at a time, so threads working side by side
        borrow one each; a few at most are kept, so that requests of ever new lengths do not
        pile them up, and only until releaseIdleTransforms. */
    class FftLease
    {
    public:
        explicit FftLease (int size)
        {
            {
                // The lock sits in a scope of its own, so that making a new transform below does
                // not hold up other threads that borrow or return one.
                const std::lock_guard<std::mutex> lock (poolLock());
                auto& idle = pool();

                // Searches from the back, where the most recently returned transforms are. The
                // loop must end right after the erase, which invalidates the iterator.
                for (auto it = idle.end(); it != idle.begin();)
                    if ((*--it)->getSize() == size)
                    {
                        plan = std::move (*it);
                        idle.erase (it);
                        break;
                    }
            }

            if (plan == nullptr)
                plan = std::make_unique<qv_dsp::RealFft> (size);
        }

        // Gives the transform back even when the user of the lease throws. Returned ones go to the
        // end, so the front is the one idle for longest, and it is the one dropped when a ninth
        // arrives.
        ~FftLease()
        {
            const std::lock_guard<std::mutex> lock (poolLock());
            auto& idle = pool();
            idle.push_back (std::move (plan));

            if (idle.size() > maxIdle)
                idle.erase (idle.begin());
        }

        // A copy would hand one transform to two users and return it to the pool twice.
        FftLease (const FftLease&) = delete;
        FftLease& operator= (const FftLease&) = delete;

        qv_dsp::RealFft& operator*() const noexcept { return *plan; }
        qv_dsp::RealFft* operator->() const noexcept { return plan.get(); }

        // Empties the idle pool only. Transforms on loan at that moment are untouched and join the
        // pool again when their leases end.
        static void releaseIdle()
        {
            // Declared before the lock so that it is destroyed after it: the transforms are then
            // freed with the pool already unlocked.
            std::vector<std::unique_ptr<qv_dsp::RealFft>> released;
            const std::lock_guard<std::mutex> lock (poolLock());
            released.swap (pool());
        }

    private:
        static constexpr size_t maxIdle = 8;

        static std::mutex& poolLock()
        {
            static std::mutex lock;
            return lock;
        }

        static std::vector<std::unique_ptr<qv_dsp::RealFft>>& pool()
        {
            static std::vector<std::unique_ptr<qv_dsp::RealFft>> idle;
            return idle;
        }

        std::unique_ptr<qv_dsp::RealFft> plan;
    };

    /** body (i) for every bin 0 .. count - 1, the bins shared out between threads. */
    template <typename Body>
    void forEachBin (int count, Body&& body)
    {
        // One thread for each full 65536 bins, from 1 to 4: 200000 bins make 3 parts, namely 0 ..
        // 66665, 66666 .. 133332 and 133333 .. 199999. A small spectrum stays in one part.
        const int parts = std::clamp (count / 65536, 1, maxSignalThreads);

        qv_util::parallelFor (parts, parts,
                     [&] (int part)
                     {
                         // The product is taken in 64 bits, since a large bin count times the part
                         // number could overflow an int. Each end is computed as the next part's
                         // start, so no bin is missed or done twice.
                         const int end = (int) ((int64_t) count * (part + 1) / parts);

                         for (int i = (int) ((int64_t) count * part / parts); i < end; ++i)
                             body (i);
                     });
    }

    /** spectrum[i] *= gain (i * rate / N) for every bin. */
    void applyGains (std::vector<std::complex<float>>& spectrum, int N, const std::function<float (double hz)>& gain)
    {
        // Bin i of an N-point transform lies at i * sampleRate / N Hz. The gain function is called
        // from several threads at once for a large spectrum, so it must not change shared state.
        forEachBin ((int) spectrum.size(), [&] (int i) { spectrum[(size_t) i] *= gain ((double) i * sampleRate / N); });
    }

    /** spectrum[i] *= gains[i] for every bin. */
    void applyTable (std::vector<std::complex<float>>& spectrum, const std::vector<float>& gains)
    {
        forEachBin ((int) std::min (spectrum.size(), gains.size()), [&] (int i) { spectrum[(size_t) i] *= gains[(size_t) i]; });
    }

    /** The filters that every block asks for again (the crossover, the expander's bands).
        Their per-bin gains, from a tangent, a power or a logarithm per bin, cost as much as a
        transform: they are worked out once per transform size and kept, a few at most. */
    enum class Filter
    {
        crossover,
        bandPass,
    };

    // The gain function is not part of the key. It must therefore follow entirely from filter, a
    // and b, or a table made for another curve would be returned. The shared pointer keeps a table
    // alive for its user even after the cache has dropped it.
    std::shared_ptr<const std::vector<float>> gainTable (Filter filter, double a, double b, int N,
                                                         const std::function<float (double hz)>& gain)
    {
        static qv_util::RecentValues<std::tuple<Filter, double, double, int>, std::vector<float>> kept (8);

        return kept.get ({ filter, a, b, N },
                         [&]
                         {
                             // A real transform of N samples has N / 2 + 1 bins, from 0 Hz up to
                             // Nyquist.
                             auto table = std::make_shared<std::vector<float>> ((size_t) (N / 2 + 1));
                             forEachBin ((int) table->size(), [&] (int i) { (*table)[(size_t) i] = gain ((double) i * sampleRate / N); });
                             return table;
                         });
    }

    /** Mirrors an index into 0 .. count - 1 (-1 -> 0, count -> count - 1), clamped for tiny counts. */
    int mirror (int index, int count)
    {
        if (index < 0)
            index = -index - 1;
        if (index >= count)
            index = 2 * count - index - 1;
        // A reflection can overshoot when there are fewer entries than the reach of the index:
        // with count 1, index -3 becomes 2, then -1, and is clamped to 0.
        return std::clamp (index, 0, count - 1);
    }
} // namespace

void releaseIdleTransforms()
{
    FftLease::releaseIdle();
}

// Runs fn on windows of a samples that overlap by b and joins the answers with linear cross-fades.
// The last window is moved back to end at the signal's end, so it may overlap its neighbour by
// more than b. fn runs on up to four threads at once and must return at least a values; further
// ones are ignored. An empty signal still calls fn once, with a window of zeros.
std::vector<float> processInOverlappingWindows (const std::vector<float>& signal, int a, int b,
                                                const std::function<std::vector<float> (const std::vector<float>&)>& fn)
{
    const int n = (int) signal.size();
    std::vector<float> output ((size_t) n, 0.0f);

    if (a <= 0)
        return output;

    // Keeps the step at 1 or more; with an overlap as long as the window the loop over the starts
    // would never end.
    b = std::clamp (b, 0, a - 1);
    const int step = a - b;

    std::vector<int> starts;
    // Stops before the first window that would reach the end, which the line after the loop adds.
    // For n = 20, a = 8, b = 3 the starts are 0, 5, 10 and then 12.
    for (int s = 0; s + a < n; s += step)
        starts.push_back (s);
    starts.push_back (std::max (n - a, 0));

    const int count = (int) starts.size();
    std::vector<int> fadeStarts ((size_t) count);

    // The last window fades in over the final b samples of the one before it, not from its own
    // start. With starts 10 and 12, a = 8 and b = 3 that is 10 + 8 - 3 = 15, so samples 12 to 14
    // of the last answer go unused.
    for (int w = 0; w < count; ++w)
        fadeStarts[(size_t) w] = w == 0 ? 0 : (w == count - 1 ? starts[(size_t) w - 1] + a - b : starts[(size_t) w]);

    // With b = 3 the ramps run 0, 0.5, 1 and 1, 0.5, 0, so the two weights add up to 1 at each
    // sample. The floor of 1 avoids a division by zero for b = 1, where the older window keeps the
    // single shared sample.
    const float rampLength = (float) std::max (b - 1, 1);

    // The windows are independent: a few at a time run side by side, and are then added in
    // window order, as one thread would.
    std::vector<std::vector<float>> answers ((size_t) std::min (count, maxSignalThreads));

    for (int batch = 0; batch < count; batch += (int) answers.size())
    {
        const int inBatch = std::min ((int) answers.size(), count - batch);

        qv_util::parallelFor (inBatch, inBatch,
                     [&] (int k)
                     {
                         const int start = starts[(size_t) (batch + k)];
                         // Only a signal shorter than the window gives fewer than a samples here;
                         // the rest of the buffer stays zero and its answer is not written out.
                         const int valid = std::min (n - start, a);
                         std::vector<float> buffer ((size_t) a, 0.0f);
                         std::copy (signal.begin() + start, signal.begin() + start + valid, buffer.begin());
                         answers[(size_t) k] = fn (buffer);

                         if ((int) answers[(size_t) k].size() < a)
                             throw std::runtime_error ("processInOverlappingWindows: a window gave " + std::to_string (answers[(size_t) k].size())
                                                       + " values instead of " + std::to_string (a));
                     });

        for (int w = batch; w < batch + inBatch; ++w)
        {
            const int start = starts[(size_t) w];
            const int valid = std::min (n - start, a);
            const auto& y = answers[(size_t) (w - batch)];
            const bool first = w == 0, last = w == count - 1;
            // Both are positions inside the window: m is where its fade-in begins, o where its
            // fade-out begins. While b is at most half of a, the two fades of one window do not
            // meet and the weights keep their sum of 1.
            const int m = fadeStarts[(size_t) w] - start;
            const int o = last ? valid : fadeStarts[(size_t) w + 1] - start;
            const int end = std::min (o + b, valid);

            for (int i = std::max (m, 0); i < end; ++i)
            {
                float weight = 1.0f;

                if (! first && i < m + b)
                    weight *= (float) (i - m) / rampLength;
                if (! last && i >= o)
                    weight *= 1.0f - (float) (i - o) / rampLength;

                output[(size_t) (start + i)] += weight * y[(size_t) i];
            }
        }
    }

    return output;
}

namespace
{
    /** applySpectralGain, with `scale` multiplying the spectrum of the transform size used. */
    std::vector<float> filterSpectrally (const std::vector<float>& signal, int fftSize,
                                         const std::function<void (std::vector<std::complex<float>>&, int N)>& scale)
    {
        const int length = (int) signal.size();

        if (length == 0)
            return {};

        // A longer signal than the transform would wrap around: widen the transform instead.
        // One buffer holds the signal, its spectrum and the filtered signal by turns.
        const int N = std::max (fftSize, length + (length & 1));
        // N / 2 + 1 complex values hold N + 2 floats, enough for the N real samples. They start as
        // zeros, so whatever lies behind the signal is already the padding.
        std::vector<std::complex<float>> spectrum ((size_t) (N / 2 + 1));
        auto* time = reinterpret_cast<float*> (spectrum.data());
        std::copy (signal.begin(), signal.end(), time);

        {
            const FftLease fft (N);
            fft->forward (time, spectrum.data());
            scale (spectrum, N);
            fft->inverse (spectrum.data(), time);
        }

        // The forward and inverse transforms together scale the signal by N, which this takes out
        // again.
        const auto factor = 1.0f / (float) N;
        std::vector<float> result ((size_t) length);
        for (int i = 0; i < length; ++i)
            result[(size_t) i] = time[i] * factor;
        return result;
    }
} // namespace

std::vector<float> applySpectralGain (const std::vector<float>& signal, int fftSize, const std::function<float (double hz)>& gain)
{
    return filterSpectrally (signal, fftSize, [&gain] (std::vector<std::complex<float>>& spectrum, int N) { applyGains (spectrum, N, gain); });
}

namespace
{
    /** One forward transform of a signal, filtered by as many gains as asked for. Each
        filtered copy is made, transformed back and used in one buffer. */
    class SharedSpectrum
    {
    public:
        SharedSpectrum (const std::vector<float>& signal, int fftSize)
            : length ((int) signal.size()), N (std::max (fftSize, length + (length & 1))), spectrum ((size_t) (N / 2 + 1))
        {
            std::copy (signal.begin(), signal.end(), reinterpret_cast<float*> (spectrum.data()));
            const FftLease fft (N);
            fft->forward (reinterpret_cast<const float*> (spectrum.data()), spectrum.data());
        }

        /** use (samples) on the signal's `length` samples filtered by gain; may be called from
            several threads at once. */
        template <typename Use>
        auto filtered (Filter filter, double a, double b, const std::function<float (double)>& gain, Use&& use) const
        {
            // Works on a copy, because the stored spectrum serves further bands, possibly at the
            // same moment.
            auto scaled = spectrum;
            applyTable (scaled, *gainTable (filter, a, b, N, gain));
            auto* time = reinterpret_cast<float*> (scaled.data());
            {
                const FftLease fft (N);
                fft->inverse (scaled.data(), time);
            }
            const auto scale = 1.0f / (float) N;
            for (int i = 0; i < length; ++i)
                time[i] *= scale;
            // The samples live in the local buffer, so use must return a value of its own and not
            // the pointer or anything that refers to it.
            return use (static_cast<const float*> (time));
        }

    private:
        // The order matters: members are initialised as declared, N is computed from length, and
        // the spectrum's size from N.
        int length, N;
        std::vector<std::complex<float>> spectrum;
    };
} // namespace

// Finds the smallest even size of at least n whose only prime factors are 2, 3 and 5, sizes that
// FFTs handle quickly. For 97 it tries 98, which leaves 49, and then returns 100. Values below 2
// give 2.
int nextFftSize (int n)
{
    int candidate = std::max (n, 1);
    candidate += candidate & 1;

    for (;; candidate += 2)
    {
        int rest = candidate;

        for (int p : { 2, 3, 5 })
            while (rest % p == 0)
                rest /= p;

        if (rest == 1)
            return candidate;
    }
}

std::vector<float> crossoverLowpass (const std::vector<float>& signal, float cutoffHz)
{
    const double logCutoff = std::log2 ((double) cutoffHz);
    const auto gain = [logCutoff] (double f)
    {
        // t falls from 1 to 0 over the quarter octave below the cut-off, so the gain is 1 up to
        // about 252 Hz and 0 from 300 Hz for a cut-off of 300 Hz. The floor of 1 Hz keeps the
        // logarithm finite for bin 0.
        const double t = std::clamp (4.0 * (logCutoff - std::log2 (std::max (f, 1.0))), 0.0, 1.0);
        return (float) (0.5 - 0.5 * std::cos (pi * t));
    };
    // The extra 22050 zeros, half a second, take up the filter's ringing, which would otherwise
    // wrap round from one end of the signal to the other.
    return filterSpectrally (signal, nextFftSize ((int) signal.size() + 22050),
                             [&] (std::vector<std::complex<float>>& spectrum, int N)
                             { applyTable (spectrum, *gainTable (Filter::crossover, cutoffHz, 0.0, N, gain)); });
}

// The high part is what the low-pass leaves over, so low and high add up to the signal again apart
// from rounding, whatever the shape of the crossover.
std::vector<float> crossoverHighpass (const std::vector<float>& signal, float cutoffHz)
{
    auto low = crossoverLowpass (signal, cutoffHz);

    for (size_t i = 0; i < low.size(); ++i)
        low[i] = signal[i] - low[i];

    return low;
}

// Measures a and b in third-octave bands per frame and turns a down wherever it is more than capDb
// above b; it never turns anything up. The gains are applied to source if given, otherwise to a.
// The result has the length of the shorter of a and b. cutoffHz must be above 0, or the band edges
// would never reach Nyquist.
std::vector<float> levelCap (const std::vector<float>& a, const std::vector<float>& b, float cutoffHz, float capDb,
                             const std::vector<float>* source)
{
    const int n = (int) std::min (a.size(), b.size());
    const auto& src = source != nullptr ? *source : a;
    constexpr int frameSize = BandFrameAnalysis::frameSize;
    constexpr int hop = BandFrameAnalysis::hop;
    constexpr int bins = frameSize / 2 + 1;
    const int M = (n + hop - 1) / hop + 1;

    // Third-octave bands from fc / sqrt 2; the last edge is the first at or above Nyquist.
    std::vector<double> edges { (double) cutoffHz / std::sqrt (2.0) };
    // A cut-off of 8000 Hz gives the edges 5657, 7127, 8980, 11314, 14254, 17959 and 22627, which
    // make six bands.
    while (edges.back() < 22050.0)
        edges.push_back (edges.back() * std::pow (2.0, 1.0 / 3.0));

    // Bins that stay at -1 lie outside the bands and pass with their level unchanged.
    std::vector<int> bandOfBin ((size_t) bins, -1);
    int bandCount = 0;

    for (size_t k = 0; k + 1 < edges.size(); ++k)
    {
        bool any = false;

        for (int j = 0; j < bins; ++j)
        {
            const double f = j * sampleRate / frameSize;

            if (f >= edges[k] && f < edges[k + 1])
            {
                bandOfBin[(size_t) j] = bandCount;
                any = true;
            }
        }

        // A band too narrow to contain a bin gets no number, so the numbers stay consecutive and
        // each band has at least one bin.
        if (any)
            ++bandCount;
    }

    const auto window = periodicHann (frameSize);

    /** One thread's frame transform: a plan, a frame and a spectrum of its own. */
    struct FrameWork
    {
        explicit FrameWork (const std::vector<float>& w) : fft (frameSize)
        {
            analysis.window = w;
            // Points at this object's own transform, so a FrameWork must stay where it was made: a
            // copy would go on using the transform of the first.
            analysis.realFft = &fft;
        }

        qv_dsp::RealFft fft;
        BandFrameAnalysis analysis;
        std::vector<std::complex<float>> spectrum;
        std::vector<float> frame = std::vector<float> ((size_t) frameSize);
    };

    // Frames are independent: each part of the frame range is analysed on a thread of its own,
    // and every value is summed in the same order as by one thread.
    const int parts = std::clamp (M / 256, 1, maxFrameThreads);

    std::vector<double> energyA ((size_t) bandCount * (size_t) M, 0.0), energyB ((size_t) bandCount * (size_t) M, 0.0);
    const double scale = std::ldexp (1.0, -18);

    if (bandCount > 0)
    {
        // The first half of the tasks measures a, the second half b. Each task writes only the
        // entries of its own frames, so the shared tables need no lock.
        qv_util::parallelFor (2 * parts, 2 * parts,
                     [&] (int task)
                     {
                         const int pass = task / parts, part = task % parts;
                         const auto& signal = pass == 0 ? a : b;
                         auto& energy = pass == 0 ? energyA : energyB;
                         FrameWork work (window);

                         for (int m = (int) ((int64_t) M * part / parts); m < (int) ((int64_t) M * (part + 1) / parts); ++m)
                         {
                             frameSpectrum (work.analysis, signal.data(), n, m, work.spectrum);

                             for (int j = 0; j < bins; ++j)
                                 if (const int band = bandOfBin[(size_t) j]; band >= 0)
                                     energy[(size_t) band * (size_t) M + (size_t) m] += (double) std::norm (work.spectrum[(size_t) j]) * scale;
                         }
                     });
    }

    const double capPower = std::pow (10.0, capDb / 10.0);
    std::vector<float> gains ((size_t) bandCount * (size_t) M, 1.0f);

    for (int band = 0; band < bandCount; ++band)
    {
        const auto* ea = energyA.data() + (size_t) band * (size_t) M;
        const auto* eb = energyB.data() + (size_t) band * (size_t) M;
        std::vector<float> raw ((size_t) M);

        for (int m = 0; m < M; ++m)
        {
            double sa = 0.0, sb = 0.0;

            // Averages six frames, from three before to two after, mirrored at the ends, so that a
            // single loud frame does not set the gain alone.
            for (int d = -3; d <= 2; ++d)
            {
                sa += ea[mirror (m + d, M)];
                sb += eb[mirror (m + d, M)];
            }

            sa /= 6.0;
            sb /= 6.0;
            // The root turns the power ratio into an amplitude gain. With a cap of 6 dB, capPower
            // is 3.98; if a has 16 times the power of b, the gain is sqrt (3.98 / 16) = 0.5, which
            // brings a from 12 dB to 6 dB above b. Where b is silent the gain is 0, and the floor
            // keeps a silent a from dividing by zero.
            raw[(size_t) m] = (float) std::min (1.0, std::sqrt (std::max (0.0, capPower * sb) / (std::max (0.0, sa) + 1e-14)));
        }

        // A second smoothing over three frames softens the steps between neighbouring gains. It
        // reads from raw, so values already smoothed do not feed into later ones.
        for (int m = 0; m < M; ++m)
            gains[(size_t) band * (size_t) M + (size_t) m] = (raw[(size_t) mirror (m - 1, M)] + raw[(size_t) m] + raw[(size_t) mirror (m + 1, M)]) / 3.0f;
    }

    std::vector<double> num ((size_t) n, 0.0), den ((size_t) n, 0.0);
    const int srcLength = (int) std::min ((size_t) n, src.size());

    // Overlap-add by parts of the output: a part takes every frame that reaches into it, in
    // frame order, and adds only to its own samples, so each sum keeps the one-thread order.
    qv_util::parallelFor (parts, parts,
                 [&] (int part)
                 {
                     const int t0 = (int) ((int64_t) n * part / parts), t1 = (int) ((int64_t) n * (part + 1) / parts);

                     // Happens for an empty signal, whose only part runs from 0 to 0.
                     if (t0 >= t1)
                         return;

                     FrameWork work (window);
                     // Frame m covers m * hop - frameSize / 2 up to frameSize samples on. If
                     // frames had 8 samples and a hop of 4, a part starting at 100 would begin
                     // with frame 25, covering 96 .. 103, since frame 24 ends at 99.
                     const int firstFrame = std::max (0, (t0 + frameSize / 2 - frameSize + hop) / hop);
                     const int lastFrame = std::min (M - 1, (t1 - 1 + frameSize / 2) / hop);

                     for (int m = firstFrame; m <= lastFrame; ++m)
                     {
                         frameSpectrum (work.analysis, src.data(), srcLength, m, work.spectrum);

                         for (int j = 0; j < bins; ++j)
                             if (const int band = bandOfBin[(size_t) j]; band >= 0)
                                 work.spectrum[(size_t) j] *= gains[(size_t) band * (size_t) M + (size_t) m];

                         work.fft.inverse (work.spectrum.data(), work.frame.data());

                         for (int k = 0; k < frameSize; ++k)
                         {
                             const int t = m * hop - frameSize / 2 + k;

                             if (t >= t0 && t < t1)
                             {
                                 const float w = window[(size_t) k];
                                 // The window given to the analysis is applied a second time here,
                                 // and den collects its square, so that the division at the end
                                 // evens out the overlapping frames.
                                 num[(size_t) t] += (double) w * (work.frame[(size_t) k] * (1.0f / (float) frameSize));
                                 den[(size_t) t] += (double) w * w;
                             }
                         }
                     }
                 });

    std::vector<float> result ((size_t) n);

    // Where hardly any window weight has gathered, the quotient would magnify rounding noise, so
    // the sum is taken as it is.
    for (int t = 0; t < n; ++t)
        result[(size_t) t] = (float) (den[(size_t) t] > 1e-10 ? num[(size_t) t] / den[(size_t) t] : num[(size_t) t]);

    return result;
}

namespace
{
    /** Order-8 band-pass lo .. hi on the bilinear frequency axis. */
    std::function<float (double)> bandPass (double lo, double hi)
    {
        const double tl = std::tan (pi * lo / sampleRate);
        const double th = std::tan (pi * hi / sampleRate);

        return [tl, th] (double f)
        {
            // The frequency is held just below Nyquist, where the tangent grows without bound.
            const double t = std::tan (pi * std::min (f, 22045.59) / sampleRate);
            // x is -1 at lo, 0 at the centre and 1 at hi, so the gain is 0.5 at both edges and 1
            // in between. The even power makes the sign irrelevant. At 0 Hz the floor under t
            // avoids a division by zero, and x becomes so large that the gain is practically 0.
            const double x = (t * t - tl * th) / (std::max (t, 1e-9) * (th - tl));
            return (float) (1.0 / (1.0 + std::pow (x, 16.0)));
        };
    }

    /** Level in dB of each whole 220-sample block of the first n samples of a band-passed signal. */
    std::vector<double> blockLevels (const float* filtered, int n)
    {
        // A block lasts about 5 ms, and samples after the last whole one are not measured: 1000
        // samples give 4 blocks and leave out 120.
        const int blocks = n / 220;
        std::vector<double> levels ((size_t) blocks);

        for (int i = 0; i < blocks; ++i)
        {
            double sum = 0.0;

            for (int k = 0; k < 220; ++k)
            {
                const double v = filtered[(size_t) (i * 220 + k)];
                sum += v * v;
            }

            // The floor puts digital silence at -140 dB instead of minus infinity.
            levels[(size_t) i] = 10.0 * std::log10 (sum / 220.0 + 1e-14);
        }

        return levels;
    }

    /** Block levels of the signal behind `spectrum` band-passed to lo .. hi. */
    std::vector<double> bandLevels (const SharedSpectrum& spectrum, double lo, double hi, int n)
    {
        return spectrum.filtered (Filter::bandPass, lo, hi, bandPass (lo, hi), [n] (const float* band) { return blockLevels (band, n); });
    }

    // Averages the powers, not the decibels, so loud blocks dominate: levels of 0 and -20 dB give
    // about -3 dB, not -10. An empty list gives -300 dB.
    double powerMean (const std::vector<double>& levels)
    {
        double sum = 0.0;

        for (auto v : levels)
            sum += std::pow (10.0, v / 10.0);

        return 10.0 * std::log10 ((levels.empty() ? 0.0 : sum / (double) levels.size()) + 1e-30);
    }
} // namespace

std::vector<float> expandAdded (const std::vector<float>& dry, const std::vector<float>& added, float cutoffHz, float depthDb)
{
    return applyExpanderGains (expanderGains (dry, (int) std::min (dry.size(), added.size()), cutoffHz, depthDb), added);
}

// Works out one gain per 220-sample block from how far the dry signal's upper band has dropped
// below its recent peak, so that the added signal can follow the dry one's dynamics. depthDb is
// negative, the gain in dB at full drop. A depth of 0 or more, or less than one block of signal,
// gives empty gains, which applyExpanderGains treats as no change.
ExpanderGains expanderGains (const std::vector<float>& dry, int length, float cutoffHz, float depthDb)
{
    const int n = std::clamp (length, 0, (int) dry.size());

    if (n < 220 || depthDb >= 0.0f)
        return {};

    // The three candidate bands share one forward transform of the dry signal. The first two
    // are filtered side by side (the expander is the longest of the stages beside the lows);
    // the third, seldom needed, only when the first two ask for it.
    SharedSpectrum spectrum ({ dry.begin(), dry.begin() + n }, nextFftSize (n + 22050));
    std::vector<double> hi, ref;
    qv_util::parallelFor (2, 2,
                          [&] (int band)
                          {
                              // The lower edge is limited to 8000 Hz so that it stays below the
                              // upper one even for a high cut-off. The two tasks write to
                              // different vectors and only read the spectrum.
                              if (band == 0)
                                  hi = bandLevels (spectrum, std::min ((double) cutoffHz, 8000.0), 16000.0, n);
                              else
                                  ref = bandLevels (spectrum, 1000.0, 4000.0, n);
                          });

    // If the upper band is more than 45 dB below 1000 .. 4000 Hz, it holds too little to follow,
    // and the octave under the cut-off takes its place. With ref at -20 dB this happens for hi
    // below -65 dB.
    if (powerMean (ref) - 45.0 > powerMean (hi))
        hi = bandLevels (spectrum, cutoffHz / 2.0, cutoffHz, n);

    const int blocks = (int) hi.size();
    std::vector<double> gains ((size_t) blocks);

    for (int i = 0; i < blocks; ++i)
    {
        double peak = hi[(size_t) i];

        // The peak covers this block and the 12 before it, about 65 ms, and never looks ahead.
        for (int j = std::max (0, i - 12); j <= i; ++j)
            peak = std::max (peak, hi[(size_t) j]);

        // The first 6 dB of a drop are ignored and the effect is complete at 20 dB. For a depth of
        // -12 dB, a block 13 dB under the peak has a drop of 7, half of 14, and gets -6 dB, a
        // factor of 0.5.
        const double drop = std::clamp (peak - hi[(size_t) i] - 6.0, 0.0, 14.0);
        gains[(size_t) i] = std::pow (10.0, (drop / 14.0) * depthDb / 20.0);
    }

    std::vector<double> smooth ((size_t) blocks);

    for (int i = 0; i < blocks; ++i)
    {
        double sum = 0.0;

        // Averages five blocks and repeats the first or last one beyond the ends.
        for (int d = -2; d <= 2; ++d)
            sum += gains[(size_t) std::clamp (i + d, 0, blocks - 1)];

        smooth[(size_t) i] = sum / 5.0;
    }

    return { n, std::move (smooth) };
}

// Interpolates the block gains to single samples. Samples past the length the gains were made for
// come back as they were, and empty gains return the whole signal unchanged.
std::vector<float> applyExpanderGains (const ExpanderGains& gains, const std::vector<float>& added)
{
    const auto& smooth = gains.blocks;
    const int n = std::min (gains.length, (int) added.size());
    const int blocks = (int) smooth.size();

    if (n <= 0 || blocks == 0)
        return added;

    auto out = added;

    // Each sample takes its own gain: stretches of the signal go side by side.
    qv_util::parallelForBlocks (n, 1 << 16,
                                [&] (int begin, int end)
                                {
                                    for (int t = begin; t < end; ++t)
                                    {
                                        // A gain belongs to the middle of its block, so block 0
                                        // counts at sample 110. Sample 275 gives p = 0.75, three
                                        // quarters of the way from gain 0 to gain 1. Ahead of the
                                        // first middle and behind the last, the end gains are
                                        // held.
                                        const double p = (t - 110.0) / 220.0;
                                        const int k = (int) std::floor (p);
                                        double g;

                                        if (k < 0)
                                            g = smooth.front();
                                        else if (k < blocks - 1)
                                            g = smooth[(size_t) k] + (smooth[(size_t) k + 1] - smooth[(size_t) k]) * (p - k);
                                        else
                                            g = smooth.back();

                                        out[(size_t) t] = (float) (added[(size_t) t] * g);
                                    }
                                });

    return out;
}

// Measures the mean power around 49 semitones from 1000 to 16000 Hz, in dB relative to the mean of
// 1000 .. 4000 Hz, so the loudness of the input drops out. Gives nothing for input that is too
// short, silent or has too few loud frames.
std::optional<std::vector<double>> semitoneProfile (const float* samples, size_t count)
{
    constexpr int frameSize = 4096, hop = 2048, bins = frameSize / 2 + 1;

    // Also keeps the unsigned subtraction below from wrapping. 16384 samples make only 7 frames,
    // fewer than the 8 needed further down, so a result takes at least 18432 samples.
    if (samples == nullptr || count < 16384)
        return std::nullopt;

    const int frames = (int) ((count - frameSize) / hop + 1);
    const auto window = periodicHann (frameSize);

    qv_dsp::RealFft fft (frameSize);
    std::vector<float> frame ((size_t) frameSize);
    std::vector<std::complex<float>> spectrum ((size_t) bins);
    // The spectra of the frames are all kept, because the loudest frame, which decides which of
    // them count, is known only after the last one.
    std::vector<std::vector<double>> powers ((size_t) frames, std::vector<double> ((size_t) bins));
    std::vector<double> totals ((size_t) frames, 0.0);

    for (int f = 0; f < frames; ++f)
    {
        for (int j = 0; j < frameSize; ++j)
            frame[(size_t) j] = window[(size_t) j] * samples[(size_t) f * hop + (size_t) j];

        fft.forward (frame.data(), spectrum.data());

        for (int j = 0; j < bins; ++j)
        {
            const double p = std::norm (spectrum[(size_t) j]);
            powers[(size_t) f][(size_t) j] = p;
            totals[(size_t) f] += p;
        }
    }

    const double loudest = *std::max_element (totals.begin(), totals.end());
    std::vector<double> sum ((size_t) bins, 0.0);
    int kept = 0;

    for (int f = 0; f < frames; ++f)
    {
        // Leaves out frames 30 dB or more below the loudest, so pauses do not blur the profile.
        // Being "at most" and not "less than", the test also rejects each frame of pure silence,
        // where both sides are 0.
        if (totals[(size_t) f] <= 0.001 * loudest)
            continue;

        ++kept;

        for (int j = 0; j < bins; ++j)
            sum[(size_t) j] += powers[(size_t) f][(size_t) j];
    }

    if (kept < 8)
        return std::nullopt;

    const double binHz = sampleRate / frameSize;
    // The mean per bin, not the sum, makes bands of different widths comparable. The sum over the
    // frames is not divided by their number, as that cancels against ref.
    const auto meanPower = [&] (double lo, double hi)
    {
        double total = 0.0;
        int used = 0;

        for (int j = 0; j < bins; ++j)
        {
            const double f = j * binHz;

            if (f >= lo && f < hi)
            {
                total += sum[(size_t) j];
                ++used;
            }
        }

        return used > 0 ? total / used : 0.0;
    };

    const double ref = meanPower (1000.0, 4000.0);

    if (ref <= 0.0)
        return std::nullopt;

    std::vector<double> levels (49);

    for (int k = 0; k < 49; ++k)
    {
        const double fk = 1000.0 * std::pow (2.0, k / 12.0);
        // The band reaches half a semitone to each side. The lowest, 972 .. 1029 Hz, is about five
        // bins of 10.8 Hz wide, so no band is without bins.
        const double band = meanPower (fk * std::pow (2.0, -1.0 / 24.0), fk * std::pow (2.0, 1.0 / 24.0));
        // The floor limits an empty band to -300 dB and keeps the logarithm finite.
        levels[(size_t) k] = 10.0 * std::log10 (std::max (ref * 1e-30, band) / ref);
    }

    return levels;
}

// Looks for the point above which the spectrum stays almost empty, then walks back down the slope
// to where the level begins to leave the expected curve. Gives nothing if there is no profile or
// no such point. A result lies between 2500 Hz and about 14254 Hz.
std::optional<float> detectCutoff (const float* samples, size_t count)
{
    // One level for each entry of semitoneProfile, in the same order and unit, so the two must
    // keep the same 49 semitones.
    static constexpr double reference[49] = { 6.8,   6.2,   5.8,   5.4,   5.5,   4.9,   4.5,   3.3,   2.2,   0.9,   -0.4,  -1.2,  -1.6,
                                              -1.8,  -1.9,  -2.1,  -2.6,  -3.8,  -5.1,  -5.7,  -5.6,  -5.4,  -6.6,  -8.2,  -9.8,  -10.3,
                                              -10.6, -10.2, -9.4,  -9.2,  -9.9,  -10.9, -11.5, -11.9, -12.3, -12.3, -12.1, -12.3, -12.7,
                                              -13.9, -15.1, -16.4, -15.5, -14.8, -15.1, -18.9, -22.8, -26.7, -28.4 };

    const auto profile = semitoneProfile (samples, count);

    if (! profile)
        return std::nullopt;

    const auto& level = *profile;
    const auto freq = [] (int k) { return 1000.0 * std::pow (2.0, k / 12.0); };

    int b = -1;

    // Tries 3175 to 14254 Hz, lowest first. A band counts only if at least 90 % of those from it
    // up to band 46 are under -45 dB too: from band 30 that is 16 of 17. A single gap in the
    // spectrum is passed over this way, while one stray peak above the cut-off does no harm.
    for (int k = 20; k <= 46 && b < 0; ++k)
    {
        if (level[(size_t) k] >= -45.0)
            continue;

        int below = 0;

        for (int j = k; j <= 46; ++j)
            below += level[(size_t) j] < -45.0 ? 1 : 0;

        if (below >= 0.9 * (46 - k + 1))
            b = k;
    }

    if (b < 0)
        return std::nullopt;

    std::vector<double> diff (49);
    for (int k = 0; k < 49; ++k)
        diff[(size_t) k] = level[(size_t) k] - reference[k];

    const double fb = freq (b);
    std::vector<double> range;

    // Compares the profile with the curve well below the found band, from a quarter to half its
    // frequency but not under 1000 Hz: for 8000 Hz that is 2000 .. 4000 Hz.
    for (int k = 0; k < 49; ++k)
        if (freq (k) >= std::max (1000.0, fb / 4.0) && freq (k) <= fb / 2.0)
            range.push_back (diff[(size_t) k]);

    double median = 0.0;

    if (! range.empty())
    {
        // The median shows how far this signal lies above or below the curve as a whole, without a
        // few odd bands shifting it.
        std::sort (range.begin(), range.end());
        const size_t mid = range.size() / 2;
        median = range.size() % 2 == 1 ? range[mid] : 0.5 * (range[mid - 1] + range[mid]);
    }

    // A band counts as fallen away once it is 4 dB below that usual offset.
    const double F = median - 4.0;

    const auto slope = [&] (int at)
    {
        // The mean fall in dB per semitone over the three steps that end at this band; the limits
        // keep the indices inside the profile.
        const int lo = std::max (at - 3, 0), hi = std::min (at, 48);
        return (level[(size_t) lo] - level[(size_t) hi]) / std::max (hi - lo, 1);
    };

    // Moves down while the next lower band has fallen away too and the level still drops by 1.5 dB
    // or more per semitone. The slope test ends the walk at the top of a steep edge, so a signal
    // that is merely dull further down does not pull the cut-off with it.
    while (b > 0 && freq (b - 1) >= 2500.0 && diff[(size_t) b - 1] < F && slope (b) >= 1.5)
        --b;

    if (b > 0 && freq (b - 1) >= 2500.0)
    {
        // Places the cut-off between two bands where diff crosses F. With F = -4 and diffs of -1
        // and -13, t is 3 / 12 = 0.25, and from 8000 Hz the result is about 8116 Hz. If the walk
        // stopped on the slope, the lower diff is already under F and t becomes 0. The small floor
        // avoids dividing by zero or a negative difference.
        const double t = std::clamp ((diff[(size_t) b - 1] - F) / std::max (1e-6, diff[(size_t) b - 1] - diff[(size_t) b]), 0.0, 1.0);
        return (float) (freq (b - 1) * std::pow (2.0, t / 12.0));
    }

    return (float) std::max (2500.0, freq (b));
}
} // namespace qv_ml::bwe
