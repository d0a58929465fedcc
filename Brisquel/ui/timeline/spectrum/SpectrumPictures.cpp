/*
 * Draws a block's spectrum picture, choosing between two routes. When a pixel column spans little
 * time, renderPrecisePicture computes the levels from the samples; otherwise, or if that gives no
 * picture, renderCoarsePicture reads them from a stored spectrogram, first combining frames into a
 * column and then bands into pixel rows. Both routes end with a "before" and an "after" level per
 * pixel, which spectralColour turns into a colour. An invalid image means that nothing could be
 * drawn, and the cache counts that as a failed render.
 */
#include "SpectrumPictures.h"

#include "SpectralColours.h"

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
    constexpr int bins = qv_dsp::LowResStft::numBands;
    // The longest column the precise route accepts: 10 s across 800 pixels is 0.0125 s per column
    // and qualifies, 40 s is 0.05 s and does not.
    constexpr double preciseSecondsPerColumn = 0.025;

    // Position on the spectrogram's logarithmic band axis: 80 Hz gives 0, 20000 Hz gives `bins`,
    // and about 1265 Hz, their geometric mean, lies halfway. Lower or higher frequencies fall
    // outside that range, so the callers clamp.
    float binPosition (float hz)
    {
        static const auto low = std::log2 (80.0f);
        static const auto span = std::log2 (20000.0f) - low;
        return (std::log2 (hz) - low) / span * (float) bins;
    }

    // Weights for the samples at -1, 0, 1 and 2 around a position g between 0 and 1; they sum to
    // 1. g = 0 gives 0, 1, 0, 0 and g = 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625. The negative
    // outer weights can overshoot, which is why the users clamp the result.
    std::array<float, 4> catmullRom (float g)
    {
        const auto g2 = g * g, g3 = g2 * g;
        return { (2 * g2 - g3 - g) / 2, (3 * g3 - 5 * g2 + 2) / 2, (4 * g2 - 3 * g3 + g) / 2, (g3 - g2) / 2 };
    }

    // How one pixel row reads the bands, worked out once per picture. `way` decides which fields
    // count: cubic uses taps and weights, linear uses lo and frac, average uses lo, hi and the two
    // edges, and maximum uses lo and hi. hi is exclusive.
    struct RowMapping
    {
        enum Way
        {
            cubic,
            linear,
            average,
            maximum,
        };
        Way way = average;
        float lowEdge = 0.0f, highEdge = 0.0f;
        std::array<int, 4> taps {};
        std::array<float, 4> weights {};
        int lo = 0, hi = 0;
        float frac = 0.0f;
    };

    std::vector<RowMapping> rowMappings (int rows, float sampleRate)
    {
        std::vector<RowMapping> mappings ((size_t) rows);
        const auto top = precise::melOf (16000.0f);
        const auto bottom = precise::melOf (80.0f);
        const auto binWidth = sampleRate / 4096.0f;
        // The width of one band relative to its frequency: 80 to 20000 Hz is a factor of 250 over
        // 512 bands, so about 1.08 %.
        const auto logStep = std::pow (2.0f, std::log2 (250.0f) / 512.0f) - 1.0f;
        for (int r = 0; r < rows; ++r)
        {
            auto& m = mappings[(size_t) r];
            // Rows are equally spaced in mel from the top down. The lower edge of one row is the
            // upper edge of the next, so no frequency is left out between them.
            const auto fHigh = precise::hzOfMel (top + (float) r / (float) rows * (bottom - top));
            const auto fLow = precise::hzOfMel (top + (float) (r + 1) / (float) rows * (bottom - top));
            m.lowEdge = binPosition (fLow);
            m.highEdge = binPosition (fHigh);
            const auto centre = std::sqrt (fLow * fHigh);
            // Chosen where the linear step is at least as wide as both a band and the row, so that
            // neighbouring bands would otherwise show as stairs. At 48000 Hz the step is 11.72 Hz,
            // which limits this case to centres below about 1081 Hz.
            if (binWidth > 0.0f && binWidth >= logStep * centre && binWidth >= fHigh - fLow)
            {
                m.way = RowMapping::cubic;
                // The position in linear steps: 100 Hz at a 48000 Hz rate gives 8.53, so the taps
                // come from steps 7 to 10 with a fraction of 0.53. Each tap is the band that holds
                // the middle of its step; the added half also keeps the logarithm away from zero.
                const auto x = centre / binWidth;
                const auto base = std::floor (x);
                m.weights = catmullRom (x - base);
                for (int i = 0; i < 4; ++i)
                    m.taps[(size_t) i] = juce::jlimit (
                        0, bins - 1, (int) std::floor (binPosition ((std::max (base - 1.0f + (float) i, 0.0f) + 0.5f) * binWidth)));
            }
            else if (m.highEdge - m.lowEdge < 1.0f)
            {
                // The row is narrower than a band, so it blends two neighbours. Band k has its
                // centre at k + 0.5, hence the subtracted half: edges 10.2 and 10.6 give u = 9.9,
                // which is band 9 with a fraction of 0.9.
                const auto u = (m.lowEdge + m.highEdge) / 2.0f - 0.5f;
                m.lo = juce::jlimit (0, bins - 1, (int) std::floor (u));
                // The linear case reads band lo + 1 as well, so that band must exist. Otherwise
                // the last band stands alone.
                if (m.lo + 2 <= bins)
                {
                    m.way = RowMapping::linear;
                    m.frac = juce::jlimit (0.0f, 1.0f, u - (float) m.lo);
                }
                else
                {
                    m.way = RowMapping::maximum;
                    m.lo = bins - 1;
                    m.hi = bins;
                }
            }
            else
            {
                m.way = RowMapping::average;
                // Takes in the partly covered bands at both ends: edges 10.2 and 12.5 give bands
                // 10 to 12, with hi = 13. hi is kept above lo so that the range is not empty.
                m.lo = juce::jlimit (0, bins - 1, (int) std::floor (m.lowEdge));
                m.hi = std::max (std::min ((int) std::ceil (m.highEdge), bins), m.lo + 1);
            }
        }
        return mappings;
    }

    // A copy of the frames `first` up to but not including `last`, held both as dB for
    // interpolating and as power for averaging, so that the conversion is done once per cell and
    // not again for each column. `last` must be greater than `first`.
    struct FrameBlock
    {
        int firstFrame = 0;
        int frameCount = 0;
        std::vector<float> db, power;

        FrameBlock (const qv_dsp::LowResStft& s, int first, int last) : firstFrame (first), frameCount (last - first)
        {
            db.resize ((size_t) frameCount * bins);
            power.resize (db.size());
            for (int f = 0; f < frameCount; ++f)
                for (int b = 0; b < bins; ++b)
                {
                    const auto v = s.getMagnitude (first + f, b);
                    db[(size_t) f * bins + (size_t) b] = v;
                    power[(size_t) f * bins + (size_t) b] = std::pow (10.0f, v / 10.0f);
                }
        }

        // Takes a frame number of the whole spectrogram. Positions beyond the copied range repeat
        // its first or last frame.
        int clampFrame (int j) const { return juce::jlimit (0, frameCount - 1, j - firstFrame); }

        /** The 512 dB and power values of the column between frame positions a and b. */
        void column (double a, double b, std::vector<float>& outDb, std::vector<float>& outPower) const
        {
            // The column is shorter than one frame, so its centre is interpolated from four frames
            // in dB.
            if (b - a < 1.0)
            {
                const auto c = (a + b) / 2.0;
                const auto j = (int) std::floor (c);
                const auto w = catmullRom ((float) (c - j));
                const float* f[4];
                for (int i = 0; i < 4; ++i)
                    f[i] = db.data() + (size_t) clampFrame (j - 1 + i) * bins;
                for (int k = 0; k < bins; ++k)
                {
                    const auto v = w[0] * f[0][k] + w[1] * f[1][k] + w[2] * f[2][k] + w[3] * f[3][k];
                    // Limits the cubic result to the range of the two nearest frames, so that a
                    // sharp onset gets no false dip or peak beside it.
                    const auto lo = std::min (f[1][k], f[2][k]), hi = std::max (f[1][k], f[2][k]);
                    outDb[(size_t) k] = juce::jlimit (lo, hi, v);
                    outPower[(size_t) k] = std::pow (10.0f, outDb[(size_t) k] / 10.0f);
                }
                return;
            }
            // The caller reuses its vectors from column to column, so the sums have to start from
            // zero.
            std::fill (outPower.begin(), outPower.end(), 0.0f);
            double total = 0.0;
            // Frame j covers j - 0.5 to j + 0.5 and counts by its overlap with the column. For a =
            // 2.2 and b = 4.0, frames 2, 3 and 4 weigh 0.3, 1 and 0.5, and the sum is divided by
            // 1.8.
            for (auto j = (int) std::floor (a + 0.5); j <= (int) std::floor (b + 0.5); ++j)
            {
                const auto weight = std::min (j + 0.5, b) - std::max (j - 0.5, a);
                if (weight <= 0.0)
                    continue;
                total += weight;
                const auto* p = power.data() + (size_t) clampFrame (j) * bins;
                for (int k = 0; k < bins; ++k)
                    outPower[(size_t) k] += (float) weight * p[k];
            }
            const auto divisor = (float) std::max (total, 1e-9);
            for (int k = 0; k < bins; ++k)
            {
                outPower[(size_t) k] /= divisor;
                // The floor of 1e-20 turns silence into -200 dB instead of minus infinity.
                outDb[(size_t) k] = 10.0f * std::log10 (std::max (outPower[(size_t) k], 1.0e-20f));
            }
        }
    };

    float rowValue (const RowMapping& m, const std::vector<float>& db, const std::vector<float>& power)
    {
        switch (m.way)
        {
            // Averages power and not dB, each band weighted by its overlap with the row: edges
            // 10.2 and 12.5 weigh bands 10, 11 and 12 by 0.8, 1 and 0.5.
            case RowMapping::average:
            {
                float sum = 0.0f, weights = 0.0f;
                for (int k = m.lo; k < m.hi; ++k)
                {
                    const auto o = std::min ((float) k + 1.0f, m.highEdge) - std::max ((float) k, m.lowEdge);
                    if (o > 0.0f)
                        sum += power[(size_t) k] * o, weights += o;
                }
                return 10.0f * std::log10 (std::max (sum / std::max (weights, 1.0e-9f), 1.0e-20f));
            }
            case RowMapping::cubic:
            {
                float v = 0.0f, lo = 1.0e9f, hi = -1.0e9f;
                for (size_t i = 0; i < 4; ++i)
                {
                    // A level of minus infinity times a zero weight would give NaN, so the taps
                    // are made finite first. The limit after the loop removes the overshoot of the
                    // negative weights.
                    const auto tap = juce::jlimit (-1.0e9f, 1.0e9f, db[(size_t) m.taps[i]]);
                    v += m.weights[i] * tap;
                    lo = std::min (lo, tap);
                    hi = std::max (hi, tap);
                }
                return juce::jlimit (lo, hi, v);
            }
            case RowMapping::linear: return db[(size_t) m.lo] + (db[(size_t) m.lo + 1] - db[(size_t) m.lo]) * m.frac;
            case RowMapping::maximum:
            default:
            {
                auto v = -200.0f;
                for (int k = m.lo; k < m.hi; ++k)
                    v = std::max (v, db[(size_t) k]);
                return v;
            }
        }
    }

    // Prefers the ready-made gains, which startRender fills in for background jobs. They are used
    // only if there is one per column; otherwise gainOver is asked directly, and without it the
    // gain is 0 dB.
    float columnGain (const SpectralChange& change, int column, int width, juce::Range<double> range)
    {
        if (change.kind != SpectralChange::oneLane)
            return 0.0f;
        if ((int) change.columnGains.size() == width)
            return change.columnGains[(size_t) column];
        return change.gainOver ? change.gainOver (range) : 0.0f;
    }

    float keepLevel (const SpectralChange& change, juce::Range<double> range)
    {
        // A keep level that varies over time is sampled once per column, at its middle.
        return change.keepAt ? change.keepAt (range.getStart() + range.getLength() / 2.0) : change.keepDb;
    }

    float powerOf (float db)
    {
        return std::pow (10.0f, db / 10.0f);
    }
} // namespace

