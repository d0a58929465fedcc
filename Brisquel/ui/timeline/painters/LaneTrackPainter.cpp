/*
 * Paints the tracks of the fix lanes and, over the voice row, the marks of the selected lane.
 * paintLaneTrack and paintVoiceMarks follow the same path: gather the clip slots, bring the shared
 * LaneDrawCache up to date for them, then draw slot by slot. The cache update has to come before
 * entryFor is read, and a slot without a lane or a cache entry is skipped. Inside a slot the
 * origin is moved down to the row, so the helpers take y from 0 to the row height while x stays in
 * the row's pixels. The lane's draw kind or id then picks spots, an activity strip or a curve.
 */
#include "LaneTrackPainter.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/geometry/LaneScales.h>
#include <Brisquel/ui/timeline/layers/LaneColours.h>
#include <Brisquel/ui/timeline/layout/TimelineLayout.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <cmath>

namespace bq_ui::timeline
{
using bq2::theme::Palette;

namespace
{
    const juce::Colour trackBackground { 0xff141413 }, selectedTrackBackground { 0xff1c1c1a };
    const juce::Colour centreLine { 0x66a4a198 }, boundaryColour { 0xff383733 }, topLine { 0x0affffff };

    /** The visible part of the bounds, or nothing. */
    std::optional<std::pair<int, int>> visibleColumns (juce::Graphics& g, juce::Rectangle<int> bounds)
    {
        const auto clip = g.getClipBounds().getIntersection (bounds);
        if (clip.getWidth() <= 0 || clip.getHeight() <= 0)
            return std::nullopt;
        return std::pair { clip.getX(), clip.getRight() };
    }

