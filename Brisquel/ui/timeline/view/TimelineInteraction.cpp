/*
 * Turns wheel, pinch, shortcut and pointer input into changes of the visible range, and into
 * requests to the owner for seeks, loops, selections and edits. A press on the voice row starts a
 * brush stroke, a spot gesture or a loop drag, tried in that order; pointerMoved and
 * pointerReleased then feed whichever is live. The release reports whether it was a plain click,
 * the case clickVoice and clickLane decide. Spot edits pass through sendSpotIntents, which keeps
 * openEdit and hold from the begin of an edit to its end. Pixels become times through
 * visibleMapping.
 */
#include "TimelineRows.h"

#include <Brisquel/ui/theme/icons/SpotEdgeMarker.h>
#include <Brisquel/ui/timeline/cache/ClipSlots.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>

// Zooming, scrolling, following the playhead and the loop drag; then the pointer gestures
// of the voice row and the lane tracks: brush strokes and spot gestures.

namespace bq_ui::timeline
{
using bq2::shortcuts::Action;

// Clamped to the full range, so a loop drag that leaves the timeline on either side stops at its
// first or last time.
double TimelineView::timeAtX (float x) const
{
    const auto full = fullRange();
    return juce::jlimit (full.getStart(), full.getEnd(), visibleMapping().timeForX (x));
}

void TimelineView::seekAt (float x)
{
    if (fullRange().isEmpty())
        return;
    intents.seek (visibleMapping().timeForX (x));
}

// A negative x stands for no usable pointer position and anchors on a time taken from the playhead
// instead. zoomStep passes -1 for this, and a wheel or pinch left of the track area arrives with a
// negative x too. An x past the right edge anchors on that edge.
double TimelineView::anchorTime (float x) const
{
    if (x < 0.0f)
        return timeInView (viewState, playhead.seconds, fullRange());
    return visibleMapping().timeForX (std::min (x, (float) lanesWidth()));
}

void TimelineView::zoomStep (int direction)
{
    const auto full = fullRange();
    if (full.isEmpty())
        return;
    // Each step multiplies by the square root of two, so two steps in take a factor of 2.0 to 4.0.
    // The clamp keeps the target between 1.0, which zoomToFit also aims for, and the largest
    // factor for this length.
    const auto target = juce::jlimit (1.0, maxZoomFactor (full.getLength()),
                                      glide.currentTarget (full) * (direction > 0 ? std::sqrt (2.0) : 1.0 / std::sqrt (2.0)));
    glide.glideTo (target, anchorTime (-1.0f), full);
}

void TimelineView::zoomToFit()
{
    const auto full = fullRange();
    const auto v = viewState.zoomedRange (full);
    // The middle of the visible range is the anchor. When the glide reports that it did not start,
    // the stored zoom is cleared directly, so the view still ends unzoomed.
    if (! glide.glideTo (1.0, v.getStart() + v.getLength() / 2.0, full))
        clearZoom (viewState);
}

void TimelineView::toggleFollowPlayhead()
{
    const auto follow = ! viewState.getFollowPlayhead();
    viewState.setFollowPlayhead (follow);
    intents.setFollowPlayhead (follow);
}

// Returns true only when the command was used. False means there was nothing to do, such as no
// zoom left to undo or disabled controls, so the caller can tell the two apart.
bool TimelineView::handleIntent (const bq2::shortcuts::Command& command)
{
    const auto action = command.action;
    if (action == Action::zoomIn || action == Action::zoomOut)
    {
        const auto direction = action == Action::zoomIn ? 1 : -1;
        // An unconditional command counts as used even when no zoom step is left; the clamp in
        // zoomStep then holds the factor at its limit.
        if (! command.unconditional && ! canStepZoom (viewState, direction, fullRange()))
            return false;
        zoomStep (direction);
        return true;
    }
    if (action == Action::nextVoiceView || action == Action::previousVoiceView)
    {
        if (! controlsEnabled || voiceHeader->viewRowIds().empty())
            return false;
        stepVoiceView (action == Action::nextVoiceView ? 1 : -1);
        return true;
    }
    if (action == Action::zoomToFit)
    {
        if (! viewState.getZoom().has_value())
            return false;
        zoomToFit();
        return true;
    }
    return false;
}

// Tries three uses in order: shift over a spot that can be brushed resizes the brush band, a
// notched zoom glides, and everything else goes to applyWheel at once.
void TimelineView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto x = e.getEventRelativeTo (this).position.x - (float) layout.trackArea.getX();
    // Deltas flagged as reversed are negated, so the same physical turn zooms and scrolls the same
    // way whatever the system's scroll direction.
    const WheelGesture gesture { wheel.isReversed ? -wheel.deltaX : wheel.deltaX, wheel.isReversed ? -wheel.deltaY : wheel.deltaY,
                                 e.mods.isShiftDown(), wheel.isSmooth };

