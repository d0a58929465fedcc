#include "LinearPhaseFilters.h"

#include <juce_dsp/juce_dsp.h>

#include "../fft/PowerOfTwoFft.h"

#include <qv_util/misc/ParallelFor.h>
#include <qv_util/misc/SharedStop.h>


#include <cmath>

namespace qv_dsp
{
namespace
{
    __attribute__ ((target_clones ("avx2", "default")))
    void multiplySpectra (int count, float* __restrict re, float* __restrict im, const float* __restrict kr,
                          const float* __restrict ki) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            const auto ar = re[k], ai = im[k];
            re[k] = ar * kr[k] - ai * ki[k];
            im[k] = ar * ki[k] + ai * kr[k];
        }
    }
} // namespace

double besselI0 (double x) noexcept
{
    double sum = 1.0, factor = 1.0;
    const auto half = x / 2.0;
    for (int k = 1; k < 50; ++k)
    {
        factor *= half / (double) k;
        const auto term = factor * factor;
        sum += term;
        if (term < 1.0e-12)
            break;
    }
    return sum;
}

double kaiserBeta (double a) noexcept
{
    if (a > 50.0)
        return 0.1102 * (a - 8.7);
    if (a >= 21.0)
        return 0.5842 * std::pow (a - 21.0, 0.4) + 0.07886 * (a - 21.0);
    return 0.0;
}

int estimateKaiserLength (double sampleRate, double transitionHz, double attenuationDb) noexcept
{
    const auto f = (int) std::ceil ((attenuationDb - 8.0) / (2.285 * juce::MathConstants<double>::twoPi * transitionHz / sampleRate));
    return f % 2 == 0 ? f + 1 : f + 2;
}

int kaiserFilterLength (double sampleRate, double attenuationDb, double transitionHz, bool makeOdd) noexcept
{
    const auto a = juce::jlimit (20.0, 140.0, attenuationDb);
    const auto tw = juce::jmax (1.0, transitionHz);
    auto n = (int) std::ceil ((a - 8.0) / (2.285 * juce::MathConstants<double>::twoPi * tw / sampleRate));
    if (makeOdd && n % 2 == 0)
        ++n;
    return juce::jmax (15, n);
}

void kaiserWindow (float* out, int length, double beta) noexcept
{
    if (out == nullptr || length <= 0)
        return;
    if (length == 1)
    {
        out[0] = 1.0f;
        return;
    }
    const auto denominator = besselI0 (beta);
    for (int i = 0; i < length; ++i)
    {
        const auto v = 2.0 * i / (double) (length - 1) - 1.0;
        out[i] = (float) (besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - v * v))) / denominator);
    }
}

std::vector<float> designKaiserLowPass (int numTaps, double cutoffHz, double sampleRate, double attenuationDb)
{
    auto m = numTaps % 2 == 0 ? numTaps + 1 : numTaps;
    m = juce::jmax (m, 15);
    const auto half = (m - 1) / 2;
    const auto wc = cutoffHz / sampleRate * juce::MathConstants<double>::twoPi;
    const auto beta = kaiserBeta (attenuationDb);
    const auto i0Beta = besselI0 (beta);

    std::vector<float> taps ((size_t) m);
    for (int i = -half; i <= half; ++i)
    {
        const auto h = i == 0 ? wc / juce::MathConstants<double>::pi
                              : std::sin (wc * i) / (juce::MathConstants<double>::pi * i);
        const auto v = 2.0 * (i + half) / (double) (m - 1) - 1.0;
        const auto w = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - v * v))) / i0Beta;
        taps[(size_t) (i + half)] = (float) (w * h);
    }

    double sum = 0.0;
    for (auto t : taps)
        sum += t;
    if (sum > 0.0)
    {
        const auto scale = (float) (1.0 / sum);
        for (auto& t : taps)
            t *= scale;
    }
    return taps;
}

namespace
{
    /** Reads `count` input samples of a channel from position `start` into `into`. */
    using ReadInput = std::function<void (int channel, int start, int count, float* into)>;

