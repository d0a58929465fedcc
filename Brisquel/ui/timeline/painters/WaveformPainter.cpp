/*
 * Paints the voice row of a timeline: background and scale lines, a filled level contour per clip
 * slot, a tint over the selected lane's spots, and an overlay for audio still under analysis.
 * paintWaveform turns peaks into one y per pixel column with levelLine, softens them with
 * smoothLevelLine and fills the shape that levelContourPath closes; the tint reuses the same ys,
 * so both outlines agree. Those vectors start at pixel `first`, so index k stands for column first
 * + k, and y grows downwards to the row height, the silent baseline. hatchTile keeps a locked map
 * of tiles between calls.
 */
#include "WaveformPainter.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/layers/LaneColours.h>
#include <Brisquel/ui/timeline/layout/TimelineLayout.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>

#include <cmath>
#include <map>
#include <mutex>

namespace bq_ui::timeline
{
using bq2::theme::Palette;

namespace
{
    // plainContour has to stay opaque, because the spot tint lays it down first to hide the level
    // gradient beneath.
    const juce::Colour ghostContour { 0x12ffffff }, plainContour { 0xff8c8a83 }, cutColour { 0xffea665f };

    // Left and exclusive right edge of the part of `bounds` that needs repainting, or nullopt when
    // the clip misses the row, which lets the painters return before any per-column work.
    std::optional<std::pair<int, int>> visibleColumns (juce::Graphics& g, juce::Rectangle<int> bounds)
    {
        const auto clip = g.getClipBounds().getIntersection (bounds);
        if (clip.getWidth() <= 0 || clip.getHeight() <= 0)
            return std::nullopt;
        return std::pair { clip.getX(), clip.getRight() };
    }

    // y grows downwards, so a mark with a smaller y than zeroY lies above zero. A mark exactly on
    // zeroY falls to belowColour, unless it is emphasised, which the callers test first.
    juce::Colour sideColour (const VoiceScale& scale, const ScaleMark& mark)
    {
        return scale.zeroY > mark.y ? scale.aboveColour : scale.belowColour;
    }

