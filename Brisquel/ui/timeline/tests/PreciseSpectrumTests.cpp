/*
 * Checks the spectrum computed straight from audio samples: the filter that halves the sample
 * rate, the row where a tone shows, the floor where nothing can be measured, and the empty result
 * for unusable input. The tests wrap generated samples with audioOf, pass them to computeSpectrum
 * with a time range and an image size, and read the plain and fine images. Both images are stored
 * column by column, which loudestRow and the index arithmetic in the loops rely on.
 */
#include "SpectrumFixtures.h"

#include <Brisquel/ui/timeline/spectrum/PreciseSpectrum.h>

#include <numeric>

using namespace bq_ui;
using namespace bq_ui::timeline;
using namespace bq_ui_timeline_test;

namespace
{
// Compared for equality below, so a cell without energy must hold exactly this float, not just a
// very low level.
constexpr float floorDb = -139.794f;

std::shared_ptr<const precise::Audio> audioOf (double rate, std::vector<float> samples)
{
    return precise::makeAudio ({ rate, std::move (samples) });
}

/** The row of a frequency: row j spans from the upper edge of j to that of j + 1. */
int rowOf (float hz, int rows)
{
    // Row 0 is at the top, at 16000 Hz, and the rows end at 80 Hz. A frequency above the top gives
    // a negative row.
    const auto top = precise::melOf (16000.0f);
    const auto y = (top - precise::melOf (hz)) / (top - precise::melOf (80.0f)) * (float) rows;
    return (int) std::floor (y);
}

int loudestRow (const precise::Spectrum& s, int column)
{
    const auto* values = s.plain.data() + (size_t) column * (size_t) s.rows;
    // Among equal values this gives the topmost row, because max_element returns the first.
    return (int) (std::max_element (values, values + s.rows) - values);
}
} // namespace

TEST (PreciseSpectrumTest, decimationFilter)
{
    const auto& h = precise::decimationTaps();
    ASSERT_EQ (h.size(), 63u);
    // Taps that add up to 1 keep the level of a constant signal.
    EXPECT_NEAR (std::accumulate (h.begin(), h.end(), 0.0), 1.0, 1e-6);
    EXPECT_FLOAT_EQ (h[0], h[62]);

    // The first output is centred on the first input, so a lone sample meets only the middle tap,
    // 31 of 0 to 62. The length is halved and rounded up: 7 samples give 4.
    EXPECT_EQ (precise::decimateByTwo ({ 2.0f }), std::vector<float> { 2.0f * h[31] });
    EXPECT_EQ (precise::decimateByTwo ({ 1.0f, 1.0f }).size(), 1u);
    EXPECT_EQ (precise::decimateByTwo (std::vector<float> (7, 0.0f)).size(), 4u);

    // a tone above the cut-off is removed, one below it passes
    const auto low = precise::decimateByTwo (sine (48000.0, 0.5, 2000.0));
    // Halving 48000 Hz leaves a band up to 12000 Hz; unfiltered, this tone would fold back to 9000
    // Hz.
    const auto high = precise::decimateByTwo (sine (48000.0, 0.5, 15000.0));
    const auto rms = [] (const std::vector<float>& x)
    {
        double sum = 0.0;
        // The filter reaches 31 inputs to each side, about 16 outputs, so dropping 100 at each end
        // keeps its run-in out of the mean. The input must have more than 200 samples; here it has
        // 12000.
        for (size_t i = 100; i < x.size() - 100; ++i)
            sum += x[i] * x[i];
        return std::sqrt (sum / (double) (x.size() - 200));
    };
    EXPECT_NEAR (rms (low), 0.5 / std::sqrt (2.0), 0.01);
    EXPECT_LT (rms (high), 0.002);

    const auto audio = audioOf (48000.0, std::vector<float> (1000, 0.0f));
    EXPECT_EQ (audio->quarter.size(), 250u);
    EXPECT_EQ (audio->eighth.size(), 125u);
}