    bool isSelected (const ClipSlot& slot, const SpotModel& item, const ViewState& state)
    {
        // The ref alone does not decide: the slot must also show the same source, or an equal ref
        // in a clip of another recording would be highlighted too.
        return slot.showsSameSource && state.isSpotSelected (item.ref);
    }
} // namespace

float laneAlpha (const ViewModel& vm, const LaneModel& lane)
{
    return vm.bypassed || ! lane.enabled ? 0.4f : 1.0f;
}

bool isSpotEnabled (const SpotModel& item, const LaneModel& lane)
{
    // A non-zero state turns the spot off whatever the lane's switches say; the switch of its fix
    // is looked up for state 0 only.
    if (item.state != 0)
        return false;
    const auto* fix = lane.findKind (getFixKindOfSpotKind (item.ref.kind));
    return fix == nullptr || fix->enabled;
}

void paintClipBoundaries (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds)
{
    // The strict comparisons below drop the outer ends of this range. Where two clips touch, the
    // line is drawn twice on the same pixels, which does not show because the colour is opaque.
    const auto whole = model.timeRange();
    g.setColour (boundaryColour);
    for (auto& clip : model.clips)
        for (auto t : { clip.start, clip.end })
            if (t > whole.getStart() && t < whole.getEnd())
                g.fillRect (bounds.getX() + view.xForTime (t), bounds.getY(), 1, bounds.getHeight());
}

void paintLaneItem (juce::Graphics& g, const SpotModel& item, const ClipSlot& slot, float h, bool enabled, bool selected,
                    juce::Colour background, float alpha)
{
    const auto r = spotBarRect (item, slot.sourceMapping, h);
    // The ring is two filled shapes: one 3 px larger than the bar, then one 2 px larger in the
    // track's background. What remains is a 1 px outline with a 2 px gap, and the bar is painted
    // over the middle. The background passed in must therefore match the track behind it.
    if (selected)
    {
        g.setColour (Palette::text);
        g.fillRoundedRectangle (r.expanded (3.0f), 5.0f);
        g.setColour (background);
        g.fillRoundedRectangle (r.expanded (2.0f), 4.0f);
    }
    // An enabled spot gets stronger with its depth: 0 gives 0.4, 0.5 gives 0.65 and 1 gives 0.9. A
    // disabled one stays at 0.16 at any depth.
    const auto bodyAlpha = enabled ? 0.4f + 0.5f * spotDepth (item) : 0.16f;
    g.setColour (spotKindColour ((int) item.ref.kind).withAlpha (bodyAlpha * alpha));
    if (r.getWidth() >= 6.0f)
        g.fillRoundedRectangle (r, 2.0f);
    else
        g.fillRect (r);
}

void paintActivityStrip (juce::Graphics& g, const ClipSlot& slot, const ActivityEnvelope& envelope, juce::Colour colour, float h,
                         float alpha, int visibleLeft, int visibleRight)
{
    // The bucket length is a divisor below, so zero or less has to leave here.
    if (envelope.values.empty() || envelope.bucketSeconds <= 0.0)
        return;
    const auto& m = slot.sourceMapping;
    const auto w = envelope.bucketSeconds;
    const auto count = (juce::int64) envelope.values.size();
    // Buckets count from source time 0, and subtracting firstBucket turns them into indices of
    // values. With 0.5 s buckets, firstBucket 10 and the left edge at 10 s, this is 20 - 10 - 1 =
    // 9, one bucket early to cover rounding. The upper limit is exclusive and also reaches one
    // bucket further. Both are clamped to the stored values.
    const auto first = std::max<juce::int64> (0, (juce::int64) std::floor (m.timeForX (visibleLeft) / w) - envelope.firstBucket - 1);
    const auto last = std::min<juce::int64> (count, (juce::int64) std::floor (m.timeForX (visibleRight) / w) - envelope.firstBucket + 2);
    // The margin above and below scales with the track: a height of 44 gives 10, which leaves a
    // strip of 24.
    const auto inset = std::round (h * 10.0f / 44.0f);
    for (auto i = first; i < last; ++i)
    {
        const auto a = envelope.values[(size_t) i] * 0.9f * alpha;
        // Written as a negated comparison so that a NaN value is skipped along with the faint
        // ones; a < 0.01f would let NaN through.
        if (! (a >= 0.01f))
            continue;
        // The right edge of one bucket and the left edge of the next come from the same boundary
        // time, so neighbours meet without a gap or an overlap, which would show in a translucent
        // colour. Both edges are held inside the slot.
        const auto x0 = std::max (slot.pixelStart, m.xForTime ((double) (i + envelope.firstBucket) * w));
        const auto x1 = std::min (m.xForTime ((double) (i + envelope.firstBucket + 1) * w), slot.pixelEnd);
        if (visibleLeft < x1 && x0 < visibleRight && x0 < x1)
        {
            g.setColour (colour.withAlpha (a));
            g.fillRect (juce::Rectangle<float> ((float) x0, inset, (float) (x1 - x0), h - 2.0f * inset));
        }
    }
}

void paintLaneTrack (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds, int laneId,
                     const ViewState& state, bool hovered, LaneDrawCache& cache, const void* modelIdentity)
{
    const auto columns = visibleColumns (g, bounds);
    if (! columns || columns->first == columns->second)
        return;
    const auto [left, right] = *columns;
    const juce::Rectangle<int> strip (left, bounds.getY(), right - left, bounds.getHeight());
    const auto selectedLane = state.getSelectedLane();
    const auto background = selectedLane.has_value() && (int) *selectedLane == laneId ? selectedTrackBackground : trackBackground;
    g.setColour (background);
    g.fillRect (strip);
    if (hovered)
    {
        g.setColour (juce::Colours::white.withAlpha (0.03f));
        g.fillRect (strip);
    }

    const auto slots = gatherClipSlotsWithSource (model, view, state);
    const auto drawKind = laneDrawKind (laneId);
    cache.updateForLane (slots, view, modelIdentity, laneId, { drawKind, laneId });
    const auto h = (float) bounds.getHeight();

    // the level lane's zero line belongs to a clip's level: with no clip the lane stays empty
    if (drawKind == 2 && ! slots.empty())
    {
        g.setColour (centreLine);
        g.fillRect (left, bounds.getY() + bounds.getHeight() / 2, right - left, 1);
    }

    for (const auto& slot : slots)
    {
        const auto* lane = slot.clip->viewModel->findLane (laneId);
        const auto* entry = cache.entryFor (slot.clipIndex);
        if (lane == nullptr || entry == nullptr)
            continue;
        // Restores the clip region and origin at the end of each pass through the loop; without it
        // the offsets and clips of successive slots would add up. The region is reduced before the
        // origin moves because its rectangle is still in the row's coordinates.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (slot.pixelStart, bounds.getY(), slot.pixelEnd - slot.pixelStart, bounds.getHeight());
        g.setOrigin (0, bounds.getY());
        const auto alpha = laneAlpha (*slot.clip->viewModel, *lane);
        const auto s = slot.sourceMapping.secondsPerPixel();

        if (drawKind == 1)
        {
            // Two passes over the same spots: the selected ones come last, so that their ring is
            // not covered by a neighbour.
            for (const auto selectedPass : { false, true })
                for (const auto& item : lane->spots)
                {
                    const auto selected = isSelected (slot, item, state);
                    if (selected != selectedPass)
                        continue;
                    // A cheap test in source time before any rectangle is built. The margin is 5
                    // pixels expressed in seconds, 0.05 s at 0.01 s per pixel, because a bar or
                    // its ring can reach past the spot's own times.
                    if (item.end < slot.sourceStart - 5.0 * s || item.start > slot.sourceEnd + 5.0 * s)
                        continue;
                    const auto r = spotBarRect (item, slot.sourceMapping, h);
                    // The 3 px margin matches the selection ring, which can still be visible when
                    // the bar itself is not.
                    if (r.getRight() < (float) left - 3.0f || r.getX() > (float) right + 3.0f)
                        continue;
                    paintLaneItem (g, item, slot, h, isSpotEnabled (item, *lane), selected, background, alpha);
                }
        }
        else if (drawKind == 0)
        {
            paintActivityStrip (g, slot, entry->envelope, laneColour (laneId), h, alpha, left, right);
        }
        else
        {
            // The curve swings around the middle of the track and stops short of its edges: a
            // height of 44 gives a centre of 22 and a reach of 17 px either way.
            const auto centre = h / 2.0f;
            drawSignedCurve (g, entry->points, slot.sourceMapping, left, right, centre, curveStyle().laneLineWidth,
                             0.75f * curveStyle().fillAlpha, alpha, CurveYMapping::lane (centre, model.rideRangeDb, centre * 0.77272725f));
        }
    }

    // Drawn after the loop, with the row's own coordinates restored, so that the boundaries and
    // the top line lie over the content of the clips.
    paintClipBoundaries (g, model, view, bounds);
    g.setColour (topLine);
    g.fillRect (left, bounds.getY(), right - left, 1);
}

juce::String spotLabelText (const SpotModel& item)
{
    switch (item.state)
    {
        case 1: return bq2::text::get (bq2::text::TextId::spotLabelOff);
        case 2: return bq2::text::get (bq2::text::TextId::spotLabelTooShort);
        case 3: return bq2::text::get (bq2::text::TextId::spotLabelNotReached);
        default: return bq2::widgets::formatDbRange (item.valueDb, -59.9);
    }
}

void drawDashedColumnEdge (juce::Graphics& g, float x, float height)
{
    // Dashes of 3 px with gaps of 3 px, the last one cut at the bottom: a height of 44 puts it at
    // 42 with 2 px left.
    for (float y = 0.0f; y < height; y += 6.0f)
        g.fillRect (juce::Rectangle<float> (x, y, 1.0f, std::min (3.0f, height - y)));
}

void paintSpotMark (juce::Graphics& g, const SpotModel& item, const ClipSlot& slot, float h, bool enabled, bool selected, float a)
{
    const auto c = spotKindColour ((int) item.ref.kind);
    const auto r = spotSpanRect (item, slot.sourceMapping, h);
    g.setColour (c.withAlpha (a * (selected ? 0.3f : enabled ? 0.2f : 0.1f)));
    g.fillRect (r);

    if (! selected)
    {
        g.setColour (c.withAlpha (a * (enabled ? 0.35f : 0.15f)));
        // Under 8 px two edges would crowd together, so a single line at the start stands for the
        // spot. A wider spot gets dashed edges only when it is enabled and drawn at full alpha;
        // otherwise the wash alone shows it.
        if (r.getWidth() < 8.0f)
        {
            g.fillRect (r.withWidth (1.0f));
        }
        else if (enabled && a >= 1.0f)
        {
            drawDashedColumnEdge (g, r.getX(), h);
            drawDashedColumnEdge (g, r.getRight() - 1.0f, h);
        }
    }
    else
    {
        g.setColour (c.withAlpha (a));
        g.fillRect (r.withWidth (std::min (r.getWidth(), 2.0f)));
        // The max keeps the right edge from starting left of a spot that is narrower than 2 px.
        const auto x2 = std::max (r.getX(), r.getRight() - 2.0f);
        g.fillRect (juce::Rectangle<float> (x2, r.getY(), r.getRight() - x2, r.getHeight()));
    }

    // The value line belongs to spots in state 0; the other states get a text in place of the
    // value in their label.
    if (item.state == 0)
    {
        g.setColour (c.withAlpha (0.75f * a));
        g.fillRect (juce::Rectangle<float> (r.getX(), valueHandleY (item, h) - 0.75f, r.getWidth(), 1.5f));
    }

    // A selected spot is labelled at any width. Others need 32 px, tested first so that the text
    // of narrow spots is never measured, and then room for the text plus 24 px: a text of 30 px
    // needs 54.
    if (selected || r.getWidth() >= 32.0f)
    {
        const auto text = spotLabelText (item);
        const auto font = bq2::theme::font (10.0f, 600);
        const auto textWidth = bq2::theme::textWidth (font, text);
        // Leaves the whole function, so anything added after the label would be skipped for these
        // spots too.
        if (! selected && r.getWidth() < textWidth + 24.0f)
            return;
        const auto w = std::ceil (textWidth) + 12.0f;
        const auto x = std::round (r.getX() + r.getWidth() / 2.0f - w / 2.0f);
        const juce::Rectangle<float> box (x, 10.0f, w, 16.0f);
        g.setColour (Palette::well);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (c.withMultipliedAlpha (a * (selected ? 1.0f : 0.6f)));
        // The half pixel inset centres the 1 px outline on whole pixels inside the box, which
        // keeps it sharp.
        g.drawRoundedRectangle ({ x + 0.5f, 10.5f, w - 1.0f, 15.0f }, 4.0f, 1.0f);
        g.setColour ((selected ? Palette::text : Palette::textSecondary).withMultipliedAlpha (a));
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred, false);
    }
}

