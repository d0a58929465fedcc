/*
 * Chooses the voice row's view from the view state and the current clip's bypass, then paints it
 * together with the scale beside it. drawVoiceView sends spectral views to drawSpectrumView, which
 * asks the cache for pictures described by getSpectralChange, and the rest to drawGainChangeView,
 * which turns levels per pixel column into two lines and fills the space between them.
 * voiceScaleLabels goes through the same voiceViewOf, so scale and picture agree. The cache is the
 * one object changed across frames, and it is told at the end of each painted frame whether
 * spectra were in use.
 */
#include "VoiceViews.h"

#include <Brisquel/ui/timeline/painters/LaneTrackPainter.h>
#include <Brisquel/ui/timeline/painters/WaveformPainter.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
    const juce::Colour reductionColour = juce::Colour (0xffe5484d).withAlpha (0.25f);
    const juce::Colour boostColour = juce::Colour (0xff30a46c).withAlpha (0.35f);
    const juce::Colour levelFallback { 0xff8c8a83 };

    // Widest picture asked of the cache. drawSpectrumView cuts a wider block into parts unless the
    // cache works with power-of-two widths.
    constexpr int maxPictureWidth = 4096;

    /** Column range [px0, px1) of a slot inside [x0, x1), in the row's own x. */
    std::pair<int, int> columnsOf (const ClipSlot& slot, int x0, int x1, int margin)
    {
        // The first can be at or past the second when the slot is out of view, so the caller has
        // to test for that.
        return { std::max (slot.pixelStart, x0 - margin), std::min (slot.pixelEnd, x1 + margin) };
    }
} // namespace

const ViewModel* currentViewModel (const TimelineModel& model)
{
    // The empty check comes first because the index is used on clips directly. The result can
    // still be null for a clip without a view model.
    return model.clips.empty() ? nullptr : model.clips[currentIndexOf (model)].viewModel.get();
}

int voiceViewOf (const ViewState& state, const TimelineModel& model)
{
    const auto* vm = currentViewModel (model);
    // Detail 2 stays spectral on the input side. Detail 1 has no input counterpart and falls back
    // to the input waveform.
    if (state.getShowOutput() == 0 || (vm != nullptr && vm->bypassed))
        return state.getVoiceDetail() == 2 ? inputSpectrumView : inputWaveformView;
    switch (state.getVoiceDetail())
    {
        case 1: return gainChangeView;
        case 2: return spectralChangeView;
        default: return outputWaveformView;
    }
}

bool isInputView (int view)
{
    return view == inputWaveformView || view == inputSpectrumView;
}

bool isSpectralView (int view)
{
    return view == spectralChangeView || view == inputSpectrumView;
}

SpectralChange getSpectralChange (const Clip& clip, const ViewState& state, const std::optional<HoverTarget>& hover)
{
    SpectralChange change;
    // Set before the early returns, so each kind of change carries the clip's reference level.
    change.topDb = clip.levelReference;
    // Tests this clip's own bypass, while voiceViewOf looks at the current clip. In a spectral
    // view a bypassed clip thus shows its input beside others that show their change.
    if (state.getShowOutput() == 0 || (clip.viewModel != nullptr && clip.viewModel->bypassed))
    {
        change.kind = SpectralChange::inputOnly;
        return change;
    }
    if (! hover.has_value())
        return change;

    const auto target = *hover;
    // Tells targets apart: lane 3 as a whole gives "solo 3 " and kind 1 of it "solo 3 1".
    change.text = "solo " + juce::String (target.laneId) + " " + (target.kind ? juce::String ((int) *target.kind) : juce::String());
    if (target.laneId != (int) LaneId::noiseRoom)
    {
        // The gains below come from this clip's own curves, so its source becomes part of the
        // text.
        change.text << " " << clip.sourceId;
        change.kind = SpectralChange::oneLane;
        // what the gain reads, shared by both functions, so that they may outlive the model
        auto solo = std::make_shared<Clip>();
        // These two are the fields soloGain and soloHash read. If either starts to read another
        // field of Clip, it must be copied here too, or the functions will see its default.
        solo->viewModel = clip.viewModel;
        solo->noiseReduction = clip.noiseReduction;
        change.gainOver = [solo, target] (juce::Range<double> range) { return soloGain (*solo, target, range); };
        change.hashOf = [solo, target] (juce::Range<double> range) { return soloHash (*solo, target, range); };
        return change;
    }

    // This lane is described by the level it keeps instead of a gain over time: one constant, or
    // the drawn curve when the lane is enabled and edited.
    change.kind = SpectralChange::noiseRoom;
    change.keepDb = clip.noiseRoomAmount;
    const auto viewModel = clip.viewModel;
    const auto* lane = viewModel != nullptr ? viewModel->findLane ((int) LaneId::noiseRoom) : nullptr;
    if (lane == nullptr || ! lane->enabled || ! lane->edited)
        return change;
    auto hash = fnvOffsetBasis;
    for (const auto& segment : viewModel->curveOfId (2))
        for (auto v : segment.values)
        {
            // Values are rounded to tenths before hashing, so smaller changes may leave the text
            // as it was: -12.34 becomes -123, and 877 after the offset.
            hash ^= (juce::uint64) (juce::int64) ((juce::int64) std::nearbyint (v * 10.0f) + 1000);
            hash *= fnvPrime;
        }
    change.text << " drawn " << juce::String ((juce::uint64) hash);
    // holds its own reference to the immutable view model: it may run on the picture thread
    change.keepAt = [viewModel, keep = change.keepDb] (double t) { return curveValueAt (viewModel->curveOfId (2), t).value_or (keep); };
    return change;
}