    float physicalScale (juce::Graphics& g)
    {
        return g.getInternalContext().getPhysicalPixelScaleFactor();
    }
} // namespace

// Emphasis wins over the sign split, so an emphasised mark keeps its own colour even on a split
// scale.
juce::Colour VoiceScale::lineColourOf (const ScaleMark& mark) const
{
    if (! splitBySign || mark.emphasised)
        return mark.emphasised ? emphasisedLineColour : lineColour;
    return sideColour (*this, mark).withAlpha (0.08f);
}

juce::Colour VoiceScale::labelColourOf (const ScaleMark& mark) const
{
    return ! splitBySign || mark.emphasised ? labelColour : sideColour (*this, mark);
}

juce::Colour VoiceScale::strongColourOf (const ScaleMark& mark) const
{
    return ! splitBySign || mark.emphasised ? strongColour : sideColour (*this, mark).withAlpha (0.5f);
}

VoiceScale makeVoiceScale (std::vector<ScaleMark> marks, juce::Colour base)
{
    VoiceScale scale;
    scale.marks = std::move (marks);
    scale.labelColour = base;
    scale.lineColour = base.withAlpha (0.08f);
    scale.emphasisedLineColour = base.withAlpha (0.24f);
    scale.strongColour = base.withAlpha (0.5f);
    return scale;
}

// Without a lane the id becomes -1, which matches no case and so ends at the waveform's decibel
// scale, as does a lane with no case of its own.
VoiceScale voiceScaleFor (const TimelineModel& model, std::optional<int> laneId, float h)
{
    switch (laneId.value_or (-1))
    {
        case 3:
        {
            auto scale = makeVoiceScale (levelScaleMarks (h, model.rideRangeDb), Palette::textMuted);
            // Emphasised marks draw no visible line in this lane, since lineColourOf returns this
            // colour for them before it looks at the sign.
            scale.emphasisedLineColour = juce::Colours::transparentBlack;
            scale.splitBySign = true;
            scale.zeroY = levelScaleY (0.0f, h, model.rideRangeDb);
            scale.aboveColour = Palette::fixLevel;
            scale.belowColour = cutColour;
            return scale;
        }
        case 5: return makeVoiceScale (percentScaleMarks (h), Palette::fixMouthClicks);
        case 0: return makeVoiceScale (reductionScaleMarks (h), Palette::fixNoiseAndRoom);
        case 1: return makeVoiceScale (doublePercentScaleMarks (h), Palette::fixTone);
        default:
        {
            VoiceScale scale;
            scale.marks = decibelRangeMarks (model.waveformBottomDb, model.waveformTopDb, h);
            scale.labelColour = Palette::textMuted;
            scale.lineColour = scale.emphasisedLineColour = juce::Colour (0xff1a1a18);
            scale.strongColour = Palette::lineStrong;
            return scale;
        }
    }
}

std::vector<float> levelLine (const PeakSource* source, const TimeMapping& m, int first, int end, float bottom, float top, float h)
{
    // Every column starts at h, the silent baseline, so a missing source, an invalid mapping or a
    // zero peak needs no further handling. An end before first gives an empty vector.
    std::vector<float> ys ((size_t) std::max (end - first, 0), h);
    if (source == nullptr || ! m.isValid())
        return ys;
    const auto s = m.secondsPerPixel();
    // The start is rounded to a whole column number. With 0.01 s per pixel and a start of 1.234 s,
    // base is 123, and column 0 reads 1.23 to 1.24 s. A scroll of less than half a pixel therefore
    // reads the same stretches of audio.
    const auto base = (juce::int64) std::llrint (m.start / s);
    for (size_t k = 0; k < ys.size(); ++k)
    {
        const auto c = (double) (base + first + (juce::int64) k);
        const auto peak = source->peak (c * s, std::max (c * s, c * s + s));
        // A zero peak has no logarithm and keeps h. Others become decibels, so 0.5 gives about -6
        // dB, with a floor of -200 dB for extremely small peaks.
        if (peak > 0.0f)
            ys[k] = decibelRangeY (std::max (20.0f * std::log10 (peak), -200.0f), bottom, top, h);
    }
    return ys;
}

// Weighs each column 1-2-1 with its neighbours, so 10, 20, 10 gives 15 in the middle. It reads
// from v and writes to a copy, otherwise each result would leak into the next. The first and last
// columns stay as they are, and writing the bound as k + 1 < size keeps an empty vector from
// wrapping around.
std::vector<float> smoothLevelLine (const std::vector<float>& v)
{
    auto out = v;
    for (size_t k = 1; k + 1 < v.size(); ++k)
        out[k] = (v[k - 1] + 2.0f * v[k] + v[k + 1]) / 4.0f;
    return out;
}

// Closes the columns [from, to) of ys down to the baseline. Points sit at pixel centres, but the
// ends are stretched to the full pixel edges so that neighbouring runs meet without a gap: first =
// 100, from = 2 and to = 4 gives edges at 102 and 104, points at 102.5 and 103.5. An empty or
// overlong range gives an empty path.
juce::Path levelContourPath (const std::vector<float>& ys, int first, size_t from, size_t to, float baseline)
{
    juce::Path path;
    if (from >= to || to > ys.size())
        return path;
    path.preallocateSpace ((int) (to - from) * 3 + 16);
    const auto x0 = (float) first + (float) from;
    const auto x1 = (float) first + (float) to;
    path.startNewSubPath (x0, baseline);
    path.lineTo (x0, ys[from]);
    for (auto k = from; k < to; ++k)
        path.lineTo (x0 + (float) (k - from) + 0.5f, ys[k]);
    path.lineTo (x1, ys[to - 1]);
    path.lineTo (x1, baseline);
    path.closeSubPath();
    return path;
}

void paintVoiceBackground (juce::Graphics& g, juce::Rectangle<int> bounds, int left, int right)
{
    // The gradient spans the full row height whatever the clip is, so a partial repaint matches
    // what is already on screen.
    g.setGradientFill ({ Palette::window, 0.0f, (float) bounds.getY(), Palette::well, 0.0f, (float) bounds.getBottom(), false });
    g.fillRect (left, bounds.getY(), right - left, bounds.getHeight());
    g.setColour (juce::Colour (0x08ffffff));
    g.fillRect (left, bounds.getY(), right - left, 1);
    paintVoiceBottomLine (g, bounds, left, right);
}

void paintVoiceBottomLine (juce::Graphics& g, juce::Rectangle<int> bounds, int left, int right)
{
    g.setColour (juce::Colour (0x0fffffff));
    g.fillRect (left, bounds.getBottom() - 1, right - left, 1);
}

std::vector<juce::uint8> pixelKindMask (const ClipSlot& slot, const LaneModel& lane, size_t n, int first)
{
    std::vector<juce::uint8> mask (n, 0);
    // Spots up to five pixels outside the slot are still considered; anything further away is
    // skipped before its pixels are worked out.
    const auto margin = 5.0 * slot.sourceMapping.secondsPerPixel();
    for (const auto& item : lane.spots)
    {
        if (! isSpotEnabled (item, lane) || item.end < slot.sourceStart - margin || item.start > slot.sourceEnd + margin)
            continue;
        auto [a, b] = slot.sourceMapping.pixelSpan (item.start, std::max (item.end, item.start));
        // A spot shorter than a pixel still marks one column. The loop below clamps to the mask:
        // with first = 100 and n = 10, a span of 103 to 106 sets entries 3, 4 and 5. Where spots
        // overlap, the later one in the list wins.
        b = std::max (b, a + 1);
        for (auto k = std::max (a - first, 0); k < std::min (b - first, (int) n); ++k)
            mask[(size_t) k] = (juce::uint8) ((int) item.ref.kind + 1);
    }
    return mask;
}

void paintSpotTint (juce::Graphics& g, const ClipSlot& slot, const ViewState& state, const std::vector<float>& ys, int first, float h)
{
    if (const auto laneId = state.getSelectedLane())
        paintLaneSpotTint (g, slot, (int) *laneId, ys, first, h);
}

// Fills the contour again over each run of equal mask values, one path per kind. It draws nothing
// for a bypassed clip, a lane the model doesn't have, or a lane whose draw kind isn't 1.
void paintLaneSpotTint (juce::Graphics& g, const ClipSlot& slot, int laneId, const std::vector<float>& ys, int first, float h)
{
    const auto& vm = slot.clip->viewModel;
    if (vm == nullptr || vm->bypassed)
        return;
    const auto* lane = vm->findLane (laneId);
    if (lane == nullptr || laneDrawKind (lane->id) != 1)
        return;
    const auto mask = pixelKindMask (slot, *lane, ys.size(), first);
    if (std::all_of (mask.begin(), mask.end(), [] (auto b) { return b == 0; }))
        return;
    // Mask values are kind + 1, so the four passes look for 1 to 4; the runs of one kind are
    // gathered into a single path before filling.
    for (int kind = 0; kind < 4; ++kind)
    {
        juce::Path path;
        for (size_t a = 0; a < mask.size();)
        {
            if (mask[a] != kind + 1)
            {
                ++a;
                continue;
            }
            auto b = a;
            while (b < mask.size() && mask[b] == kind + 1)
                ++b;
            path.addPath (levelContourPath (ys, first, a, b, h));
            a = b;
        }
        if (path.isEmpty())
            continue;
        // The opaque grey goes first so that the 0.7 tint mixes with one even colour instead of
        // the level gradient already painted there.
        g.setColour (plainContour);
        g.fillPath (path);
        g.setColour (spotKindColour (kind).withAlpha (0.7f));
        g.fillPath (path);
    }
}

void paintWaveform (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds,
                    const ViewState& state, const ViewSwitch& viewSwitch)
{
    const auto columns = visibleColumns (g, bounds);
    if (! columns)
        return;
    const auto [left, right] = *columns;
    const auto h = (float) bounds.getHeight();
    paintVoiceBackground (g, bounds, left, right);

    const auto lane = state.getSelectedLane();
    const auto scale = voiceScaleFor (model, lane.has_value() ? std::optional<int> ((int) *lane) : std::nullopt, h);
    for (const auto& mark : scale.marks)
    {
        g.setColour (scale.lineColourOf (mark));
        g.fillRect (left, bounds.getY() + (int) std::round (mark.y), right - left, 1);
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (0, bounds.getY());
    for (const auto& slot : gatherClipSlots (model, view))
    {
        // One extra column is taken on each side because smoothLevelLine leaves its end columns
        // raw. Those then fall outside the clip, and a partial repaint gives the same contour as a
        // full one.
        const auto first = std::max (left - 1, slot.pixelStart);
        const auto end = std::min (right + 1, slot.pixelEnd);
        if (first >= end)
            continue;
        const auto& clip = *slot.clip;
        const auto bypassed = clip.viewModel->bypassed;
        // A bypassed clip shows its input even while the output view is chosen.
        const auto output = state.getShowOutput() != 0 && ! bypassed;
        const auto lineOf = [&] (const PeakSource* peaks)
        { return smoothLevelLine (levelLine (peaks, slot.sourceMapping, first, end, model.waveformBottomDb, model.waveformTopDb, h)); };
        const WaveformPeaks inputPeaks (clip.inputWaveform), outputPeaks (clip.outputWaveform);
        const auto input = lineOf (inputPeaks.orNull());
        auto main = output ? lineOf (outputPeaks.orNull()) : input;
        auto ghost = output ? 1.0f : 0.0f;

        const auto fromOutput = viewSwitch.running && viewSwitch.fromOutput && ! bypassed;
        // Blends only when this clip looked different before the switch; a bypassed clip shows its
        // input on both sides and stays still.
        if (viewSwitch.running && viewSwitch.progress < 1.0f && fromOutput != output)
        {
            const auto from = output ? input : lineOf (outputPeaks.orNull());
            const auto p = juce::jlimit (0.0f, 1.0f, viewSwitch.progress);
            // Moves each column from the old contour to the new one: at progress 0.25, a y of 40
            // going to 60 is drawn at 45.
            for (size_t k = 0; k < main.size() && k < from.size(); ++k)
                main[k] = from[k] + (main[k] - from[k]) * p;
            // The ghost fades along with the contour. At progress 0.25 it stands at 0.25 on the
            // way to the output and at 0.75 on the way back.
            const auto was = fromOutput ? 1.0f : 0.0f;
            ghost = was + (ghost - was) * p;
        }

        const auto n = main.size();
        if (ghost > 0.0f)
        {
            g.setColour (ghostContour.withMultipliedAlpha (ghost));
            g.fillPath (levelContourPath (input, first, 0, n, h));
        }
        // The gradient follows the levels of the shown signal, falls back to the input's when the
        // output has no percentiles, and to flat grey when neither has.
        const auto outputStats = output ? percentilesOf (clip.outputLevels) : std::nullopt;
        const auto stats = outputStats ? outputStats : percentilesOf (clip.inputLevels);
        if (stats)
            g.setGradientFill (levelGradient (*stats, model.waveformBottomDb, model.waveformTopDb, h, true));
        else
            g.setColour (plainContour);
        g.fillPath (levelContourPath (main, first, 0, n, h));
        // Passing the blended `main` keeps the tint on the moving contour during a switch.
        paintSpotTint (g, slot, state, main, first, h);
    }
    // Undoes the shift by hand, because the calls below take `bounds` in the outer coordinates
    // while the saved state lasts until the function returns.
    g.setOrigin (0, -bounds.getY());
    paintClipBoundaries (g, model, view, bounds);
    // Drawn again because the contours fill down to the row's bottom and cover the line from the
    // background.
    paintVoiceBottomLine (g, bounds, left, right);
}

juce::Image hatchTile (float scale)
{
    // the overlay may be painted from more than one window's message loop in a host, so the
    // tile map is guarded rather than trusted to one thread
    static std::mutex mutex;
    static std::map<int, juce::Image> tiles;
    // Scales are told apart to a hundredth, so 1.25 and 1.251 share key 125. The lock is held
    // while a tile is built, so two threads can't both build the same one.
    const auto key = (int) std::lround (scale * 100.0f);
    const std::lock_guard lock (mutex);
    if (auto it = tiles.find (key); it != tiles.end())
        return it->second;

    const auto d = std::max (2, (int) std::lround (scale * 16.970562f));
    juce::Image tile (juce::Image::ARGB, d, d, true, juce::SoftwareImageType());
    const juce::Colour light (0xd61d1d1b), dark (0xd60b0b0a);
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x)
        {
            // Sixteen samples per pixel soften the stripe edges. Only x + y matters, which makes
            // the stripes diagonal and lets the tile repeat seamlessly after d pixels either way.
            // For d = 17 and x + y = 7, 13 samples fall in the dark half, so the pixel is 13/16 of
            // the way to dark.
            int count = 0;
            for (int i = 1; i <= 4; ++i)
                for (int j = 0; j < 4; ++j)
                    count += std::fmod (((double) (x + y) + (i + j) * 0.25) / d, 1.0) < 0.5 ? 1 : 0;
            tile.setPixelAt (x, y, light.interpolatedWith (dark, (float) count / 16.0f));
        }
    tiles.emplace (key, tile);
    return tile;
}

void paintAnalysisOverlay (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds)
{
    const auto columns = visibleColumns (g, bounds);
    if (! columns || columns->first == columns->second)
        return;
    const auto [left, right] = *columns;
    const auto scale = physicalScale (g);
    const auto font = bq2::theme::font (11.0f, 400, 0.06f);
    const auto label = bq2::text::get (bq2::text::TextId::analysing);

    for (const auto& slot : gatherClipSlots (model, view))
    {
        for (const auto& region : slot.clip->viewModel->chunkSpans)
        {
            if (analysisStateOf (region.status) == 0)
                continue;
            // Cuts the region to the slot. Raising c to at least a makes a region outside it
            // empty: slot 2 to 5 with region 6 to 8 gives a = c = 6, and it is skipped.
            const auto a = std::max (slot.sourceStart, region.start);
            const auto c = std::max (std::min (slot.sourceEnd, region.end), a);
            if (a == c)
                continue;
            const auto [x, x1] = slot.sourceMapping.pixelSpan (a, c);
            if (! (left < x1 && x < right))
                continue;
            const auto w = std::max (x1 - x, 1);
            const juce::Rectangle<int> area (bounds.getX() + x, bounds.getY(), w, bounds.getHeight());

            // State 3 gets just a two-pixel line and no hatch; the remaining non-zero states are
            // hatched.
            if (analysisStateOf (region.status) == 3)
            {
                g.setColour (Palette::alert);
                g.fillRect (area.withWidth (2));
                continue;
            }
            // The tile is made in physical pixels, so it is scaled back by 1 / scale to land on
            // them one to one. At scale 2 a tile of 34 pixels covers 17 units.
            g.setFillType (juce::FillType (hatchTile (scale), juce::AffineTransform::scale (1.0f / scale)));
            g.fillRect (area);
            g.setColour (Palette::linePending);
            g.fillRect (area.withWidth (1));

            // Past this point come both the progress wash and the label, so neither appears for
            // other states or while progress is hidden.
            if (analysisStateOf (region.status) != 2 || ! model.showProgress)
                continue;
            if (const auto p = model.progressOf (slot.clip->viewModel.get(), { region.start, region.end }))
            {
                // Progress counts over the whole region and is cut to the slot afterwards, so
                // slots showing parts of one region agree. For a region at pixels 0 to 200, half
                // done, in a slot showing 50 to 150, the wash runs from 50 to 100 and the bright
                // front covers pixel 99.
                const auto [p0, p1] = slot.sourceMapping.pixelSpan (region.start, region.end);
                const auto done = (int) std::round ((p1 - p0) * juce::jlimit (0.0f, 1.0f, (float) *p));
                const auto washStart = std::max (x, p0);
                const auto washEnd = std::min (p0 + done, x + w);
                if (washEnd - washStart > 0)
                {
                    g.setColour (juce::Colour (0x0df2f1ec));
                    g.fillRect (bounds.getX() + washStart, bounds.getY(), washEnd - washStart, bounds.getHeight());
                }
                const auto front = std::max (x, p0 + done - 1);
                if (washEnd - front > 0)
                {
                    g.setColour (juce::Colour (0x59f2f1ec));
                    g.fillRect (bounds.getX() + front, bounds.getY(), washEnd - front, bounds.getHeight());
                }
            }
            if (bq2::theme::textWidth (font, label) + 10.0f <= (float) w)
            {
                g.setColour (Palette::textSecondary);
                g.setFont (font);
                g.drawText (label, juce::Rectangle<int> (area.getX() + 10, bounds.getY() + 10, w - 10, 16),
                            juce::Justification::centredLeft, false);
            }
        }
    }
}

// Clips regions as paintAnalysisOverlay does and joins those in state 2 into one span, at least a
// pixel wide each. Stretches at 10 to 20 and 80 to 90 give 10 to 90, gap included.
std::pair<int, int> analysingPixelExtent (const TimelineModel& model, const TimeMapping& view)
{
    std::optional<std::pair<int, int>> extent;
    for (const auto& slot : gatherClipSlots (model, view))
        for (const auto& region : slot.clip->viewModel->chunkSpans)
        {
            if (analysisStateOf (region.status) != 2)
                continue;
            const auto a = std::max (slot.sourceStart, region.start);
            const auto c = std::max (std::min (slot.sourceEnd, region.end), a);
            if (a == c)
                continue;
            auto [p, q] = slot.sourceMapping.pixelSpan (a, c);
            q = std::max (q, p + 1);
            extent = extent ? std::pair { std::min (extent->first, p), std::max (extent->second, q) } : std::pair { p, q };
        }
    return extent.value_or (std::pair { 0, 0 });
}
} // namespace bq_ui::timeline