// Both edges are computed from `start` instead of being added up, so errors do not build up and
// each column ends exactly where the next begins. Column 1 of 4 over 10 to 12 s is 10.5 to 11 s.
// The cache uses this function for its gains too, and the two must agree.
juce::Range<double> pictureColumnRange (double start, double end, int i, int n)
{
    const auto d = (end - start) / std::max (n, 1);
    const auto t0 = start + i * d;
    return { t0, std::max (start + (i + 1) * d, t0) };
}

juce::Image renderCoarsePicture (const SpectrumBlock& block, const qv_dsp::LowResStft& input, const qv_dsp::LowResStft* second, int W,
                                 int H, const SpectralChange& change)
{
    // Both spectrograms are read over the same frame range, so the shorter one sets the limit.
    const auto n = second != nullptr ? std::min (input.numFrames, second->numFrames) : input.numFrames;
    if (n <= 0)
        return {};
    // The margins give the interpolation its neighbours at the block's edges. With a hop of 0.01 s
    // and the first frame at 0, a block from 1 to 2 s reads frames 97 to 203.
    const auto first = juce::jlimit (0, n - 1, (int) std::floor ((block.start - block.firstFrameTime) / block.hop) - 3);
    const auto last = std::max (first, juce::jlimit (1, n, (int) std::ceil ((block.end - block.firstFrameTime) / block.hop) + 4));
    const FrameBlock inputFrames (input, first, last);
    std::optional<FrameBlock> secondFrames;
    if (second != nullptr)
        secondFrames.emplace (*second, first, last);

    const auto rows = rowMappings (H, input.sampleRate);
    const auto& map = getColourMap();
    // The image is not cleared on creation, because the loops below set each pixel.
    juce::Image image (juce::Image::RGB, W, H, false, juce::SoftwareImageType());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    std::vector<float> xDb (bins), xPower (bins), yDb (bins), yPower (bins);
    for (int i = 0; i < W; ++i)
    {
        const auto range = pictureColumnRange (block.start, block.end, i, W);
        const auto k = keepLevel (change, range);
        const auto g = columnGain (change, i, W, range);
        // Column edges as fractional frame positions, the unit that FrameBlock::column expects.
        const auto a = (range.getStart() - block.firstFrameTime) / block.hop;
        const auto b = (range.getEnd() - block.firstFrameTime) / block.hop;
        inputFrames.column (a, b, xDb, xPower);
        if (secondFrames)
            secondFrames->column (a, b, yDb, yPower);

        for (int r = 0; r < H; ++r)
        {
            const auto x = rowValue (rows[(size_t) r], xDb, xPower);
            // Without a second spectrogram y equals x, so an allFixes picture shows the input
            // unchanged and without teal.
            const auto y = secondFrames ? rowValue (rows[(size_t) r], yDb, yPower) : x;
            auto before = x, after = x;
            if (change.kind == SpectralChange::allFixes)
                after = y;
            else if (change.kind == SpectralChange::noiseRoom && secondFrames)
                after = x - reductionDb (powerOf (x), powerOf (y), k);
            else if (change.kind == SpectralChange::oneLane)
                after = x + g;
            pixels.setPixelColour (i, r, juce::Colour (spectralColour (map, before, after, change.topDb)));
        }
    }
    return image;
}

