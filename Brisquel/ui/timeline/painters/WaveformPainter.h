#pragma once

#include "LaneTrackPainter.h"

#include <Brisquel/ui/timeline/geometry/LaneScales.h>

namespace bq_ui::timeline
{
/** The lines drawn across the voice row, and their colours. */
struct VoiceScale
{
    std::vector<ScaleMark> marks;
    juce::Colour labelColour, lineColour, emphasisedLineColour, strongColour;
    bool splitBySign = false;
    float zeroY = 0.0f;
    juce::Colour aboveColour, belowColour;

    juce::Colour lineColourOf (const ScaleMark& mark) const;
    juce::Colour labelColourOf (const ScaleMark& mark) const;
    juce::Colour strongColourOf (const ScaleMark& mark) const;
};

VoiceScale makeVoiceScale (std::vector<ScaleMark> marks, juce::Colour base);
/** The scale of the open lane, or the waveform's dB scale. */
VoiceScale voiceScaleFor (const TimelineModel& model, std::optional<int> laneId, float height);

/** The state of the voice row's switch between input and output. */
struct ViewSwitch
{
    bool fromOutput = false;
    float progress = 1.0f;
    bool running = false;
};

/** One y per pixel column: the peak level on the waveform scale, `height` where silent.
    Columns are whole multiples of the pixel's duration, so scrolling does not shimmer. */
std::vector<float> levelLine (const PeakSource* source, const TimeMapping& sourceMapping, int firstPixel, int endPixel, float bottomDb,
                              float topDb, float height);
std::vector<float> smoothLevelLine (const std::vector<float>& ys);
juce::Path levelContourPath (const std::vector<float>& ys, int firstPixel, size_t from, size_t to, float baselineY);

void paintVoiceBackground (juce::Graphics& g, juce::Rectangle<int> bounds, int left, int right);
void paintVoiceBottomLine (juce::Graphics& g, juce::Rectangle<int> bounds, int left, int right);
/** The input or output waveform as a filled level contour, the input faint behind the output. */
void paintWaveform (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds,
                    const ViewState& state, const ViewSwitch& viewSwitch);
void paintSpotTint (juce::Graphics& g, const ClipSlot& slot, const ViewState& state, const std::vector<float>& ys, int firstPixel,
                    float height);
/** Tints the level contour over the spots of that lane in their kinds' colours (spot lanes only). */
void paintLaneSpotTint (juce::Graphics& g, const ClipSlot& slot, int laneId, const std::vector<float>& ys, int firstPixel, float height);
/** Per column, 1 + the kind of the spot over it (0 none). */
std::vector<juce::uint8> pixelKindMask (const ClipSlot& slot, const LaneModel& lane, size_t columns, int firstPixel);

/** The hatch over audio not analysed yet, a progress wash over the part being analysed, and
    alert lines. */
void paintAnalysisOverlay (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> bounds);
/** The tile of 45-degree stripes for a physical pixel scale; made once per scale. [any thread] */
juce::Image hatchTile (float scale);
/** The pixels of the stretches being analysed, to repaint only them; (0, 0) without any. */
std::pair<int, int> analysingPixelExtent (const TimelineModel& model, const TimeMapping& view);
} // namespace bq_ui::timeline