float frequencyToY (float hz, float height)
{
    // Linear in mel, with 16 kHz at 0 and 80 Hz at the full height. Nothing is clamped to the row:
    // a higher frequency gets a negative y and a lower one a y past the height.
    const auto top = precise::melOf (16000.0f);
    return (top - precise::melOf (std::max (hz, 0.0f))) / (top - precise::melOf (80.0f)) * height;
}

AxisLabels frequencyAxisLabels (float height)
{
    AxisLabels axis;
    const float frequencies[] = { 10000.0f, 5000.0f, 2000.0f, 1000.0f, 500.0f, 200.0f };
    for (size_t i = 0; i < std::size (frequencies); ++i)
    {
        const auto f = frequencies[i];
        // The two outermost labels use the long form, the ones between them the compact form.
        const auto longForm = i == 0 || i + 1 == std::size (frequencies);
        axis.labels.push_back ({ frequencyToY (f, height), longForm ? bq2::widgets::formatHz (f) : bq2::widgets::formatHzCompact (f), false });
    }
    axis.textColour = juce::Colour (0xffa4a198);
    axis.gridColour = axis.gridEmphasisColour = juce::Colour (0x0ff2f1ec);
    axis.tickColour = juce::Colour (0xff383733);
    return axis;
}

AxisLabels voiceScaleLabels (const TimelineModel& model, const ViewState& state, float height)
{
    const auto view = voiceViewOf (state, model);
    if (isSpectralView (view))
        return frequencyAxisLabels (height);
    AxisLabels axis;
    const auto lane = state.getSelectedLane();
    // 0 and 1 are the input and output waveform views.
    if (view == 0 || view == 1)
    {
        const auto scale = voiceScaleFor (model, lane.has_value() ? std::optional<int> ((int) *lane) : std::nullopt, height);
        axis.labels = scale.marks;
        for (const auto& mark : scale.marks)
        {
            // One colour per mark, in the order of the labels, because AxisLabels looks them up by
            // label index.
            axis.textColours.push_back (scale.labelColourOf (mark));
            axis.tickColours.push_back (scale.strongColourOf (mark));
        }
    }
    else
    {
        // The same marks that drawGainChangeView draws as grid lines, so labels and lines meet
        // when both get the same height.
        axis.labels = decibelRangeMarks (model.waveformBottomDb, model.waveformTopDb, height);
    }
    axis.textColour = juce::Colour (0xffa4a198);
    axis.gridColour = axis.gridEmphasisColour = juce::Colour (0x0ff2f1ec);
    axis.tickColour = juce::Colour (0xff383733);
    return axis;
}

int pictureWidth (double u)
{
    // The small subtraction absorbs rounding noise: 300.0000001 stays 300 instead of becoming 301.
    return juce::jlimit (1, maxPictureWidth, (int) std::ceil (u - 1e-6));
}