    /** Convolves `length` input samples of every channel (read through `read`) with the
        kernel, centred on it, by overlap-add in blocks: output t is the full convolution at
        t + tail / 2. Outputs from outputOffset on, outputLength of them, go to `outputs`,
        each written once its sum is complete. That is after the input at the same place and
        tail / 2 samples on has been read, so the outputs may overwrite the input. Channels
        (a lone channel in two halves) run side by side on the shared workers, each with its
        copy of one transform. */
    bool convolveCentred (int numChannels, int length, const std::vector<float>& kernel, int fftSizeFactor, const ReadInput& read,
                          float* const* outputs, int outputOffset, int outputLength, const std::function<bool()>& shouldStop)
    {
        const auto m = (int) kernel.size();
        const auto tail = m - 1;
        const auto order = tail > 0 ? juce::jmax (1, (int) std::ceil (std::log2 ((double) juce::jmax (1, fftSizeFactor) * tail))) : 1;
        const auto p = 1 << order;
        const auto blockLength = p - tail;
        jassert (blockLength > 0);
        const auto halfTail = tail / 2;

        PowerOfTwoFft fft;
        fft.setSize (p);

        // The kernel's spectrum with the inverse's 1 / p folded in.
        std::vector<float> inR ((size_t) p, 0.0f), inI ((size_t) p, 0.0f);
        std::vector<float> kernelR ((size_t) p), kernelI ((size_t) p);
        std::copy (kernel.begin(), kernel.end(), inR.begin());
        fft.forward (inR.data(), inI.data(), kernelR.data(), kernelI.data());
        const auto scale = 1.0f / (float) p;
        for (int k = 0; k < p; ++k)
        {
            kernelR[(size_t) k] *= scale;
            kernelI[(size_t) k] *= scale;
        }

        // The kernel is real, so two blocks share one complex transform: one in the real part,
        // the next in the imaginary part, their convolutions come back the same way.
        const auto numBlocks = (length + blockLength - 1) / blockLength;

        // Channels are independent: each runs on its own thread with its own transform and
        // buffers, the same operations in the same order as alone. The stop is asked by one
        // thread at a time, and once it has said yes it is not asked again.
        qv_util::SharedStop askStop (shouldStop);

        // A channel is cut into runs of pairs of blocks, one per thread, up to eight runs in
        // all. A run after a channel's first starts without the carry of the run before: its
        // first `tail` sums are kept apart (its first block's values alone) and completed at
        // the end with the carry the run before left, the same addition as in one run. That
        // carry is the tail of the run's last block alone only where a block is at least as
        // long as the tail.
        const auto numPairs = (numBlocks + 1) / 2;
        const auto runsPerChannel = blockLength >= tail ? juce::jlimit (1, juce::jmax (1, numPairs), 8 / juce::jmax (1, numChannels)) : 1;
        const auto numRuns = numChannels * runsPerChannel;
        const auto firstPairOf = [numPairs, runsPerChannel] (int run) { return run * numPairs / runsPerChannel; };
        std::vector<std::vector<float>> carries ((size_t) numRuns), heads ((size_t) numRuns);

        qv_util::parallelFor (numRuns, numRuns, [&] (int task)
        {
            const auto ch = task / runsPerChannel;
            const auto run = task % runsPerChannel;
            auto channelFft = fft; // a copy: the transform keeps scratch of its own
            std::vector<float> blockR ((size_t) p), blockI ((size_t) p), specR ((size_t) p), specI ((size_t) p);
            // The sums of the pair of blocks being added: 2 blocks and the second one's tail.
            // Its first `tail` values carry over from the pair before.
            const auto windowLength = 2 * blockLength + tail;
            std::vector<float> window ((size_t) windowLength, 0.0f);
            auto* out = outputs[ch];
            const auto endPair = firstPairOf (run + 1);

            for (int pair = firstPairOf (run); pair < endPair; ++pair)
            {
                if (askStop())
                    return;
                const auto b = 2 * pair;
                const auto s = b * blockLength;
                const auto c0 = juce::jmin (blockLength, length - s);
                const auto c1 = b + 1 < numBlocks ? juce::jmin (blockLength, length - s - blockLength) : 0;
                std::fill (blockR.begin() + c0, blockR.end(), 0.0f);
                std::fill (blockI.begin() + juce::jmax (0, c1), blockI.end(), 0.0f);
                read (ch, s, c0, blockR.data());
                if (c1 > 0)
                    read (ch, s + blockLength, c1, blockI.data());

                channelFft.forward (blockR.data(), blockI.data(), specR.data(), specI.data());
                multiplySpectra (p, specR.data(), specI.data(), kernelR.data(), kernelI.data());
                channelFft.inverse (specR.data(), specI.data(), blockR.data(), blockI.data());

                // A later run's first sums wait for the carry of the run before.
                auto first = juce::jmax (0, outputOffset + halfTail - s);
                if (run > 0 && pair == firstPairOf (run))
                {
                    heads[(size_t) task].assign (blockR.begin(), blockR.begin() + tail);
                    first = juce::jmax (first, tail);
                }

                // Added in the order of one long sum array: what the pair before left, then
                // the first block, then the second.
                for (int j = 0; j < c0 + tail; ++j)
                    window[(size_t) j] += blockR[(size_t) j];
                if (c1 > 0)
                    for (int j = 0; j < c1 + tail; ++j)
                        window[(size_t) (blockLength + j)] += blockI[(size_t) j];

                // Complete: everything before the next pair's start, or all at the last pair.
                const auto last = b + 2 >= numBlocks;
                const auto complete = last ? windowLength : 2 * blockLength;
                const auto end = juce::jmin (complete, outputOffset + outputLength + halfTail - s);
                for (int j = first; j < end; ++j)
                    out[s + j - halfTail - outputOffset] = window[(size_t) j];

                std::copy (window.begin() + 2 * blockLength, window.end(), window.begin());
                std::fill (window.begin() + tail, window.end(), 0.0f);
            }
            if (run + 1 < runsPerChannel)
                carries[(size_t) task].assign (window.begin(), window.begin() + tail);
        });

        if (askStop.hasStopped())
            return false;
        for (int task = 0; task < numRuns; ++task)
        {
            if (task % runsPerChannel == 0)
                continue;
            const auto s = 2 * firstPairOf (task % runsPerChannel) * blockLength;
            const auto& carry = carries[(size_t) task - 1];
            const auto& head = heads[(size_t) task];
            auto* out = outputs[task / runsPerChannel];
            for (int j = juce::jmax (0, outputOffset + halfTail - s); j < juce::jmin (tail, outputOffset + outputLength + halfTail - s); ++j)
                out[s + j - halfTail - outputOffset] = carry[(size_t) j] + head[(size_t) j];
        }
        return ! askStop.hasStopped();
    }
} // namespace