    if (gesture.shiftDown && pointerOverVoice.has_value() && brushTargetAt (*pointerOverVoice).has_value())
    {
        bandWidth = bandWidthAfterWheel (bandWidth, gesture.deltaX, gesture.deltaY, gesture.isSmooth, (double) lanesWidth());
        refreshVoiceTexts();
        return;
    }
    const auto full = fullRange();
    if (full.isEmpty())
        return;
    const auto zoom = wheelZoomFactor (gesture);
    // A notched wheel arrives in coarse jumps, so its factor multiplies the glide's target and the
    // glide does the moving. Smooth input is already fine-grained and skips this.
    if (zoom.has_value() && ! gesture.isSmooth)
    {
        glide.glideTo (glide.currentTarget (full) * *zoom, anchorTime (x), full);
        return;
    }
    // The glide has to stop first, or it would go on moving the view against the change made here.
    glide.stop();
    if (applyWheel (viewState, gesture, anchorTime (x), full) == wheelZoomed)
        zoomRest.poke();
}

void TimelineView::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    glide.stop();
    const auto full = fullRange();
    // A scale of zero or less has no meaning as a factor, and one within a millionth of 1 would
    // change nothing visible.
    if (full.isEmpty() || scale <= 0.0f || std::abs (scale - 1.0f) < 1e-6f)
        return;
    const auto x = e.getEventRelativeTo (this).position.x - (float) layout.trackArea.getX();
    // The pinch scale is relative to the zoom on screen: 1.1 at a factor of 4 asks for 4.4.
    if (zoomTo (viewState, scale * zoomFactor (viewState, full), anchorTime (x), full))
        zoomRest.poke();
}

void TimelineView::updatePlayhead()
{
    if (! playheadSource)
        return;
    const auto next = playheadSource();
    if (next == playhead)
        return;
    // Both positions are needed below: following the playhead depends on where it was as well as
    // where it is now.
    const auto previous = playhead;
    playhead = next;
    const auto mapping = visibleMapping();
    // Seconds per pixel before any scrolling, so the distances passed to followPlayhead are 40
    // pixels and 1 pixel at the present zoom, whatever that zoom is.
    const auto step = mapping.secondsPerPixel();
    // While a glide runs it owns the visible range, so following means moving the glide's centre
    // rather than scrolling beside it.
    if (! glide.isActive())
        followPlayhead (viewState, { previous.seconds, next.seconds, next.playing }, fullRange(), 40.0 * step, step);
    else if (viewState.getFollowPlayhead() && next.playing)
        glide.recentre (next.seconds);
    // Placed last, so the line lands where the range chosen above puts it.
    placePlayhead();
}

// A drag that has moved counts before the stored loop, since its range is the one being made. An
// empty range is never hit.
bool TimelineView::isOverLoop (float x) const
{
    if (fullRange().isEmpty())
        return false;
    std::optional<juce::Range<double>> range;
    if (loopDrag.has_value() && loopDrag->moved)
        range = loopDrag->range();
    else if (loop.has_value() && loop->end > loop->start)
        range = juce::Range<double> (loop->start, loop->end);
    if (! range.has_value() || range->isEmpty())
        return false;
    // One pixel of tolerance on each side makes the edges easier to hit. At 0.01 seconds per
    // pixel, a loop from 1.0 to 2.0 answers from 0.99 to 2.01.
    const auto pixel = visibleMapping().secondsPerPixel();
    const auto t = visibleMapping().timeForX (x);
    return t >= range->getStart() - pixel && t <= range->getEnd() + pixel;
}

// With an empty timeline or a busy owner no drag starts, and releaseOnRuler then goes straight to
// seekAt.
void TimelineView::beginLoopDrag (float x)
{
    loopDrag.reset();
    if (fullRange().isEmpty() || intents.isBusy())
        return;
    loopDrag = RulerDrag {};
    loopDrag->begin (timeAtX (x), x);
}

