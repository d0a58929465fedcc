/*
 * Computes a spectrogram in decibels on mel-spaced rows by adding up three short-time Fourier
 * analyses, with long windows for low frequencies and short ones for high. makeAudio prepares the
 * signal at full, quarter and eighth rate; computeSpectrum then has each Resolution accumulate its
 * weighted share into the same zeroed sums and converts them at the end. When `fine` is asked for,
 * a second sum collects energy moved to its measured time and frequency, which is smoothed and
 * mixed with the plain one. Cells are stored column by column, row 0 being the highest band.
 */
#include "PreciseSpectrum.h"

#include <qv_dsp/fft/RealFft.h>

#include <cmath>
#include <complex>

namespace bq_ui::timeline::precise
{
namespace
{
    constexpr float topHz = 16000.0f;
    constexpr float bottomHz = 80.0f;
    constexpr float powerFloor = 1.0e-20f;
    constexpr float dbOffset = 60.206f;

    // The floor keeps the logarithm finite: a silent cell comes out at -200 + 60.206 = -139.794
    // dB.
    float toDb (float power)
    {
        return 10.0f * std::log10 (std::max (power, powerFloor)) + dbOffset;
    }

    /** Upper edge of row j (j = rows gives the bottom edge). */
    float rowEdgeHz (int j, int rows)
    {
        // Equal steps in mel from the top down, so edge j + 1 is the lower edge of row j.
        const auto top = melOf (topHz);
        return hzOfMel (top - ((float) j / (float) rows) * (top - melOf (bottomHz)));
    }
} // namespace

float melOf (float hz)
{
    return 2595.0f * std::log10 (1.0f + hz / 700.0f);
}

// Inverse of melOf, which gives about 781.2 for 700 Hz; the two have to change together or the row
// edges and the reassigned rows drift apart.
float hzOfMel (float mel)
{
    return 700.0f * (std::pow (10.0f, mel / 2595.0f) - 1.0f);
}

// Low-pass filter for halving the rate: a sinc under a Blackman window, cutting at 0.22 of the
// sample rate, just below the 0.25 that remains after halving. Built once, on first use.
const std::vector<float>& decimationTaps()
{
    static const std::vector<float> taps = []
    {
        std::vector<double> h (63);
        double sum = 0.0;
        for (int i = 0; i < 63; ++i)
        {
            const auto m = i - 31;
            // At the centre the quotient would be 0 / 0, so its limit of 0.44 is used.
            const auto sinc = m == 0 ? 0.44 : std::sin (0.44 * juce::MathConstants<double>::pi * m) / (juce::MathConstants<double>::pi * m);
            const auto window = 0.42 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / 62.0)
                                + 0.08 * std::cos (4.0 * juce::MathConstants<double>::pi * i / 62.0);
            h[(size_t) i] = (double) (float) (sinc * window);
            sum += h[(size_t) i];
        }
        std::vector<float> result (63);
        // Dividing by the sum makes the taps add up to one, so a constant signal keeps its level.
        for (size_t i = 0; i < 63; ++i)
            result[i] = (float) (h[i] / sum);
        return result;
    }();
    return taps;
}

// Output j is centred on input 2j, because tap 31 is the middle one, so halving adds no delay and
// all rates stay aligned in time. An odd length rounds up: five samples give three, centred on 0,
// 2 and 4. Samples beyond either end count as zero.
std::vector<float> decimateByTwo (const std::vector<float>& x)
{
    const auto& h = decimationTaps();
    const auto n = (int) x.size();
    std::vector<float> out ((size_t) ((n + 1) / 2));
    for (int j = 0; j < (int) out.size(); ++j)
    {
        const auto first = 2 * j - 31;
        const auto i0 = std::max (0, -first);
        const auto i1 = std::min (63, n - first);
        float sum = 0.0f;
        for (int i = i0; i < i1; ++i)
            sum += h[(size_t) i] * x[(size_t) (first + i)];
        out[(size_t) j] = sum;
    }
    return out;
}

std::shared_ptr<const Audio> makeAudio (const SpectrumAudio& source)
{
    auto audio = std::make_shared<Audio>();
    audio->sampleRate = source.sampleRate;
    audio->full = source.samples;
    audio->quarter = decimateByTwo (decimateByTwo (audio->full));
    audio->eighth = decimateByTwo (audio->quarter);
    return audio;
}

// Smooth step from 0 to 1 along the logarithm of frequency, so the halfway point is the geometric
// mean: about 561 Hz between 350 and 900. Both limits must be above zero.
float logSmoothStep (float from, float to, float f)
{
    const auto t = juce::jlimit (0.0f, 1.0f, (std::log (f) - std::log (from)) / (std::log (to) - std::log (from)));
    return 3.0f * t * t - 2.0f * t * t * t;
}

