/*
 * Lays the timeline out, derives the time mapping from the zoom and paints the model into the
 * given graphics, so that a test can examine the pixels. The layout and mapping used are left in
 * the TimelinePicture, where the test reads them afterwards to find its way from a time or a lane
 * to a pixel.
 */
#pragma once

#include "TimelineFixture.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/timeline/layers/BrushLayer.h>
#include <Brisquel/ui/timeline/layers/LevelReadout.h>
#include <Brisquel/ui/timeline/layers/LoopLayer.h>
#include <Brisquel/ui/timeline/layers/TipCard.h>
#include <Brisquel/ui/timeline/layout/TimelineLayout.h>
#include <Brisquel/ui/timeline/painters/WaveformPainter.h>

// One whole timeline painted off screen, row by row and layer by layer, in the order the
// timeline view stacks them. Each painter draws in its row's own coordinates.
namespace bq_ui_timeline_test
{
struct TimelinePicture
{
    TimelineLayout layout;
    TimeMapping view;
    // One cache per lane, indexed by the lane number without a check, so the size has to match the
    // six lanes that are laid out and painted below.
    std::vector<LaneDrawCache> laneCaches = std::vector<LaneDrawCache> (6);
    LaneDrawCache marksCache;
    BrushLayer brush;
    LoopLayer loop;
    TipCard tip;

    TimelinePicture()
    {
        // A JUCE component starts out invisible and the layer loop skips invisible ones, so these
        // two are switched on here.
        brush.setVisible (true);
        loop.setVisible (true);
    }
};

inline void paintRow (juce::Graphics& g, juce::Rectangle<int> row, const std::function<void (juce::Graphics&, juce::Rectangle<int>)>& paint)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // The clip is set before the origin moves, because the row is given in the caller's
    // coordinates. The saved state puts both back for the next row.
    g.reduceClipRegion (row);
    g.setOrigin (row.getPosition());
    paint (g, row.withZeroOrigin());
}

inline void paintTimeline (juce::Graphics& g, juce::Rectangle<int> bounds, const TimelineModel& model, const ViewState& state,
                           TimelinePicture& picture)
{
    auto& layout = picture.layout;
    layout = layoutTimeline (bounds, 6, model.laneHeight);
    const auto full = model.timeRange();
    const auto visible = state.zoomedRange (full);
    // Every row is painted with this one mapping, so a time has the same x in the voice and in the
    // lanes.
    picture.view = { visible.getStart(), visible.getEnd(), (double) layout.voiceTrack.getWidth() };
    const auto& view = picture.view;

    g.fillAll (bq2::theme::Palette::window);
    paintRow (g, layout.voiceTrack,
              [&] (juce::Graphics& rowGraphics, juce::Rectangle<int> r)
              {
                  paintWaveform (rowGraphics, model, view, r, state, {});
                  paintVoiceMarks (rowGraphics, model, view, r, state, picture.marksCache, &model, nullptr);
                  paintLevelBadge (rowGraphics, model, r, state);
              });
    for (int lane = 0; lane < 6; ++lane)
        paintRow (g, layout.laneTracks[(size_t) lane],
                  [&] (juce::Graphics& rowGraphics, juce::Rectangle<int> r)
                  { paintLaneTrack (rowGraphics, model, view, r, lane, state, false, picture.laneCaches[(size_t) lane], &model); });
    // one overlay over the voice and every lane
    auto tracks = layout.voiceTrack;
    // The union also covers any gaps between the rows, so the overlay runs through without breaks.
    for (auto& lane : layout.laneTracks)
        tracks = tracks.getUnion (lane);
    paintRow (g, tracks, [&] (juce::Graphics& rowGraphics, juce::Rectangle<int> r) { paintAnalysisOverlay (rowGraphics, model, view, r); });

    const auto layerBounds = layout.ruler.getUnion (layout.voiceTrack);
    picture.loop.setBounds (layerBounds);
    // The areas are moved into the layer's own coordinates, as the layer's origin is the corner of
    // the union.
    picture.loop.setAreas (layout.ruler - layerBounds.getPosition(), layout.voiceTrack - layerBounds.getPosition());
    // Replaces any bounds the caller gave the brush; the tip keeps its own.
    picture.brush.setBounds (layout.voiceTrack);
    for (juce::Component* layer : { (juce::Component*) &picture.loop, (juce::Component*) &picture.brush, (juce::Component*) &picture.tip })
    {
        if (! layer->isVisible())
            continue;
        const juce::Graphics::ScopedSaveState saved (g);
        // paintEntireComponent draws from the component's own corner and does not apply its
        // position, so the origin is moved first. The later layers lie on top.
        g.setOrigin (layer->getPosition());
        layer->paintEntireComponent (g, true);
    }
}
} // namespace bq_ui_timeline_test