// Returns true only when the drag made a loop. A press that never moved, or came back to an empty
// range, leaves the stored loop alone and is reported as false, so callers can treat it as a
// click.
bool TimelineView::endLoopDrag()
{
    if (! loopDrag.has_value())
        return false;
    // Taken out before the reset, so that isOverLoop, when called after this, tests the stored
    // loop and no longer the finished drag.
    const auto drag = *loopDrag;
    loopDrag.reset();
    if (drag.moved && ! drag.range().isEmpty())
    {
        // A newly dragged loop is always enabled, even if the previous one was switched off. The
        // local state changes before the owner is told.
        loop = LoopState { drag.range().getStart(), drag.range().getEnd(), true };
        updateLoopLayer();
        intents.setLoopRange (drag.range());
        return true;
    }
    updateLoopLayer();
    return false;
}

// Three outcomes in order: a real drag sets the loop, a click on the loop switches it if the owner
// agrees, and anything else seeks.
void TimelineView::releaseOnRuler (float x)
{
    const auto wasDragging = loopDrag.has_value();
    if (wasDragging)
        loopDrag->update (timeAtX (x), x);
    if (endLoopDrag())
        return;
    if (wasDragging && isOverLoop (x) && intents.toggleLooping())
    {
        // The local flag follows the owner's switch, so the loop layer shows the new state at
        // once.
        if (loop.has_value())
            loop->enabled = ! loop->enabled;
        updateLoopLayer();
        return;
    }
    seekAt (x);
}

// ---- voice row and lanes ----

std::vector<SpotRef> TimelineView::selectedSpotsOf (size_t clipIndex) const
{
    // Selected spots are references within one source, so they mean nothing on a clip that shows
    // another; such clips get an empty selection.
    return model.isClipShowingSameSource ((int) clipIndex, viewState) ? viewState.getSelectedSpots() : std::vector<SpotRef> {};
}

// clipIndex is written only on a hit; otherwise the caller's value stays, so check present before
// using it.
SpotHit TimelineView::voiceSpotAt (juce::Point<float> p, int& clipIndex) const
{
    const auto open = viewState.getSelectedLane();
    if (! open.has_value())
        return {};
    const auto slots = gatherClipSlots (model, visibleMapping());
    // Walked backwards so that the later slot wins where clips overlap. A slot without a hit lets
    // the search go on to the one beneath.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
    {
        // The right end is exclusive, so a pixel where two clips meet belongs to one of them only.
        if (p.x < (float) it->pixelStart || p.x >= (float) it->pixelEnd)
            continue;
        const auto* lane = it->clip->viewModel->findLane ((int) *open);
        if (lane == nullptr)
            continue;
        const auto hit = hitVoiceSpot (*lane, it->sourceMapping, (float) voice->getHeight(), p, { selectedSpotsOf (it->clipIndex), 12.0f });
        if (hit.present)
        {
            clipIndex = (int) it->clipIndex;
            return hit;
        }
    }
    return {};
}

// The same search as voiceSpotAt, but for a given lane and in the height of a lane track.
// clipIndex again changes only on a hit.
SpotHit TimelineView::laneSpotAt (int laneId, juce::Point<float> p, int& clipIndex) const
{
    const auto slots = gatherClipSlots (model, visibleMapping());
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
    {
        if (p.x < (float) it->pixelStart || p.x >= (float) it->pixelEnd)
            continue;
        const auto* lane = it->clip->viewModel->findLane (laneId);
        if (lane == nullptr)
            continue;
        const auto hit = hitLaneSpot (*lane, it->sourceMapping, (float) layout.laneHeight, p, { selectedSpotsOf (it->clipIndex), 0.0f });
        if (hit.present)
        {
            clipIndex = (int) it->clipIndex;
            return hit;
        }
    }
    return {};
}