// Adds this resolution's share to `plain` and, unless it is null, to `reassigned`. Neither is
// cleared here. `reassigned` needs an extra column at each end, while `plain` holds exactly
// columns times rows.
void Resolution::accumulate (double audioStart, juce::Range<double> range, int columns, int rows, float* reassigned, float* plain) const
{
    const auto& x = *samples;
    const auto n = (int) x.size();
    const auto rate = sampleRate;
    const auto fine = reassigned != nullptr;

    // 1. window and transform sizes
    const auto N = std::max (16, (int) std::nearbyint (rate * windowSeconds));
    // The frame is padded with zeros to the next power of two: 0.014 s at 48 kHz is 672 samples in
    // a transform of 1024.
    const auto order = std::max (4, (int) std::ceil (std::log2 ((double) N)));
    const auto fftSize = 1 << order;
    const auto binWidth = (float) (rate / fftSize);

    // 2. Hann, time-weighted and derivative windows
    std::vector<float> w ((size_t) N), wt ((size_t) N), wd ((size_t) N);
    // The half-sample offset makes the window symmetric about (N - 1) / 2, the same centre wt
    // measures time from. wd is the window's slope per sample.
    for (int k = 0; k < N; ++k)
    {
        const auto theta = 2.0 * juce::MathConstants<double>::pi * (k + 0.5) / N;
        w[(size_t) k] = (float) (0.5 - 0.5 * std::cos (theta));
        wt[(size_t) k] = (float) ((k - (N - 1) / 2.0) * w[(size_t) k]);
        wd[(size_t) k] = (float) (std::sin (theta) * juce::MathConstants<double>::pi / N);
    }
    // A Hann window sums to N / 2, so a sine of amplitude A peaks at A * N / 4; this factor turns
    // its squared magnitude back into A squared.
    const auto M = 16.0f / ((float) N * (float) N);

    // 3. band edges in bin units and this resolution's weight per row
    std::vector<float> eu ((size_t) rows), el ((size_t) rows), g ((size_t) rows);
    int jTop = -1, jBottom = -1;
    for (int j = 0; j < rows; ++j)
    {
        const auto fu = rowEdgeHz (j, rows);
        const auto fl = rowEdgeHz (j + 1, rows);
        // The added half makes bin k cover k to k + 1, with its own frequency in the middle.
        eu[(size_t) j] = fu / binWidth + 0.5f;
        el[(size_t) j] = fl / binWidth + 0.5f;
        const auto fc = std::sqrt (fl * fu);
        // A limit of zero means no fade on that side. Neighbouring resolutions fade over the same
        // range, one by s and the other by 1 - s, so the weights of a row add up to one.
        const auto fadeIn = fadeInTo > 0.0f ? logSmoothStep (fadeInFrom, fadeInTo, fc) : 1.0f;
        const auto fadeOut = fadeOutTo > 0.0f ? 1.0f - logSmoothStep (fadeOutFrom, fadeOutTo, fc) : 1.0f;
        g[(size_t) j] = fadeIn * fadeOut;
        if (g[(size_t) j] > 0.0f)
        {
            if (jTop < 0)
                jTop = j;
            jBottom = j;
        }
    }
    if (jTop < 0)
        return;

    // 4. only the bins the weighted rows need, three either side
    int first = 1;
    // Rows run downwards in frequency, so jBottom sets the lowest bin and jTop the highest. Bin 0
    // is left out, and `last` is exclusive.
    if (const auto f = std::min (fftSize / 2, (int) std::floor (el[(size_t) jBottom]) - 3); f >= 1)
        first = f;
    int last = first + 1;
    if (const auto l = std::min (fftSize / 2 + 1, (int) std::ceil (eu[(size_t) jTop]) + 3); l >= first + 1)
        last = l;

    // 5. columns, with margin frames whose energy reassignment may move into the picture
    const auto d = range.getLength() / columns;
    const auto samplesPerColumn = (float) (rate * d);
    int margin = 0;
    // A frame can move energy by up to half its length, so that many columns outside are analysed
    // too, at most 96. With N = 672 and 48 samples per column that makes 7.
    if (fine)
        margin = std::max (0, std::min (96, (int) std::ceil ((N * 0.5f) / std::max (samplesPerColumn, 1.0e-6f))));

    qv_dsp::RealFft fft (fftSize);
    std::vector<float> frame ((size_t) fftSize);
    std::vector<std::complex<float>> X ((size_t) fftSize / 2 + 1), Xt (X.size()), Xd (X.size());
    std::vector<float> P ((size_t) fftSize / 2 + 1);

    const auto transform = [&] (const std::vector<float>& window, int U, std::vector<std::complex<float>>& out)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        // U may be negative or run past the end; the samples missing there stay zero.
        const auto k0 = std::max (0, -U);
        const auto k1 = std::min (N, n - U);
        for (int k = k0; k < k1; ++k)
            frame[(size_t) k] = x[(size_t) (U + k)] * window[(size_t) k];
        fft.forward (frame.data(), out.data());
    };

    const auto melTop = melOf (topHz);
    const auto melSpan = melTop - melOf (bottomHz);

    for (int S = -margin; S < columns + margin; ++S)
    {
        // 6. the frame of column S
        const auto t = (S + 0.5) * d + range.getStart() - audioStart;
        // Places the window so that its middle falls on the centre of column S.
        const auto U = (int) std::floor (t * rate - N / 2.0 + 0.5);
        if (U + N <= 0 || U >= n)
            continue;
        transform (w, U, X);

        // 7. band-averaged powers
        if (S >= 0 && S < columns)
        {
            for (int k = first; k < last; ++k)
                P[(size_t) k] = std::norm (X[(size_t) k]) * M;
            auto* column = plain + (size_t) S * (size_t) rows;
            for (int j = jTop; j <= jBottom; ++j)
            {
                const auto lo = el[(size_t) j];
                const auto hi = eu[(size_t) j];
                float value = 0.0f;
                // A band at least one bin wide takes the mean of its bins weighted by overlap:
                // 10.25 to 12 counts bin 10 by 0.75 and bin 11 by 1.
                if (hi - lo >= 1.0f)
                {
                    float weighted = 0.0f, total = 0.0f;
                    for (int k = std::max (first, (int) std::floor (lo)); k < std::min ((int) std::ceil (hi), last); ++k)
                    {
                        const auto o = std::min ((float) k + 1.0f, hi) - std::max ((float) k, lo);
                        if (o > 0.0f)
                            weighted += o * P[(size_t) k], total += o;
                    }
                    value = total > 0.0f ? weighted / total : 0.0f;
                }
                else
                {
                    // A narrower band interpolates between two bin centres instead. From 10.4 to
                    // 10.8 the centre is 10.1, giving 0.9 of bin 10 and 0.1 of bin 11.
                    const auto c = (lo + hi) / 2.0f - 0.5f;
                    auto k = (int) std::floor (c);
                    // Held inside the computed bins so that k + 1 stays below `last`.
                    k = k < first ? first : std::min (k, last - 2);
                    const auto m = juce::jlimit (0.0f, 1.0f, c - (float) k);
                    value = (1.0f - m) * P[(size_t) k] + m * P[(size_t) k + 1];
                }
                column[j] += value * g[(size_t) j];
            }
        }

        if (! fine)
            continue;

        // 8. reassignment to the instantaneous frequency and the centre of gravity in time
        transform (wt, U, Xt);
        transform (wd, U, Xd);
        for (int k = first; k < last; ++k)
        {
            const auto Xk = X[(size_t) k];
            const auto p = std::norm (Xk);
            // The corrections below divide by p and mean nothing for a nearly silent bin.
            if (p < powerFloor)
                continue;
            // Distance in Hz from the bin's frequency to the one measured from the phase. The
            // common phase cancels in the product with the conjugate, so all three transforms must
            // use the same U.
            const auto df = -(Xd[(size_t) k] * std::conj (Xk)).imag() / p * (float) rate / (2.0f * juce::MathConstants<float>::pi);
            if (std::abs (df) > 4.0f * (float) rate / (float) N)
                continue;
            // Centre of gravity in samples from the window's middle; a result outside the window
            // is dropped.
            const auto dt = (Xt[(size_t) k] * std::conj (Xk)).real() / p;
            if (std::abs (dt) > (float) N / 2.0f)
                continue;
            const auto f = (float) k * binWidth + df;
            if (f < bottomHz || f > topHz)
                continue;

            const auto xPos = dt / samplesPerColumn + (float) S;
            // Whole numbers mean row centres, hence the half: a frequency 3.5 rows from the top
            // gives 3.
            const auto yPos = (melTop - melOf (std::max (f, 0.0f))) / melSpan * (float) rows - 0.5f;
            const auto ix = (int) std::floor (xPos);
            const auto iy = (int) std::floor (yPos);
            if (ix < -1 || ix > columns || iy < -1 || iy >= rows)
                continue;

            const auto b = juce::jlimit (0, rows - 1, (int) std::round (yPos));
            // A sine spreads over about 1.5 * fftSize / N bins under a Hann window. Dividing by
            // that and by the band's width brings the summed energy to the scale of the plain
            // averages.
            const auto energy = p * M * g[(size_t) b]
                                / (std::max (eu[(size_t) b] - el[(size_t) b], 1.0f) * 1.5f * (float) fftSize / (float) N);
            const auto fx = xPos - (float) ix;
            const auto fy = yPos - (float) iy;
            for (int cx = 0; cx < 2; ++cx)
            {
                const auto column = ix + cx;
                if (column < -1 || column > columns)
                    continue;
                // The energy is split over the four nearest cells with shares that add up to one;
                // fx = 0.25 and fy = 0.5 give 0.375 twice and 0.125 twice. Shares beyond the top
                // or bottom row are lost.
                const auto shareX = cx == 0 ? 1.0f - fx : fx;
                for (int ry = 0; ry < 2; ++ry)
                {
                    const auto row = iy + ry;
                    if (row < 0 || row >= rows)
                        continue;
                    const auto shareY = ry == 0 ? 1.0f - fy : fy;
                    reassigned[(size_t) (column + 1) * (size_t) rows + (size_t) row] += energy * shareX * shareY;
                }
            }
        }
    }
}