TEST (PreciseSpectrumTest, aSteadySineLightsItsOwnRow)
{
    const auto audio = audioOf (48000.0, sine (48000.0, 1.0, 1000.0));
    for (bool fine : { false, true })
    {
        SCOPED_TRACE (fine ? "sharpened" : "plain");
        const auto s = precise::computeSpectrum (*audio, 0.0, { 0.3, 0.7 }, 40, 120, fine);
        ASSERT_EQ (s.columns, 40);
        ASSERT_EQ (s.rows, 120);
        ASSERT_EQ (s.plain.size(), 4800u);
        EXPECT_EQ (s.fine.size(), fine ? 4800u : 0u);
        for (int c = 0; c < s.columns; ++c)
            EXPECT_NEAR (loudestRow (s, c), rowOf (1000.0f, 120), 1) << "column " << c;
        for (auto v : fine ? s.fine : s.plain)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (PreciseSpectrumTest, edgesOfTheAudioAndOfItsBand)
{
    // columns whose frames lie wholly after the audio keep the floor
    const auto audio = audioOf (48000.0, sine (48000.0, 1.0, 1000.0));
    const auto s = precise::computeSpectrum (*audio, 0.0, { 0.5, 2.5 }, 20, 60, false);
    // Each column is 0.1 s wide, so column 12 starts at 1.7 s, 0.7 s after the audio ends. Columns
    // 5 to 11 also start at or after the end, but are left unchecked because their frames may
    // reach back into it.
    for (int c = 12; c < 20; ++c)
        for (int r = 0; r < 60; ++r)
            ASSERT_EQ (s.plain[(size_t) c * 60 + (size_t) r], floorDb) << c << " " << r;

    // at 22050 Hz the rows wholly above 11025 Hz have no bins
    const auto low = audioOf (22050.0, sine (22050.0, 1.0, 1000.0));
    const auto t = precise::computeSpectrum (*low, 0.0, { 0.3, 0.6 }, 10, 100, false);
    // Stops short of the row that holds 11025 Hz, with one more row as margin, since that row is
    // only partly above the limit.
    for (int r = 0; r < rowOf (11025.0f, 100) - 1; ++r)
        EXPECT_EQ (t.plain[(size_t) 5 * 100 + (size_t) r], floorDb) << r;

    // a single row still has its band average; one sharpened column still gets energy
    const auto one = precise::computeSpectrum (*audio, 0.0, { 0.4, 0.6 }, 1, 1, true);
    ASSERT_EQ (one.plain.size(), 1u);
    EXPECT_GT (one.plain[0], floorDb);
    EXPECT_GT (one.fine[0], floorDb);
}

TEST (PreciseSpectrumTest, unusableInputGivesNoSpectrum)
{
    const auto audio = audioOf (48000.0, sine (48000.0, 0.1, 1000.0));
    const precise::Audio none;
    // In order: audio without samples, no columns, a negative row count and an empty time range.
    for (auto s : { precise::computeSpectrum (none, 0.0, { 0.0, 0.1 }, 10, 10, true),
                    precise::computeSpectrum (*audio, 0.0, { 0.0, 0.1 }, 0, 10, true),
                    precise::computeSpectrum (*audio, 0.0, { 0.0, 0.1 }, 10, -1, true),
                    precise::computeSpectrum (*audio, 0.0, { 0.05, 0.05 }, 10, 10, true) })
    {
        EXPECT_EQ (s.columns, 0);
        EXPECT_EQ (s.rows, 0);
        EXPECT_TRUE (s.plain.empty());
        EXPECT_TRUE (s.fine.empty());
    }
    // a very low rate raises the window to 16 samples and still works
    const auto slow = audioOf (800.0, sine (800.0, 1.0, 100.0));
    EXPECT_EQ (precise::computeSpectrum (*slow, 0.0, { 0.2, 0.8 }, 8, 8, true).columns, 8);
}

TEST (PreciseSpectrumTest, sharpeningNarrowsTheSweepsLine)
{
    // Between 0.4 and 0.6 s this sweep rises from about 875 to 1829 Hz, well inside the rows'
    // band.
    const auto audio = audioOf (48000.0, sweep (48000.0, 1.0, 200.0, 8000.0));
    const auto s = precise::computeSpectrum (*audio, 0.0, { 0.4, 0.6 }, 40, 200, true);
    // rows within 20 dB of the column's peak: fewer in the sharpened image
    const auto width = [&] (const std::vector<float>& image)
    {
        int count = 0;
        for (int c = 0; c < s.columns; ++c)
        {
            const auto* v = image.data() + (size_t) c * 200;
            // The peak is taken per column and per image, so a difference in level between the two
            // images does not affect the count.
            const auto peak = *std::max_element (v, v + 200);
            count += (int) std::count_if (v, v + 200, [peak] (float x) { return x > peak - 20.0f; });
        }
        return count;
    };
    EXPECT_LT (width (s.fine), width (s.plain));
}