// Gathers what SpotGesture::press needs from the topmost clip under x. Unlike the spot searches it
// does not look further down: if that clip lacks the lane, there is no context and no gesture.
std::optional<SpotPressContext> TimelineView::pressContext (bool onVoice, int laneId, float x) const
{
    if (laneId < 0)
        return std::nullopt;
    const auto slots = gatherClipSlots (model, visibleMapping());
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
    {
        if (x < (float) it->pixelStart || x >= (float) it->pixelEnd)
            continue;
        const auto* lane = it->clip->viewModel->findLane (laneId);
        if (lane == nullptr)
            return std::nullopt;
        SpotPressContext c;
        c.overVoice = onVoice;
        c.lane = *lane;
        c.clipIndex = (int) it->clipIndex;
        c.sourceMapping = it->sourceMapping;
        c.sourceStart = it->sourceStart;
        c.sourceEnd = it->sourceEnd;
        c.rowHeight = onVoice ? (float) voice->getHeight() : (float) layout.laneHeight;
        // The pauses lane can only add pauses, so the kind chosen in the view state is ignored
        // there.
        c.addKind = laneId == (int) LaneId::pauses ? (int) SpotKind::Pause : (int) viewState.getSpotKind();
        // Only the current clip brings the selection along; on other clips the gesture starts with
        // none.
        if (it->isCurrent)
            c.selected = viewState.getSelectedSpots();
        return c;
    }
    return std::nullopt;
}

void TimelineView::setHoverTarget (std::optional<HoverTarget> target)
{
    if (target == hoverTarget)
        return;
    hoverTarget = target;
    // only the gain-change and spectral change views show the hovered lane alone
    const auto shown = voiceViewOf (viewState, model);
    if (shown == gainChangeView || shown == spectralChangeView)
        markVoice();
}

// The rectangle of the hovered spot in this component's coordinates. Nothing comes back when the
// clip, lane or spot can no longer be found, and setHover then repaints the whole row.
std::optional<juce::Rectangle<int>> TimelineView::hoverArea (const HoverState& h) const
{
    if (! h.active || ! h.spot.has_value())
        return std::nullopt;
    const auto laneId = h.laneId.has_value()
                            ? h.laneId
                            : (viewState.getSelectedLane() ? std::optional<int> ((int) *viewState.getSelectedLane()) : std::nullopt);
    if (! laneId.has_value())
        return std::nullopt;
    // A hover without a lane id is on the voice row, where the spots drawn belong to the selected
    // lane.
    juce::Component* row = h.laneId.has_value() ? getLaneTrack (*h.laneId) : voice.get();
    if (row == nullptr)
        return std::nullopt;
    for (const auto& slot : gatherClipSlots (model, visibleMapping()))
    {
        if ((int) slot.clipIndex != h.clipIndex)
            continue;
        const auto* lane = slot.clip->viewModel->findLane (*laneId);
        const auto* spot = lane != nullptr ? lane->findSpot (*h.spot) : nullptr;
        if (spot == nullptr)
            return std::nullopt;
        auto area = h.laneId.has_value() ? spotBarRect (*spot, slot.sourceMapping, (float) row->getHeight())
                                         : spotSpanRect (*spot, slot.sourceMapping, (float) row->getHeight());
        // the edge handle drawn over the voice row reaches past the spot
        if (! h.laneId.has_value() && (h.part == spotStartEdge || h.part == spotEndEdge))
            area = area.getUnion (bq2::icons::edgeLineRect (area, h.part, false)).getUnion (bq2::icons::edgeHandleRect (area, h.part, false));
        // Spot rectangles are relative to their row, so the row's position is added. Rounding
        // outwards and growing by a pixel also covers partly filled edge pixels.
        return (area + row->getPosition().toFloat()).getSmallestIntegerContainer().expanded (1);
    }
    return std::nullopt;
}

void TimelineView::setHover (const HoverState& next)
{
    if (next == hover)
        return;
    const auto repaintOf = [this] (const HoverState& h)
    {
        if (const auto area = hoverArea (h))
            repaint (*area);
        else if (h.active) // an item that is gone: its whole row
            repaint (h.laneId.has_value() && getLaneTrack (*h.laneId) != nullptr ? getLaneTrack (*h.laneId)->getBounds()
                                                                                 : voice->getBounds());
    };
    const auto old = hover;
    // Stored before the repaints, and both areas are invalidated: the old one to erase the
    // highlight, the new one to draw it.
    hover = next;
    repaintOf (old);
    repaintOf (hover);
}

