#pragma once

#include "CurveStroke.h"
#include "SignedCurve.h"

#include <juce_graphics/juce_graphics.h>

// The fix lanes' tracks and the lane's content over the voice row. Drawn in the row's own
// coordinates from the clip slots and the lane drawing caches. [message thread]

namespace bq_ui::timeline
{
/** 0.4 when the clip is bypassed or the lane is switched off, else 1. */
float laneAlpha (const ViewModel& viewModel, const LaneModel& lane);

void paintLaneTrack (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds, int laneId,
                     const ViewState& state, bool hovered, LaneDrawCache& cache, const void* modelIdentity);
void paintLaneItem (juce::Graphics& g, const SpotModel& item, const ClipSlot& slot, float trackHeight, bool enabled, bool selected,
                    juce::Colour background, float alpha);
void paintActivityStrip (juce::Graphics& g, const ClipSlot& slot, const ActivityEnvelope& envelope, juce::Colour colour, float trackHeight,
                         float alpha, int visibleLeft, int visibleRight);
/** Lines where clips meet, never at the ends of the whole timeline. */
void paintClipBoundaries (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds);

void paintVoiceMarks (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds,
                      const ViewState& state, LaneDrawCache& cache, const void* modelIdentity, const CurveStroke* stroke);
void paintSpotMarks (juce::Graphics& g, const ClipSlot& slot, const LaneModel& lane, const ViewState& state, float voiceHeight, float alpha,
                     int visibleLeft, int visibleRight);
void paintSpotMark (juce::Graphics& g, const SpotModel& item, const ClipSlot& slot, float voiceHeight, bool enabled, bool selected,
                    float alpha);
juce::String spotLabelText (const SpotModel& item);
void drawDashedColumnEdge (juce::Graphics& g, float x, float height);

/** Whether a spot's fix is on in its lane (a lane without an entry for it counts as on). */
bool isSpotEnabled (const SpotModel& item, const LaneModel& lane);
} // namespace bq_ui::timeline
