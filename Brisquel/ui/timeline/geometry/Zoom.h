#pragma once

#include "TimeMapping.h"

#include <Brisquel/ui/editor/view/ViewState.h>

#include <optional>

// Zooming and scrolling of the timeline. No state of its own: the window lives in the
// view state, the full range F is the union of the clips, passed by the caller.
// [message thread]

namespace bq_ui::timeline
{
struct WheelGesture
{
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    bool shiftDown = false;
    bool isSmooth = false;
};

struct PlayheadSample
{
    double previousTime = 0.0;
    double time = 0.0;
    bool playing = false;
};

enum WheelResult
{
    wheelNothing = 0,
    wheelZoomed = 1,
    wheelScrolled = 2,
};

/** |F| / |visible|; 1 when the whole range shows. */
double zoomFactor (const ViewState& state, juce::Range<double> full);
/** max(2 |F|, 1): at most a 0.5 s window. */
double maxZoomFactor (double fullLength);
double stepZoomFactor (double current, int direction, double fullLength);
bool canStepZoom (const ViewState& state, int direction, juce::Range<double> full);
/** The window of factor z that keeps `anchor` at `fraction` of the width, inside F. */
juce::Range<double> rangeForZoom (juce::Range<double> full, double z, double anchor, double fraction);
/** True when the stored window changed. */
bool zoomTo (ViewState& state, double z, double anchor, juce::Range<double> full);
void zoomBy (ViewState& state, double factor, double anchor, juce::Range<double> full);
std::optional<double> wheelZoomFactor (const WheelGesture& gesture);
WheelResult applyWheel (ViewState& state, const WheelGesture& gesture, double anchor, juce::Range<double> full);
/** Keeps the playhead in view while playing; true when the window moved. */
bool followPlayhead (ViewState& state, const PlayheadSample& sample, juce::Range<double> full, double margin, double step);
/** The time itself when visible, else the centre of the visible range. */
double timeInView (const ViewState& state, double time, juce::Range<double> full);
void clearZoom (ViewState& state);
} // namespace bq_ui::timeline