void TimelineView::sendSpotIntents (const std::vector<LaneEdit>& edits)
{
    if (edits.empty())
        return;
    const auto find = [&] (LaneEditType type)
    { return std::find_if (edits.begin(), edits.end(), [type] (const LaneEdit& e) { return e.type == type; }); };
    // The hold and openEdit are set before the owner sees the edits, so endSpotGesture can close
    // the edit if the gesture is cut short. A batch holding both begin and end takes the hold and
    // gives it back within this call.
    if (const auto begin = find (LaneEditType::beginEdit); begin != edits.end())
    {
        hold = InteractionHold::acquire (*this);
        openEdit = *begin;
    }
    intents.applySpotIntents (edits);
    if (find (LaneEditType::endEdit) != edits.end())
    {
        openEdit.reset();
        hold.release();
    }
}

void TimelineView::endSpotGesture()
{
    if (openEdit.has_value())
    {
        // a gesture cut short still closes the edit it opened, so the owner's undo step ends
        auto close = *openEdit;
        close.type = LaneEditType::endEdit;
        sendSpotIntents ({ close });
    }
    // Must come before gestureLane is cleared, as the lane is looked up by it.
    if (auto* t = getLaneTrack (gestureLane))
        t->repaint();
    spotGesture.reset();
    gestureLane = -1;
    gestureClip = -1;
    openEdit.reset();
    hold.release();
}

// Ends gestures whose clip, lane or spot is absent from next. Indexes are checked against next, so
// a clip number past its end counts as lost.
void TimelineView::endGesturesLostIn (const TimelineModel& next)
{
    const auto viewModelOf = [&next] (int clip) -> const ViewModel*
    { return juce::isPositiveAndBelow (clip, (int) next.clips.size()) ? next.clips[(size_t) clip].viewModel.get() : nullptr; };

    if (spotGesture.has_value())
    {
        const auto* vm = viewModelOf (gestureClip);
        const auto* lane = vm != nullptr ? vm->findLane (gestureLane) : nullptr;
        const auto* item = spotGesture->pressedItem();
        // A press on empty space has no pressed item and lives on as long as its lane exists.
        if (lane == nullptr || (item != nullptr && lane->findSpot (item->ref) == nullptr))
            endSpotGesture();
    }
    if (brush.has_value())
    {
        const auto& target = brush->getTarget();
        const auto* vm = viewModelOf (target.clipIndex);
        // brushTip indexes model.clips with this target unchecked, so a brush must not outlive its
        // clip. It also goes when the curve has no value at the press time any more, and the
        // stroke is dropped without being sent.
        if (vm == nullptr || ! curveValueAt (vm->curveOfId (target.curve), brush->getPressTime()).has_value())
        {
            brush.reset();
            markMarks();
        }
    }
}

// The curve of the selected lane, if it can be drawn on and at least one clip shows part of it.
// ignoreBusy lifts only the busy check; canEdit still has to agree.
std::optional<int> TimelineView::drawableCurve (bool ignoreBusy) const
{
    const auto open = viewState.getSelectedLane();
    const auto* vm = currentViewModel (model);
    if (! open.has_value() || vm == nullptr || model.clips.empty())
        return std::nullopt;
    const auto* lane = vm->findLane ((int) *open);
    const auto curve = lanePointerMode ((int) *open);
    if (lane == nullptr || ! curve.has_value() || vm->bypassed || ! lane->enabled)
        return std::nullopt;
    if ((! ignoreBusy && intents.isBusy()) || ! intents.canEdit())
        return std::nullopt;
    for (const auto& clip : model.clips)
        if (clip.viewModel != nullptr)
            for (const auto& segment : clip.viewModel->curveOfId (*curve))
            {
                // Tests in source time whether the segment overlaps the part of the source the
                // clip plays. A segment from 10 with 500 values at 0.01 ends at 15: a clip playing
                // 12 to 16 shows it, one starting at 15 does not.
                const auto segEnd = segment.start + segment.step * (double) segment.values.size();
                const auto clipEnd = clip.sourceOffset + (clip.end - clip.start);
                if (! segment.values.empty() && segment.start < clipEnd && segEnd > clip.sourceOffset)
                    return curve;
            }
    return std::nullopt;
}