Spectrum computeSpectrum (const Audio& audio, double audioStart, juce::Range<double> range, int columns, int rows, bool fine)
{
    Spectrum result;
    // Unusable input gives a default Spectrum. The check also protects accumulate, which divides
    // by the column and row counts and by the column's duration.
    if (audio.sampleRate <= 0.0 || audio.full.empty() || columns <= 0 || rows <= 0 || range.getStart() == range.getEnd())
        return result;

    const auto cells = (size_t) columns * (size_t) rows;
    std::vector<float> plainSum (cells, 0.0f);
    // The two extra columns catch energy just outside the picture, so the smoothing below has real
    // neighbours at both edges.
    std::vector<float> reassignedSum (fine ? (size_t) (columns + 2) * (size_t) rows : 0, 0.0f);

    const Resolution resolutions[] = {
        { &audio.eighth, audio.sampleRate * 0.125, 0.15, 0.0f, 0.0f, 350.0f, 900.0f },
        { &audio.quarter, audio.sampleRate * 0.25, 0.045, 350.0f, 900.0f, 1800.0f, 3600.0f },
        { &audio.full, audio.sampleRate, 0.014, 1800.0f, 3600.0f, 0.0f, 0.0f },
    };
    for (auto& resolution : resolutions)
        resolution.accumulate (audioStart, range, columns, rows, fine ? reassignedSum.data() : nullptr, plainSum.data());

    result.columns = columns;
    result.rows = rows;
    result.plain.resize (cells);
    for (size_t i = 0; i < cells; ++i)
        result.plain[i] = toDb (plainSum[i]);

    if (! fine)
        return result;

    // smooth the reassigned energy over rows, then over columns, and keep it near the plain image
    std::vector<float> smoothed (reassignedSum.size());
    for (int c = 0; c < columns + 2; ++c)
    {
        const auto* in = reassignedSum.data() + (size_t) c * (size_t) rows;
        auto* out = smoothed.data() + (size_t) c * (size_t) rows;
        for (int r = 0; r < rows; ++r)
        {
            // The outer rows stand in for their missing neighbour, which keeps the weights adding
            // up to one.
            const auto above = r > 0 ? in[r - 1] : in[r];
            const auto below = r < rows - 1 ? in[r + 1] : in[r];
            out[r] = 0.166f * (above + below) + 0.668f * in[r];
        }
    }
    result.fine.resize (cells);
    for (int c = 0; c < columns; ++c)
    {
        for (int r = 0; r < rows; ++r)
        {
            const auto at = [&] (int padded) { return smoothed[(size_t) padded * (size_t) rows + (size_t) r]; };
            // Column c of the picture is c + 1 in the padded buffer, so c and c + 2 are its
            // neighbours.
            const auto B = 0.166f * (at (c) + at (c + 2)) + 0.668f * at (c + 1);
            const auto A = plainSum[(size_t) c * (size_t) rows + (size_t) r];
            // Keeps the sharp image within reach of the plain one. B counts up to 4A, so a peak
            // rises to at most 3.55A, about 5.5 dB above plain, and where no energy landed 0.15A
            // remains, about 8.2 dB below.
            result.fine[(size_t) c * (size_t) rows + (size_t) r] = toDb (std::min (4.0f * A, B) * 0.85f + 0.15f * A);
        }
    }
    return result;
}
} // namespace bq_ui::timeline::precise