std::vector<float> levelsPerColumn (const PeakSource* peaks, const TimeMapping& mapping, int px0, int px1)
{
    // -200 stands for no level. It remains for a missing peak source, an invalid mapping and
    // silent columns, and a reversed column range gives an empty list.
    std::vector<float> levels ((size_t) std::max (px1 - px0, 0), -200.0f);
    if (peaks == nullptr || ! mapping.isValid())
        return levels;
    for (int x = px0; x < px1; ++x)
    {
        // A column reaches to the left edge of the next, so no time between two columns is left
        // unmeasured.
        const auto peak = peaks->peak (mapping.timeForX (x), mapping.timeForX (x + 1));
        // Zero is left out because its logarithm is minus infinity. A peak of 0.5 gives about -6
        // dB.
        if (peak > 0.0f)
            levels[(size_t) (x - px0)] = std::max (20.0f * std::log10 (peak), -200.0f);
    }
    return levels;
}

// drawGainChangeView passes y positions, which grow downwards, so upper, the larger number, is the
// quieter line on screen. For an input at y 20 and an output at y 26, upper is 26, lower 20 and
// direction -1. Differences under half a pixel count as the same, and the shorter list sets the
// length.
LevelComparison compareLevels (const std::vector<float>& a, const std::vector<float>& b)
{
    LevelComparison c;
    const auto n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        c.upper.push_back (std::max (a[i], b[i]));
        c.lower.push_back (std::min (a[i], b[i]));
        c.direction.push_back (b[i] - a[i] >= 0.5f ? -1 : a[i] - b[i] >= 0.5f ? 1 : 0);
    }
    return c;
}

// Each run of columns with direction d becomes one closed outline, and all outlines are filled in
// a single call. For directions 0, -1, -1, 0 with px0 10 and d -1, the run spans x 11 to 13 with
// points at 11.5 and 12.5.
void fillLevelDifference (juce::Graphics& g, const LevelComparison& c, int d, int px0, juce::Colour colour)
{
    juce::Path path;
    const auto n = (int) c.direction.size();
    for (int i = 0; i < n;)
    {
        if (c.direction[(size_t) i] != d)
        {
            ++i;
            continue;
        }
        auto j = i;
        while (j < n && c.direction[(size_t) j] == d)
            ++j;
        // Starts on the run's left edge, follows one line through the column middles to the right
        // edge, then returns along the other. Going back in reverse order keeps the outline from
        // crossing itself.
        path.startNewSubPath ((float) (px0 + i), c.lower[(size_t) i]);
        for (int k = i; k < j; ++k)
            path.lineTo ((float) px0 + (float) k + 0.5f, c.lower[(size_t) k]);
        path.lineTo ((float) (px0 + j), c.lower[(size_t) j - 1]);
        path.lineTo ((float) (px0 + j), c.upper[(size_t) j - 1]);
        for (int k = j - 1; k >= i; --k)
            path.lineTo ((float) px0 + (float) k + 0.5f, c.upper[(size_t) k]);
        path.lineTo ((float) (px0 + i), c.upper[(size_t) i]);
        path.closeSubPath();
        i = j;
    }
    if (! path.isEmpty())
    {
        g.setColour (colour);
        g.fillPath (path);
    }
}