void paintSpotMarks (juce::Graphics& g, const ClipSlot& slot, const LaneModel& lane, const ViewState& state, float h, float alpha,
                     int visibleLeft, int visibleRight)
{
    const auto s = slot.sourceMapping.secondsPerPixel();
    for (const auto selectedPass : { false, true })
    {
        // Start of the mark drawn last in this pass. Only spots that follow each other in the list
        // are thinned against it, and selected ones are not thinned at all.
        std::optional<float> lastX;
        for (const auto& item : lane.spots)
        {
            if (isSelected (slot, item, state) != selectedPass)
                continue;
            if (item.end < slot.sourceStart - 5.0 * s || item.start > slot.sourceEnd + 5.0 * s)
                continue;
            const auto r = spotSpanRect (item, slot.sourceMapping, h);
            // The 60 px margin is for labels, which are centred on the spot and can be wider than
            // it.
            if (r.getRight() + 60.0f < (float) visibleLeft || r.getX() - 60.0f > (float) visibleRight)
                continue;
            // one thin column per pixel when zoomed far out
            if (! selectedPass && r.getWidth() <= 3.0f && lastX == r.getX())
                continue;
            lastX = r.getX();
            paintSpotMark (g, item, slot, h, isSpotEnabled (item, lane), selectedPass, alpha);
        }
    }
}