std::optional<BrushTarget> TimelineView::brushTargetAt (juce::Point<float> p) const
{
    const auto curve = drawableCurve (false);
    if (! curve.has_value())
        return std::nullopt;
    const auto slots = gatherClipSlots (model, visibleMapping());
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
    {
        if (p.x < (float) it->pixelStart || p.x >= (float) it->pixelEnd)
            continue;
        // Pixel edges are rounded, so a pixel inside the slot can map to a time just outside the
        // clip; the clamp keeps it within.
        const auto t = juce::jlimit (it->sourceStart, it->sourceEnd, it->sourceMapping.timeForX (p.x));
        // A gap in the topmost clip's curve ends the search, so a stroke never lands on a clip
        // hidden beneath it.
        if (! curveValueAt (it->clip->viewModel->curveOfId (*curve), t).has_value())
            return std::nullopt;
        BrushTarget target;
        target.curve = *curve;
        target.clipIndex = (int) it->clipIndex;
        target.mapping = it->sourceMapping;
        target.rangeStart = it->sourceStart;
        target.rangeEnd = it->sourceEnd;
        target.rowHeight = (float) voice->getHeight();
        // bandWidth is kept in pixels and becomes seconds here: 60 pixels at 0.01 seconds each
        // give a band of 0.6. The target holds seconds, so the stroke covers a fixed stretch of
        // time.
        target.bandWidth = bandWidth * it->sourceMapping.secondsPerPixel();
        target.rideRange = model.rideRangeDb;
        return target;
    }
    return std::nullopt;
}

// Describes the stroke in progress if there is one, else the band that a press at the pointer
// would use, else nothing.
std::optional<BrushPreview> TimelineView::brushTip() const
{
    const auto h = (float) voice->getHeight();
    if (brush.has_value())
    {
        const auto& target = brush->getTarget();
        const auto& clip = model.clips[(size_t) target.clipIndex];
        // Read at the press time and not under the pointer, because the stroke stays centred where
        // it began.
        const auto current = curveValueAt (clip.viewModel->curveOfId (target.curve), brush->getPressTime());
        BrushDragState drag;
        drag.curveKind = target.curve;
        drag.laneMapping = target.mapping;
        drag.allowed = { target.rangeStart, target.rangeEnd };
        drag.width = target.bandWidth;
        drag.centre = brush->getPressTime();
        drag.baseValue = current.value_or (curveDefaultValue (target.curve));
        const auto& shape = brush->getShape();
        if (! shape.has_value())
            return strokePreview (drag, current, h, model.rideRangeDb);
        // Once the stroke moves, the tip names its change and a line marks the value it started
        // from, or for smoothing the mean it pulls towards.
        const BandStrokeShape voiceShape (*shape);
        // drag keeps a pointer to this local, so strokePreview has to be called while it is still
        // in scope.
        drag.shape = &voiceShape;
        drag.strength = shape->strength;
        if (shape->smoothing.has_value())
        {
            drag.baseValue = shape->smoothing->mean;
            if (! shape->smoothing->points.empty())
                drag.recorded = std::vector<float> { drag.baseValue };
        }
        else
        {
            drag.recorded = std::vector<float> { drag.baseValue };
        }
        return strokePreview (drag, current, h, model.rideRangeDb);
    }
    if (! pointerOverVoice.has_value())
        return std::nullopt;
    const auto target = brushTargetAt (*pointerOverVoice);
    if (! target.has_value())
        return std::nullopt;
    const auto t = juce::jlimit (target->rangeStart, target->rangeEnd, target->mapping.timeForX (pointerOverVoice->x));
    const auto& clip = model.clips[(size_t) target->clipIndex];
    return hoverPreview (target->curve, target->mapping, { target->rangeStart, target->rangeEnd }, t, target->bandWidth,
                         curveValueAt (clip.viewModel->curveOfId (target->curve), t), h, model.rideRangeDb);
}

void TimelineView::refreshVoiceTexts()
{
    brushLayer.setPreview (brushTip());
    // Busy is ignored here so that the title does not change each time the owner works; brushTip
    // still checks it through brushTargetAt for a hover.
    const auto curve = brush.has_value() ? std::optional<int> (brush->getTarget().curve) : drawableCurve (true);
    voice->setTitle (brushTitle (curve));
    voice->setHelpText (curve.has_value() || viewState.getSelectedLane().has_value()
                            ? juce::String()
                            : bq2::text::get (bq2::text::TextId::movePlayheadOrLoop));
}

void TimelineView::pointerOverVoiceAt (std::optional<juce::Point<float>> p)
{
    pointerOverVoice = p;
    refreshVoiceTexts();
}