juce::ColourGradient levelGradient (std::array<float, 3> p, float bottomDb, float topDb, float height, bool peakColours)
{
    // 0 is the bottom of the row and 1 the top, matching the gradient's start at y = height. The
    // max avoids a division by zero in a row without height.
    const auto proportion = [&] (float db) { return 1.0f - decibelRangeY (db, bottomDb, topDb, height) / std::max (height, 1.0f); };
    juce::ColourGradient gradient (juce::Colour (0xff4a4945), 0.0f, height, juce::Colour (0xffc9c5b8), 0.0f, 0.0f, false);
    // The two colours given to the constructor must go before the stops are added.
    gradient.clearColours();
    auto last = 0.0f;
    const auto add = [&] (float position, juce::Colour colour)
    {
        // A stop can't fall below the one before it, which keeps the order when a level lies
        // outside the shown range. A p[2] under -70 dB lands on the same position as the -70 stop.
        last = juce::jlimit (last, 1.0f, position);
        gradient.addColour (last, colour);
    };
    add (0.0f, juce::Colour (0xff4a4945));
    add (proportion (-70.0f), juce::Colour (0xff4a4945));
    add (proportion (p[2]), juce::Colour (0xffc9c5b8));
    if (peakColours)
    {
        // With p[2] at -20 dB, the warm colours arrive at -18.5 and -16.5 dB.
        add (proportion (p[2] + 1.5f), juce::Colour (0xffffb258));
        add (proportion (p[2] + 3.5f), juce::Colour (0xffff7a5c));
        add (1.0f, juce::Colour (0xffff7a5c));
    }
    else
    {
        add (1.0f, juce::Colour (0xffc9c5b8));
    }
    return gradient;
}

void drawSpectrumView (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> area,
                       const ViewState& state, SpectrumCache& cache, float displayScale, int x0, int x1,
                       const std::optional<HoverTarget>& hover)
{
    // Pictures are made in physical pixels, hence the display scale.
    const auto pictureHeight = juce::jlimit (1, 2048, (int) std::ceil ((float) area.getHeight() * displayScale));
    for (const auto& slot : gatherClipSlots (model, view))
    {
        const auto change = getSpectralChange (*slot.clip, state, hover);
        // Slot positions count from the area's left edge, while x0 and x1 are in the coordinates
        // of g. A slot out of view ends up with cx0 equal to cx1.
        const auto cx0 = juce::jlimit (x0, x1, area.getX() + slot.pixelStart);
        const auto cx1 = std::max (cx0, std::min (x1, area.getX() + slot.pixelEnd));
        if (cx0 == cx1)
            continue;
        // Restored after each slot, so one clip's clip region doesn't cut into the next one's.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (cx0, area.getY(), cx1 - cx0, area.getHeight());
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOpacity (1.0f);

        const auto drawBlock = [&] (const SpectrumBlock& block, int px0, int px1, int width)
        {
            juce::Range<double> covered;
            const auto& picture = cache.get (block, width, pictureHeight, change, &covered);
            if (! picture.isValid() || covered.isEmpty())
                return;
            const auto W = picture.getWidth();
            // The picture may span more time than the block, so the block's share is found by
            // proportion. A picture 1000 wide covering 0..10 s gives a block at 2..4 s the columns
            // 200 to 400.
            const auto s = (int) std::nearbyint (W * (block.start - covered.getStart()) / covered.getLength());
            const auto e = (int) std::nearbyint (W * (block.end - covered.getStart()) / covered.getLength());
            const auto srcX = juce::jlimit (0, W - 1, s);
            // At least one column is read, even when the block rounds to nothing, and the read
            // stops at the picture's right edge.
            const auto srcW = e - s <= 0 ? 1 : std::min (W - srcX, e - s);
            g.drawImage (picture, px0, area.getY(), px1 - px0, area.getHeight(), srcX, 0, srcW, picture.getHeight());
        };

        for (const auto& block : slot.clip->spectrumBlocks)
        {
            // A block needs either a ready input spectrum or both an input id and a source, and
            // some length in time.
            if ((block.inputSpectrum == nullptr && (block.inputId == 0 || block.source == nullptr)) || block.start == block.end)
                continue;
            const auto [b0, b1] = slot.sourceMapping.pixelSpan (block.start, block.end);
            const auto bx0 = area.getX() + b0, bx1 = area.getX() + b1;
            if (bx1 <= cx0 || bx0 >= cx1 || bx0 == bx1)
                continue;
            const auto u = (double) (bx1 - bx0) * displayScale;
            if (cache.powerOfTwoWidths || u <= maxPictureWidth)
            {
                auto width = pictureWidth (u);
                if (cache.powerOfTwoWidths)
                    width = powerOfTwoAtLeast (width, maxPictureWidth);
                drawBlock (block, bx0, bx1, width);
                continue;
            }
            // The count comes from the width in pictures: at u = 10000, u / 4096 is 2.44, so
            // powerOfTwoAtLeast gets 3.
            const auto parts = powerOfTwoAtLeast ((int) std::ceil (u / maxPictureWidth), 1 << 20);
            for (int i = 0; i < parts; ++i)
            {
                // The end of one part is computed by the same expression as the start of the next,
                // so they share a pixel edge with no gap or overlap.
                auto part = block;
                part.start = block.start + i * (block.end - block.start) / parts;
                part.end = block.start + (i + 1) * (block.end - block.start) / parts;
                const auto [s0, s1] = slot.sourceMapping.pixelSpan (part.start, part.end);
                const auto sx0 = area.getX() + s0, sx1 = area.getX() + s1;
                // Parts out of view aren't asked of the cache.
                if (sx0 != sx1 && sx1 > cx0 && sx0 < cx1)
                    drawBlock (part, sx0, sx1, pictureWidth ((sx1 - sx0) * displayScale));
            }
        }
    }
}