juce::Image renderPrecisePicture (SpectrumStore& store, const SpectrumBlock& block, int W, int H, const SpectralChange& change)
{
    // No samples means an invalid image, on which renderSpectrumPicture falls back to the coarse
    // route.
    const auto input = store.getPreciseAudio (block, 0);
    if (input == nullptr)
        return {};
    std::shared_ptr<const precise::Audio> second;
    if (change.kind == SpectralChange::allFixes)
        second = store.getPreciseAudio (block, 1);
    else if (change.kind == SpectralChange::noiseRoom)
        second = store.getPreciseAudio (block, 2);

    // only one of the two audios is sharpened: the one whose levels the picture shows
    const auto combined = change.kind == SpectralChange::allFixes && second != nullptr;
    const juce::Range<double> range { block.start, block.end };
    const auto x = precise::computeSpectrum (*input, block.dataStart, range, W, H, ! combined);
    // The pixel loop indexes by W and H, so a result of any other size is refused here.
    if (x.columns == 0 || x.rows == 0 || x.plain.size() != (size_t) W * (size_t) H)
        return {};
    precise::Spectrum y;
    if (second != nullptr)
        y = precise::computeSpectrum (*second, block.dataStart, range, W, H, combined);
    // Says whether the second audio can be used. If not, the loop leaves before and after equal
    // and the input is drawn alone.
    const auto complete = y.plain.size() == x.plain.size() && (! combined || y.fine.size() == x.plain.size());

    const auto& map = getColourMap();
    juce::Image image (juce::Image::RGB, W, H, false, juce::SoftwareImageType());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int i = 0; i < W; ++i)
    {
        const auto columnRange = pictureColumnRange (block.start, block.end, i, W);
        const auto k = keepLevel (change, columnRange);
        const auto g = columnGain (change, i, W, columnRange);
        for (int r = 0; r < H; ++r)
        {
            const auto at = (size_t) i * (size_t) H + (size_t) r;
            const auto xr = x.plain[at];
            // x has no sharpened image when the second audio is the one sharpened, so the plain
            // level stands in for it.
            const auto xs = x.fine.empty() ? xr : x.fine[at];
            float before = xs, after = xs;
            if (combined && complete)
            {
                after = y.fine[at];
                // The difference is measured between the two plain images and added to the
                // sharpened level. With plain levels -10 and -16 and a sharpened -12, after is -12
                // and before is -6, so the 6 dB are kept. Comparing a plain level with a sharpened
                // one would show changes that come from the sharpening.
                before = xr - y.plain[at] + after;
            }
            else if (change.kind == SpectralChange::noiseRoom && complete)
            {
                // The reduction likewise comes from the two plain levels and is then taken off the
                // sharpened one.
                after = xs - reductionDb (powerOf (xr), powerOf (y.plain[at]), k);
            }
            else if (change.kind == SpectralChange::oneLane)
            {
                after = xs + g;
            }
            pixels.setPixelColour (i, r, juce::Colour (spectralColour (map, before, after, change.topDb)));
        }
    }
    return image;
}