bool fftConvolveSame (juce::AudioBuffer<float>& buffer, const std::vector<float>& kernel, int fftSizeFactor,
                      const std::function<bool()>& shouldStop)
{
    const auto n = buffer.getNumSamples();
    if (n <= 0 || kernel.empty() || buffer.getNumChannels() <= 0)
        return true;

    // The write pointers are taken here, once: taking one marks the buffer as not cleared.
    auto* const* channels = buffer.getArrayOfWritePointers();
    const ReadInput read = [channels] (int ch, int start, int count, float* into) { std::copy (channels[ch] + start, channels[ch] + start + count, into); };
    return convolveCentred (buffer.getNumChannels(), n, kernel, fftSizeFactor, read, channels, 0, n, shouldStop);
}

bool applyLinearPhaseHighPassInto (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, double sampleRate,
                                   double cutoffHz, double transitionHz, double attenuationDb, const std::function<bool()>& shouldStop)
{
    const auto n = source.getNumSamples();
    const auto numChannels = source.getNumChannels();
    destination.setSize (numChannels, n, false, false, true);
    const auto copySource = [&]
    {
        for (int ch = 0; ch < numChannels; ++ch)
            destination.copyFrom (ch, 0, source, ch, 0, n);
        return true;
    };
    if (n < 2 || cutoffHz <= 0.0 || numChannels <= 0)
        return copySource();
    // Outside input can carry a bad rate or transition; a non-finite length would be garbage.
    if (! (sampleRate > 0.0) || ! (transitionHz > 0.0) || ! std::isfinite (attenuationDb))
        return copySource();

    auto kernel = designKaiserLowPass (estimateKaiserLength (sampleRate, transitionHz, attenuationDb),
                                       cutoffHz, sampleRate, attenuationDb);
    const auto m = (int) kernel.size();
    for (auto& t : kernel)
        t = -t;
    kernel[(size_t) ((m - 1) / 2)] += 1.0f;

    // The input extended by m samples at both ends, read where it is needed instead of copied
    // out first. What sub-audio content does at an end (a DC offset, a drift: the straight
    // line fitted to the half kernel there) goes on as that line, as a point reflection about
    // the end would continue it; the audio around the line is point-reflected about its end
    // value too, but that value's offset fades out within a millisecond. A point reflection of
    // the samples themselves keeps twice the end sample as an offset when a recording stops in
    // the middle of a sound, a step that the filter spreads over the half kernel before the
    // end: a take of 100 ms lost most of its voice to it.
    struct Line
    {
        double at0 = 0.0, slope = 0.0;
        [[nodiscard]] double operator() (double t) const noexcept { return at0 + slope * t; }
    };
    // Least squares under a Hann weight: the tones of the audio leak far less into the line
    // than under equal weights. The times are counted from the window's start.
    const auto fit = [] (const float* x, int first, int count)
    {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, sx = 0.0, stx = 0.0;
        for (int t = 0; t < count; ++t)
        {
            const auto w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (t + 0.5) / count);
            const auto v = (double) x[first + t];
            s0 += w;
            s1 += w * t;
            s2 += w * t * t;
            sx += w * v;
            stx += w * t * v;
        }
        const auto denominator = s0 * s2 - s1 * s1;
        Line line;
        line.slope = denominator > 0.0 ? (s0 * stx - s1 * sx) / denominator : 0.0;
        line.at0 = (sx - line.slope * s1) / s0 - line.slope * first;
        return line;
    };
    const auto window = juce::jmin (n, (m + 1) / 2);
    std::vector<std::pair<Line, Line>> lines ((size_t) numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* x = source.getReadPointer (ch);
        lines[(size_t) ch] = { fit (x, 0, window), fit (x, n - window, window) };
    }
    const auto fade = juce::jmax (1, juce::roundToInt (0.001 * sampleRate));
    const ReadInput read = [&source, &lines, m, n, fade] (int ch, int start, int count, float* into)
    {
        const auto* x = source.getReadPointer (ch);
        const auto& [left, right] = lines[(size_t) ch];
        // Mirrored about the end samples, again and again for a buffer shorter than the kernel.
        const auto period = 2 * (n - 1);
        const auto mirrored = [period, n] (int t)
        {
            auto r = t % period;
            r = r < 0 ? r + period : r;
            return r <= n - 1 ? r : period - r;
        };
        const auto extended = [&] (const Line& line, int t, int edge, int distance)
        {
            const auto i = mirrored (t);
            const auto offset = 2.0 * (x[edge] - line (edge)) * juce::jmax (0.0, 1.0 - (double) distance / fade);
            return (float) (line (t) + offset - (x[i] - line (i)));
        };
        const auto end = start + count;
        auto u = start;
        for (; u < juce::jmin (end, m); ++u)
            *into++ = extended (left, u - m, 0, m - u);
        if (const auto middleEnd = juce::jmin (end, m + n); u < middleEnd)
        {
            into = std::copy (x + (u - m), x + (middleEnd - m), into);
            u = middleEnd;
        }
        for (; u < end; ++u)
            *into++ = extended (right, u - m, n - 1, u - m - (n - 1));
    };
    return convolveCentred (numChannels, n + 2 * m, kernel, 4, read, destination.getArrayOfWritePointers(), m, n, shouldStop);
}