namespace
{
    // Weights 1, 2, 1 over 4: 0, 4, 0 becomes 0, 2, 0. It reads from v and writes to out, so a
    // smoothed value doesn't feed its neighbour. The first and last values stay, as do lists
    // shorter than three.
    std::vector<float> smoothedThree (const std::vector<float>& v)
    {
        auto out = v;
        for (size_t i = 1; i + 1 < v.size(); ++i)
            out[i] = (v[i - 1] + 2.0f * v[i] + v[i + 1]) / 4.0f;
        return out;
    }

    bool insidePause (const ViewModel& vm, double t)
    {
        if (const auto* lane = vm.findLane ((int) LaneId::pauses))
            for (const auto& spot : lane->spots)
                if (t >= spot.start && t < spot.end)
                    return true;
        return false;
    }

    float levelOffsetAt (const ViewModel& vm, double t)
    {
        // The first span holding t wins, and a time outside the spans has no offset.
        for (const auto& span : vm.chunkSpans)
            if (t >= span.start && t < span.end)
                return span.levelOffsetDb;
        return 0.0f;
    }

    // True implies a view model, which gainChangeLines relies on when it dereferences the pointer
    // afterwards.
    bool hasLevelOffsets (const ViewModel* vm)
    {
        return vm != nullptr
               && std::any_of (vm->chunkSpans.begin(), vm->chunkSpans.end(), [] (const ChunkSpan& c) { return c.levelOffsetDb != 0.0f; });
    }
} // namespace

// Three cases: with a hover the output is the input plus the lane's gain, without level offsets
// both lines are the measured ones, and otherwise the offsets are taken out of the output. The
// first and last are smoothed, after the conversion to y.
GainChangeLines gainChangeLines (const TimelineModel& model, const ClipSlot& slot, int px0, int px1, float h,
                                 const std::optional<HoverTarget>& hover)
{
    const auto& clip = *slot.clip;
    const auto& mapping = slot.sourceMapping;
    const auto yOf = [&] (float db) { return decibelRangeY (db, model.waveformBottomDb, model.waveformTopDb, h); };
    const auto ysOf = [&] (const std::vector<float>& levels)
    {
        std::vector<float> ys;
        ys.reserve (levels.size());
        for (auto level : levels)
            ys.push_back (yOf (level));
        return ys;
    };
    const WaveformPeaks inputPeaks (clip.inputWaveform), outputPeaks (clip.outputWaveform);
    const auto input = levelsPerColumn (inputPeaks.orNull(), mapping, px0, px1);
    GainChangeLines lines;

    if (hover.has_value())
    {
        auto output = input;
        // Silent columns keep -200, so a gain can't lift them into view.
        for (size_t i = 0; i < input.size(); ++i)
            if (input[i] > -200.0f)
            {
                const auto x = px0 + (int) i;
                output[i] = input[i] + soloGain (clip, *hover, { mapping.timeForX (x), mapping.timeForX (x + 1) });
            }
        return { smoothedThree (ysOf (input)), smoothedThree (ysOf (output)) };
    }

    auto output = levelsPerColumn (outputPeaks.orNull(), mapping, px0, px1);
    if (! hasLevelOffsets (clip.viewModel.get()))
        return { ysOf (input), ysOf (output) };

    // the output shown without the analysis' overall offset, except where pauses are turned down
    const auto& vm = *clip.viewModel;
    for (size_t i = 0; i < output.size(); ++i)
    {
        if (output[i] <= -200.0f)
            continue;
        const auto x = px0 + (int) i;
        const auto centre = (mapping.timeForX (x) + mapping.timeForX (x + 1)) / 2.0;
        const auto offset = levelOffsetAt (vm, centre);
        // An output of -14 dB with an offset of 4 is shown at -18. Inside a pause it stays at -14.
        if (offset != 0.0f && ! insidePause (vm, centre))
            output[i] -= offset;
    }
    return { smoothedThree (ysOf (input)), smoothedThree (ysOf (output)) };
}