// A brush target under the pointer wins, then a spot gesture on the selected lane, and a loop drag
// takes what is left.
void TimelineView::pressOnVoice (juce::Point<float> p, int clicks, bool smoothing)
{
    brush.reset();
    loopDrag.reset();
    if (const auto target = brushTargetAt (p))
    {
        spotGesture.reset();
        brush = BrushStroke {};
        brush->begin (*target, p);
        // Smoothing needs the curve as it stands at the press, so it is prepared before the first
        // drag.
        if (smoothing)
            brush->prepareSmoothing (model.clips[(size_t) target->clipIndex].viewModel->curveOfId (target->curve));
        refreshVoiceTexts();
        return;
    }
    const auto open = viewState.getSelectedLane();
    if (open.has_value() && laneDrawKind ((int) *open) == 1)
    {
        // Closes any edit the previous gesture left open before a new gesture replaces it.
        endSpotGesture();
        if (const auto context = pressContext (true, (int) *open, p.x))
        {
            spotGesture = SpotGesture::press (*context, p, clicks);
            gestureLane = (int) *open;
            gestureClip = context->clipIndex;
            gestureOnVoice = true;
            sendSpotIntents (spotGesture->pending());
            // A press that found nothing to act on falls through, so empty space on the voice row
            // can still drag a loop.
            if (spotGesture->getMode() != SpotGesture::modeNone)
                return;
        }
    }
    spotGesture.reset();
    beginLoopDrag (p.x);
}

void TimelineView::pressOnLane (int laneId, juce::Point<float> p, int clicks)
{
    // Comes before the draw kind check, so a press on any lane closes an edit left open by an
    // earlier gesture.
    endSpotGesture();
    if (laneDrawKind (laneId) != 1)
        return;
    if (const auto context = pressContext (false, laneId, p.x))
    {
        spotGesture = SpotGesture::press (*context, p, clicks);
        gestureLane = laneId;
        gestureClip = context->clipIndex;
        gestureOnVoice = false;
        sendSpotIntents (spotGesture->pending());
    }
}

void TimelineView::pointerMoved (juce::Point<float> p)
{
    if (brush.has_value())
    {
        const auto wasMoved = brush->hasMoved();
        const auto before = brush->getShape();
        const auto shape = brush->drag (p);
        // Pointer moves that leave the shape as it was skip all the redrawing.
        if (shape != before)
        {
            const auto range = rideDisplayRange (model, shape ? &*shape : nullptr);
            // The stroke can change the range that rides are displayed in. The voice row, its
            // header and the lanes are then redrawn together so their scales agree.
            if (range != model.rideRangeDb)
            {
                model.rideRangeDb = range;
                voice->cancelTransition();
                markVoice();
                voiceHeader->repaint();
                repaintLanes (true);
            }
            markMarks();
            refreshVoiceTexts();
        }
        // Sent once per stroke, at the move that turns the press into a drag.
        if (! wasMoved && brush->hasMoved())
            intents.refresh();
        return;
    }
    if (loopDrag.has_value())
    {
        loopDrag->update (timeAtX (p.x), p.x);
        updateLoopLayer();
        return;
    }
    if (spotGesture.has_value())
    {
        const auto before = startedSpotGestureMode();
        // spotGesture is tested again after this, because endGesturesLostIn resets it if the edits
        // lead to a model without the pressed spot.
        sendSpotIntents (spotGesture->drag (p));
        if (auto* t = getLaneTrack (gestureLane))
            t->repaint();
        // The help bar names the drag once the press becomes one.
        if (spotGesture.has_value() && startedSpotGestureMode() != before)
            intents.refresh();
    }
}

// The first value is true for a plain click, the second when a gesture was live and took the
// release. With no gesture both are false.
std::pair<bool, bool> TimelineView::pointerReleased (juce::Point<float> p)
{
    if (brush.has_value())
    {
        const auto stroke = brush->finish (p);
        const auto moved = brush->hasMoved();
        // Cleared before the owner gets the stroke, so a model it hands back does not meet a
        // finished brush.
        brush.reset();
        markMarks();
        refreshVoiceTexts();
        if (stroke.has_value())
            intents.drawCurveStroke (*stroke);
        if (moved)
            intents.refresh();
        return { ! moved, true };
    }
    if (loopDrag.has_value())
    {
        spotGesture.reset();
        return { ! endLoopDrag(), true };
    }
    if (spotGesture.has_value())
    {
        const auto edits = spotGesture->release (p);
        const auto click = spotGesture->isClick();
        // Kept for the repaint below, since the gesture's fields are cleared before the edits go
        // out.
        const auto lane = gestureLane;
        spotGesture.reset();
        gestureLane = -1;
        gestureClip = -1;
        sendSpotIntents (edits);
        if (auto* t = getLaneTrack (lane))
            t->repaint();
        if (! click)
            intents.refresh();
        return { click, true };
    }
    return { false, false };
}