bool applyLinearPhaseHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, double cutoffHz,
                               double transitionHz, double attenuationDb, const std::function<bool()>& shouldStop)
{
    if (buffer.getNumSamples() < 2 || cutoffHz <= 0.0 || buffer.getNumChannels() <= 0)
        return true;
    juce::AudioBuffer<float> filtered;
    if (! applyLinearPhaseHighPassInto (buffer, filtered, sampleRate, cutoffHz, transitionHz, attenuationDb, shouldStop))
        return false;
    // Copied back, not moved: the buffer may refer to memory of the caller's.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.copyFrom (ch, 0, filtered, ch, 0, buffer.getNumSamples());
    return true;
}

void applyLinearPhaseLowPass (juce::AudioBuffer<float>& buffer, double sampleRate, double cutoffHz,
                              int numTaps, double attenuationDb)
{
    if (buffer.getNumSamples() <= 0 || ! (sampleRate > 0.0))
        return;
    const auto nyquist = 0.5 * sampleRate;
    const auto cutoff = juce::jmin (0.95 * nyquist, cutoffHz);
    if (cutoff >= nyquist - 1.0)
        return;

    fftConvolveSame (buffer, designKaiserLowPass (numTaps, cutoff, sampleRate, attenuationDb), 16);
}
} // namespace qv_dsp