void paintVoiceMarks (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds,
                      const ViewState& state, LaneDrawCache& cache, const void* modelIdentity, const CurveStroke* stroke)
{
    const auto columns = visibleColumns (g, bounds);
    const auto selectedLane = state.getSelectedLane();
    if (! columns || ! selectedLane.has_value())
        return;
    const auto [left, right] = *columns;
    const auto laneId = (int) *selectedLane;
    const auto slots = gatherClipSlotsWithSource (model, view, state);
    cache.updateForMarks (slots, view, modelIdentity, laneId);
    const auto h = (float) bounds.getHeight();

    for (const auto& slot : slots)
    {
        const auto* lane = slot.clip->viewModel->findLane (laneId);
        const auto* entry = cache.entryFor (slot.clipIndex);
        if (lane == nullptr || entry == nullptr)
            continue;
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (slot.pixelStart, bounds.getY(), slot.pixelEnd - slot.pixelStart, bounds.getHeight());
        g.setOrigin (0, bounds.getY());
        const auto alpha = laneAlpha (*slot.clip->viewModel, *lane);

        // Points at the cached curve unless a stroke applies. The stroke is worked into a local
        // copy, so the cache keeps the curve as stored, and the copy is declared out here because
        // the pointer is used after the block below.
        const auto* points = &entry->points;
        std::vector<CurvePoint> stroked;
        const auto curve = lanePointerMode (laneId);
        // The stroke is matched by view model and not by clip index, so that every clip sharing
        // the recording previews it. The index is checked against the clips before it is used.
        if (stroke != nullptr && curve == stroke->curveIndex && stroke->clipIndex >= 0 && (size_t) stroke->clipIndex < model.clips.size()
            && model.clips[(size_t) stroke->clipIndex].viewModel == slot.clip->viewModel && ! stroke->isEmpty())
        {
            stroked = *points;
            for (auto& p : stroked)
                p.value = stroke->applyTo (p.time, p.value);
            points = &stroked;
        }

        if (laneDrawKind (lane->id) == 1)
        {
            paintSpotMarks (g, slot, *lane, state, h, alpha, left, right);
        }
        else if (laneId == 3)
        {
            // Zero sits where the level scale puts it, not at the middle of the row. The same y is
            // the baseline of the fill, so line and curve agree.
            const auto y0 = levelScaleY (0.0f, h, model.rideRangeDb);
            g.setColour (centreLine.withMultipliedAlpha (alpha));
            g.fillRect (left, (int) std::round (y0), right - left, 1);
            drawSignedCurve (g, *points, slot.sourceMapping, left, right, y0, curveStyle().voiceLineWidth, curveStyle().fillAlpha, alpha,
                             CurveYMapping::voice (h, model.rideRangeDb));
        }
        else if (laneId == 5)
        {
            g.setColour (Palette::fixMouthClicks.withAlpha (0.85f * alpha));
            const auto& clicks = slot.clip->viewModel->mouthClickTimes;
            std::optional<int> lastX;
            // The binary search and the early stop both rely on the click times being in ascending
            // order.
            for (auto it = std::lower_bound (clicks.begin(), clicks.end(), slot.sourceStart); it != clicks.end() && *it <= slot.sourceEnd;
                 ++it)
            {
                const auto x = slot.sourceMapping.xForTime (*it);
                // Clicks on the same pixel column are drawn once; the colour is translucent, so
                // repeats would make the column darker.
                if (lastX != x)
                    g.fillRect (juce::Rectangle<float> ((float) x, h - 14.0f, 2.0f, 14.0f));
                lastX = x;
            }
            // Drawn after the ticks, so that the curve stays on top of them.
            drawPlainCurve (g, *points, slot.sourceMapping, left, right, 2.0f, Palette::fixMouthClicks.withAlpha (alpha),
                            [h] (float v) { return percentScaleY (v, h); });
        }
        else if (laneId == 0)
        {
            drawPlainCurve (g, *points, slot.sourceMapping, left, right, 2.0f, Palette::fixNoiseAndRoom.withAlpha (alpha),
                            [h] (float v) { return reductionScaleY (v, h); });
        }
        else if (laneId == 1)
        {
            drawPlainCurve (g, *points, slot.sourceMapping, left, right, 2.0f, Palette::fixTone.withAlpha (alpha),
                            [h] (float v) { return doublePercentScaleY (v, h); });
        }
    }
}
} // namespace bq_ui::timeline