void TimelineView::clickVoice (juce::Point<float> p, bool shift)
{
    int clip = 0;
    const auto hit = voiceSpotAt (p, clip);
    // A plain click on a spot that is already selected seeks, as does one on empty space. Shift on
    // a spot always goes to the selection.
    if (! hit.present || (! shift && model.isClipShowingSameSource (clip, viewState) && viewState.isSpotSelected (hit.ref)))
        seekAt (p.x);
    else
        intents.selectSpot (clip, hit.ref, shift);
}

// Differs from clickVoice only on empty space, where it selects the lane instead of seeking.
void TimelineView::clickLane (int laneId, juce::Point<float> p, bool shift)
{
    int clip = 0;
    const auto hit = laneSpotAt (laneId, p, clip);
    if (hit.present && ! shift && model.isClipShowingSameSource (clip, viewState) && viewState.isSpotSelected (hit.ref))
        seekAt (p.x);
    else if (hit.present)
        intents.selectSpot (clip, hit.ref, shift);
    else
        intents.selectLane (laneId);
}

void TimelineView::clickLaneHeader (int laneId)
{
    const auto open = viewState.getSelectedLane();
    // Clicking the open lane's header closes it only when no spot is selected. With spots
    // selected, the click asks for the lane again.
    if (open.has_value() && (int) *open == laneId && viewState.getSelectedSpots().empty())
        intents.clearSelection();
    else
        intents.selectLane (laneId);
}

// The ids are shared with isChoiceSelected and stepVoiceView, so all three have to change
// together.
void TimelineView::chooseVoiceView (int id)
{
    if (! controlsEnabled)
        return;
    const auto inputView = isInputView (voiceViewOf (viewState, model));
    switch (id)
    {
        case 1:
        // Either id flips between output and input, so choosing the side already shown switches as
        // well.
        case 2: viewState.setShowOutput (viewState.getShowOutput() == 0 ? 1 : 0); break;
        case 3:
            // Id 3 is the first view of whichever side is showing, so it never changes sides.
            if (inputView)
                viewState.showInputView (false);
            else
                viewState.showOutputView (0);
            break;
        case 4: viewState.showOutputView (1); break;
        case 5: viewState.showOutputView (2); break;
        case 6: intents.stopHearing(); break;
        case 7: viewState.showInputView (true); break;
        default: break;
    }
}

bool TimelineView::isChoiceSelected (int id) const
{
    const auto view = voiceViewOf (viewState, model);
    const auto inputView = isInputView (view);
    switch (id)
    {
        case 1: return viewState.getShowOutput() == 0;
        case 2: return viewState.getShowOutput() != 0;
        // On the input side every view but the spectrum counts as id 3, matching what
        // chooseVoiceView does with it.
        case 3: return inputView ? view != inputSpectrumView : view == outputWaveformView;
        case 4: return ! inputView && view == gainChangeView;
        case 5: return ! inputView && view == spectralChangeView;
        case 7: return view == inputSpectrumView;
        default: return false;
    }
}

void TimelineView::stepVoiceView (int d)
{
    const auto ids = voiceHeader->viewRowIds();
    if (ids.empty())
        return;
    const auto view = voiceViewOf (viewState, model);
    const auto current = view == gainChangeView ? 4 : view == spectralChangeView ? 5 : view == inputSpectrumView ? 7 : 3;
    const auto it = std::find (ids.begin(), ids.end(), current);
    // A current view missing from the list counts as the first entry, so a step forward lands on
    // the second.
    const auto index = it == ids.end() ? 0 : (int) (it - ids.begin());
    const auto n = (int) ids.size();
    // Wraps both ways. With ids 3, 4 and 5, stepping back from 3 gives (3 - 1 + 0) % 3 = 2 and so
    // id 5. The second modulo keeps the index from going negative for larger backward steps.
    chooseVoiceView (ids[(size_t) (((n + d + index) % n + n) % n)]);
}
} // namespace bq_ui::timeline