juce::Image renderSpectrumPicture (SpectrumStore& store, const SpectrumBlock& block, int W, int H, const SpectralChange& change)
{
    const auto duration = block.end - block.start;
    // Division by W is reached only after W > 0 has been checked, so the order of these tests
    // matters.
    if (block.source != nullptr && block.inputId != 0 && W > 0 && H > 0 && duration != 0.0 && duration / W <= preciseSecondsPerColumn)
    {
        auto picture = renderPrecisePicture (store, block, W, H, change);
        if (picture.isValid())
            return picture;
    }

    // The same audio numbers as in SpectrumCache::keyFor: 1 for allFixes and 2 for noiseRoom. A
    // kind that needs another audio has to be added in both places, or the key would not follow
    // that audio.
    std::optional<int> comparison;
    if (change.kind == SpectralChange::allFixes)
        comparison = 1;
    else if (change.kind == SpectralChange::noiseRoom)
        comparison = 2;
    // `input` refers into `filled`, so `filled` has to live until the picture is drawn.
    const auto filled = store.withSpectrograms (block, comparison);
    const auto& input = filled.inputSpectrum;
    if (input == nullptr || input->numFrames <= 0 || input->cells.empty() || W <= 0 || H <= 0 || block.hop <= 0.0 || duration == 0.0)
        return {};
    const qv_dsp::LowResStft* second = comparison ? filled.spectrum (*comparison).get() : nullptr;
    // An empty comparison is dropped and the input drawn alone, where an unusable input gives no
    // picture at all.
    if (second != nullptr && (second->numFrames <= 0 || second->cells.empty()))
        second = nullptr;
    return renderCoarsePicture (filled, *input, second, W, H, change);
}
} // namespace bq_ui::timeline