void drawGainChangeView (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> area, int x0, int x1,
                         const std::optional<HoverTarget>& hover)
{
    const auto h = (float) area.getHeight();
    for (const auto& mark : decibelRangeMarks (model.waveformBottomDb, model.waveformTopDb, h))
    {
        g.setColour (juce::Colour (0x0ff2f1ec));
        g.fillRect (x0, area.getY() + (int) std::round (mark.y), x1 - x0, 1);
    }

    for (const auto& slot : gatherClipSlots (model, view))
    {
        // One extra column on either side puts the outline's ends outside the visible part.
        const auto [px0, px1] = columnsOf (slot, x0 - area.getX(), x1 - area.getX(), 1);
        if (px0 >= px1)
            continue;
        const auto lines = gainChangeLines (model, slot, px0, px1, h, hover);
        const auto comparison = compareLevels (lines.input, lines.output);
        const auto n = (int) comparison.upper.size();
        if (n == 0)
            continue;

        const juce::Graphics::ScopedSaveState saved (g);
        // Columns and y values count from the area's corner, and the gradient and paths below
        // depend on this shift.
        g.setOrigin (area.getX(), area.getY());
        // Output levels are preferred for the colours, then input levels, then a flat colour when
        // neither gives percentiles.
        const auto outputStats = percentilesOf (slot.clip->outputLevels);
        const auto percentiles = outputStats ? outputStats : percentilesOf (slot.clip->inputLevels);
        if (percentiles)
            g.setGradientFill (levelGradient (*percentiles, model.waveformBottomDb, model.waveformTopDb, h, false));
        else
            g.setColour (levelFallback);
        // Fills from the bottom up to the quieter line. The two difference fills then cover the
        // band between the lines.
        juce::Path level;
        level.startNewSubPath ((float) px0, h);
        level.lineTo ((float) px0, comparison.upper[0]);
        for (int i = 0; i < n; ++i)
            level.lineTo ((float) px0 + (float) i + 0.5f, comparison.upper[(size_t) i]);
        level.lineTo ((float) (px0 + n), comparison.upper[(size_t) n - 1]);
        level.lineTo ((float) (px0 + n), h);
        level.closeSubPath();
        g.fillPath (level);
        if (hover.has_value())
            paintLaneSpotTint (g, slot, hover->laneId, comparison.upper, px0, h);
        fillLevelDifference (g, comparison, -1, px0, reductionColour);
        fillLevelDifference (g, comparison, +1, px0, boostColour);
    }
}

void drawVoiceView (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> area,
                    const ViewState& state, SpectrumCache& cache, float displayScale, const std::optional<HoverTarget>& hover)
{
    const auto clip = g.getClipBounds().getIntersection (area);
    const auto x0 = clip.getX(), x1 = clip.getRight();
    if (clip.isEmpty() || x0 == x1)
        return;
    paintVoiceBackground (g, area, x0, x1);
    const auto shown = voiceViewOf (state, model);
    if (! isSpectralView (shown))
    {
        drawGainChangeView (g, model, view, area, x0, x1, hover);
        // Called on each painted frame without spectra, whereas endFrame follows once all blocks
        // of a spectral frame have been requested.
        cache.leaveSpectrumViews();
    }
    else
    {
        drawSpectrumView (g, model, view, area, state, cache, displayScale, x0, x1, hover);
        cache.endFrame();
    }
    // Drawn after the view so that the boundaries and the bottom line lie on top of it.
    paintClipBoundaries (g, model, view, area);
    paintVoiceBottomLine (g, area, x0, x1);
}
} // namespace bq_ui::timeline
