/*
 * Builds the timeline's rows and layers, lays them out, and decides how much of them must be drawn
 * again when something changes. A new model enters through setModel and a view change through
 * viewStateChanged; both compare new with old and then repaint only the parts that depend on the
 * difference. Rows with a cached picture have two levels of refresh: a plain repaint copies the
 * picture again, while the dirty flag makes the next paint redraw its content. The snapshot member
 * holds the view state last acted on, so differences must be worked out before it is replaced.
 * Lane components must match the model's lanes before layout runs, because the layout depends on
 * how many there are.
 */
#include "TimelineRows.h"

#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/icons/SpotEdgeMarker.h>
#include <Brisquel/ui/timeline/cache/ClipSlots.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/layers/AccessibleTexts.h>
#include <Brisquel/ui/timeline/painters/WaveformPainter.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>

namespace bq_ui::timeline
{
using bq2::text::TextId;
using bq2::theme::Palette;

// Draws the content into an image only when it is dirty, missing, or made for another scale or
// pixel size; otherwise the stored image is copied. The content callback works in logical units
// with its origin at the area's top left corner, whatever the area's position in g.
void CachedImage::paint (juce::Graphics& g, juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& content, float opacity)
{
    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The container rounds outwards, so the pixel size can depend on position as well as size. At
    // scale 1.5 a width of 2 takes 3 pixels at x 0, but 4 at x 1, where 1.5 to 4.5 widens to 1 to
    // 5.
    const auto pixels = (area.toFloat() * s).getSmallestIntegerContainer();
    // An empty area returns before the dirty flag is cleared, so a pending redraw waits until the
    // row has a size.
    if (pixels.getWidth() <= 0 || pixels.getHeight() <= 0)
        return;
    if (dirty || ! image.isValid() || ! juce::approximatelyEqual (s, scale) || image.getBounds() != pixels.withZeroOrigin())
    {
        // A new image is allocated for every redraw instead of clearing the old one. juce::Image
        // shares its pixels between copies, so a copy kept as a fade's previous picture would
        // otherwise be overwritten by the new content.
        image = juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true, juce::SoftwareImageType());
        scale = s;
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::scale (s));
        content (ig);
        dirty = false;
        ++redraws;
    }
    // Opacity applies to the copy alone, so a fade can change it on each frame without redrawing
    // the content. The saved state keeps it from leaking into whatever the caller draws next.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (opacity);
    // The image is in physical pixels, so it is first scaled back by 1/s and then moved to the
    // area's logical position.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / s).translated (area.getPosition()));
}

TimelineView::TimelineView (ViewState& state, Intents& owner)
    : viewState (state),
      intents (owner),
      glide (state),
      zoomRest ([this] { afterZoomSettled(); })
{
    zoomRow = std::make_unique<ZoomRow> (*this);
    ruler = std::make_unique<Ruler> (*this);
    voiceHeader = std::make_unique<VoiceHeader> (*this);
    voice = std::make_unique<Voice> (*this);
    voiceMarks = std::make_unique<VoiceMarks> (*this);
    overlay = std::make_unique<Overlay> (*this);
    playheadMarker = std::make_unique<Playhead>();
    spectralLegend = std::make_unique<SpectralLegend>();
    playheadFrames.setRunning (true);

    // The order of adding is the stacking order: a later child lies above an earlier one. The
    // overlay and the playhead marker therefore come last, and rebuildLanes has to restore that
    // after it adds lanes.
    for (juce::Component* c : std::initializer_list<juce::Component*> { zoomRow.get(), ruler.get(), voiceHeader.get(), voice.get(),
                                                                        voiceMarks.get(), &loopLayer, &brushLayer })
        addAndMakeVisible (c);
    // The legend and the playhead marker are added without being shown; placeLegend and
    // placePlayhead decide when they appear.
    addChildComponent (*spectralLegend);
    addAndMakeVisible (*overlay);
    addChildComponent (*playheadMarker);

    glide.onChange = [this] (bool finished)
    {
        if (finished)
        {
            zoomRest.poke();
            zoomRest.flush();
        }
        else
            zoomRest.poke();
    };
    // An opaque component must cover all of its bounds itself, which paint does by filling them.
    // This is also why paintOverChildren draws the editor's background in the corners instead of
    // leaving them clear.
    setOpaque (true);
    setTitle (bq2::text::get (TextId::timeline));
    // Taken before the listener is added, so that the first notification already has a state to
    // compare with.
    snapshot = takeSnapshot();
    viewState.addListener (this);
    zoomRow->update();
}

TimelineView::~TimelineView()
{
    // The fade's callback reaches into the lane tracks, headers and voice marks, so it goes while
    // they still exist.
    fade.reset();
    glide.setAnimator (nullptr);
    viewState.removeListener (this);
    // The tip card and the overlay child belong to someone else, so they are detached here and not
    // deleted.
    if (tipCard != nullptr)
        removeChildComponent (tipCard);
    if (overlayChild != nullptr)
        removeChildComponent (overlayChild);
    playheadFrames.setRunning (false);
    hold.release();
    spotGesture.reset();
}

TimelineView::Snapshot TimelineView::takeSnapshot() const
{
    Snapshot s;
    s.visible = viewState.zoomedRange (fullRange());
    s.lane = viewState.getSelectedLane();
    s.spots = viewState.getSelectedSpots();
    s.showOutput = viewState.getShowOutput();
    s.detail = viewState.getVoiceDetail();
    s.hearOnly = viewState.getHearOnly();
    s.spotsHear = viewState.getSpotsHearKind();
    s.follow = viewState.getFollowPlayhead();
    // The voice view depends on the model as well as on the view state, so a snapshot taken before
    // a model change may hold an outdated view.
    s.voiceView = voiceViewOf (viewState, model);
    return s;
}

// Maps the zoomed time range onto the voice track's width. The range is read from the view state
// at each call and not from the snapshot, while the width comes from the last layout, so after a
// layout change this is right only once resized has run.
TimeMapping TimelineView::visibleMapping() const
{
    const auto v = viewState.zoomedRange (fullRange());
    return { v.getStart(), v.getEnd(), (double) lanesWidth() };
}

VisibleSpan TimelineView::visibleRange() const
{
    const auto v = viewState.zoomedRange (fullRange());
    return { v.getStart(), v.getEnd(), lanesWidth() };
}

namespace
{
    bool sameClips (const TimelineModel& a, const TimelineModel& b)
    {
        // The size test comes first, so that the loop below can index both lists with one counter.
        // Order counts: the same clips in another order are a change.
        if (a.clips.size() != b.clips.size() || a.currentIndex != b.currentIndex)
            return false;
        for (size_t i = 0; i < a.clips.size(); ++i)
            if (! isSameClip (a.clips[i], b.clips[i]))
                return false;
        return true;
    }

    bool sameSpans (const std::vector<ChunkProgress>& a, const std::vector<ChunkProgress>& b)
    {
        // Fractions are compared exactly, so the smallest step of progress counts as a change.
        // Lists of different lengths are unequal, since both ends are passed.
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const ChunkProgress& x, const ChunkProgress& y)
                           { return x.viewModel == y.viewModel && x.start == y.start && x.end == y.end && x.fraction == y.fraction; });
    }

    bool sameProgress (const TimelineModel& a, const TimelineModel& b)
    {
        return a.showProgress == b.showProgress && sameSpans (a.progress, b.progress);
    }

    bool sameRuler (const TimelineModel& a, const TimelineModel& b)
    {
        const auto x = meterOf (a), y = meterOf (b);
        // Once this test has passed, either both meters exist or neither does, so the return below
        // may read y whenever x has a value.
        if (showsBars (a) != showsBars (b) || x.has_value() != y.has_value())
            return false;
        return ! x.has_value() || (x->bpm == y->bpm && x->numerator == y->numerator && x->denominator == y->denominator);
    }

    int modeOf (int voiceView)
    {
        // Folds the views from 2 upwards into one mode: 0 stays 0, 1 stays 1, and 2, 3 and higher
        // all give 2.
        return std::min (voiceView, 2);
    }
} // namespace

// Takes one of two paths. With the same clips only the height, dB range, progress, ruler or totals
// that differ are refreshed and the method returns; with other clips the lanes, layout, snapshot
// and texts are renewed and the old pictures may fade into the new ones. All comparisons are made
// before the move below, which overwrites the old model.
void TimelineView::setModel (TimelineModel next)
{
    prepareForView (next);
    assignClipKeys (model, next, clipCounter);
    auto nextTotals = laneTotalsOf (next);
    const auto clipsSame = sameClips (model, next);
    const auto rangeSame = model.waveformBottomDb == next.waveformBottomDb && model.waveformTopDb == next.waveformTopDb;
    const auto heightSame = model.laneHeight == next.laneHeight;
    const auto overlaySame = sameProgress (model, next);
    const auto rulerSame = sameRuler (model, next);
    const auto totalsSame = laneTotals == nextTotals;
    const auto changed = clipsSame ? std::vector<int> {} : changedLanes (model, next);
    const auto oldSnapshot = snapshot;
    // Must be read while the old model is still in place; it is the view a cross-fade starts from.
    const auto oldView = voiceViewOf (viewState, model);

    const auto keptRange = model.rideRangeDb;
    model = std::move (next);
    // Replaces the vector that findLaneTotals points into, so pointers it returned earlier end
    // here, even when the clips are the same.
    laneTotals = std::move (nextTotals);
    // The ride range is kept while the clips stay the same, so the incoming model's own value is
    // not used. For other clips it is worked out again, taking in the shape of a running brush
    // stroke if there is one.
    if (clipsSame)
        model.rideRangeDb = keptRange;
    else
        model.rideRangeDb = rideDisplayRange (model, brush && brush->getShape() ? &*brush->getShape() : nullptr);

    if (clipsSame)
    {
        if (! heightSame)
            resized();
        if (! rangeSame)
        {
            // A running transition is ended first, so the voice row does not go on blending from a
            // picture drawn for the old dB range.
            voice->cancelTransition();
            markVoice();
            markMarks();
            voiceHeader->repaint();
        }
        if (! overlaySame)
            overlay->repaint();
        if (! rulerSame)
            ruler->repaint();
        if (! totalsSame)
            refreshLaneTexts (false);
        return;
    }

    endGesturesLostIn (model);
    // The order matters here: the lanes set the count that resized lays out, and the layout sets
    // the width the time mapping uses. resized has already called placeLegend, but with the old
    // snapshot, so it is called again once the new one is taken.
    rebuildLanes();
    resized();
    zoomRow->update();
    snapshot = takeSnapshot();
    placeLegend();
    afterZoomSettled();
    refreshVoiceTexts();
    refreshLaneTexts (false);

    const auto motion = animator != nullptr && ! animator->isReducedMotion();
    // Old and new pictures line up only if both show the same time range. After a range change, or
    // with reduced or no motion, the new state appears at once.
    if (oldSnapshot.visible != snapshot.visible || ! motion)
        voice->cancelTransition();
    else
    {
        const auto newView = voiceViewOf (viewState, model);
        if (newView != oldView && voice->picture.image.isValid())
            voice->startTransition (Voice::crossFade, oldView);
        if (! changed.empty() && fade != nullptr)
        {
            // The jump to 0 must come before the previous pictures are set. If the fade's callback
            // ran during the jump, it would find no animation running and drop them straight away.
            fade->jumpTo (0.0f);
            // The tracks were only marked dirty so far and have not painted, so their image still
            // shows the old model. Tracks that rebuildLanes has just created have no image yet and
            // therefore nothing to fade from.
            for (auto& track : laneTracks)
                if (std::find (changed.begin(), changed.end(), track->laneId) != changed.end())
                    track->previous = track->picture.image;
            for (auto& header : laneHeaders)
                header->beginFade();
            // The voice marks show the selected lane, so they fade only if that lane is among the
            // changed ones.
            if (const auto open = viewState.getSelectedLane();
                open.has_value() && std::find (changed.begin(), changed.end(), (int) *open) != changed.end())
                voiceMarks->previous = voiceMarks->picture.image;
            fade->animateTo (1.0f, 0.3, bq2::motion::Easing::gentle());
        }
    }
    repaint();
}

void TimelineView::rebuildLanes()
{
    std::vector<int> ids;
    if (const auto* vm = currentViewModel (model))
        for (const auto& lane : vm->lanes)
            ids.push_back (lane.id);
    // The same ids in the same order keep the existing components, along with their cached
    // pictures. Without a current view model the list is empty and all lanes go.
    if (ids == laneIds)
        return;
    laneIds = ids;
    if (hoverTarget.has_value() && std::find (ids.begin(), ids.end(), hoverTarget->laneId) == ids.end())
        hoverTarget.reset();
    laneHeaders.clear();
    laneTracks.clear();
    for (auto id : laneIds)
    {
        laneHeaders.push_back (std::make_unique<LaneHeader> (*this, id));
        laneTracks.push_back (std::make_unique<LaneTrack> (*this, id));
        // setControlsEnabled reaches only the headers that exist when it is called, so new ones
        // take over the remembered state here.
        laneHeaders.back()->setEnabled (controlsEnabled);
        addAndMakeVisible (*laneHeaders.back());
        addAndMakeVisible (*laneTracks.back());
    }
    // The new lanes were added on top of everything, so the layers that belong above them are
    // raised again, lowest first.
    overlay->toFront (false);
    playheadMarker->toFront (false);
    if (tipCard != nullptr)
        tipCard->toFront (false);
}

// Compares the new state with the snapshot and refreshes only what depends on each difference. A
// change of range refreshes everything tied to the time mapping; a change of lane, spots, hearing
// or voice view touches fewer parts.
void TimelineView::viewStateChanged (const ViewState&)
{
    glide.checkExternalChange();
    const auto next = takeSnapshot();
    // This is a reference and not a copy. Writing snapshot.visible below also changes old.visible,
    // which is why rangeMoved is worked out beforehand.
    const auto& old = snapshot;
    const auto rangeMoved = next.visible != old.visible;
    if (rangeMoved)
    {
        snapshot.visible = next.visible;
        clearPreviews();
        afterZoomSettled();
    }

    if (next.lane != old.lane)
    {
        markVoice();
        voiceHeader->repaint();
        markMarks();
        for (auto& h : laneHeaders)
            h->repaint();
        repaintLanes (true);
    }
    else if (next.spots != old.spots)
    {
        // With the lane unchanged, only that lane's track shows the new spot selection, so the
        // other tracks keep their pictures.
        markMarks();
        for (auto& t : laneTracks)
            if (next.lane.has_value() && t->laneId == (int) *next.lane)
            {
                t->picture.dirty = true;
                t->repaint();
            }
    }

    const auto hearChanged = next.hearOnly != old.hearOnly || next.spotsHear != old.spotsHear;
    if (next.showOutput != old.showOutput || next.detail != old.detail)
    {
        markVoice();
        voiceHeader->update();
        if (isSpectralView (next.voiceView) != isSpectralView (old.voiceView))
            markMarks();
    }
    if (hearChanged)
    {
        if (next.voiceView >= gainChangeView)
            markVoice();
        voiceHeader->update();
    }

    // During a spot gesture the texts are updated silently, so that a drag does not speak at every
    // step.
    if (next.lane != old.lane || next.spots != old.spots)
        refreshLaneTexts (! spotGesture.has_value());

    // When the range moved, afterZoomSettled has already cancelled any transition, and none is
    // started between pictures of different ranges.
    if (! rangeMoved)
        voice->startTransition (hearTransitionKind (modeOf (old.voiceView), modeOf (next.voiceView), hearChanged), old.voiceView);

    zoomRow->update();
    // Replaced only now, after the last use of old. placeLegend reads the voice view from the
    // snapshot, so it has to follow.
    snapshot = next;
    placeLegend();
    refreshVoiceTexts();
}

void TimelineView::refreshLaneTexts (bool announceChanges)
{
    const auto* vm = currentViewModel (model);
    if (vm == nullptr)
        return;
    for (auto& h : laneHeaders)
        h->refresh();
    for (auto& t : laneTracks)
    {
        t->syncSpotItems();
        const auto* lane = vm->findLane (t->laneId);
        if (lane == nullptr)
            continue;
        const auto text = t->accessibleText();
        // The text last given to each track is remembered, so a refresh that changes nothing sends
        // no notification and speaks nothing.
        if (text == t->accessibleValue)
            continue;
        t->accessibleValue = text;
        notifyValueChanged (*t);
        if (announceChanges)
            announce (selectionSummaryText (*lane, viewState));
    }
}

// Refreshes everything whose position depends on the visible range. It also serves setModel and
// range changes that involve no glide, so it must not assume that a zoom came before it.
void TimelineView::afterZoomSettled()
{
    ruler->repaint();
    voice->cancelTransition();
    markVoice();
    markMarks();
    overlay->repaint();
    repaintLanes (true);
    placePlayhead();
    updateLoopLayer();
}

void TimelineView::markVoice()
{
    voice->mark();
    voice->repaint();
}

void TimelineView::markMarks()
{
    voiceMarks->picture.dirty = true;
    voiceMarks->repaint();
}

void TimelineView::repaintLanes (bool redraw)
{
    for (auto& t : laneTracks)
    {
        t->syncSpotItems();
        if (redraw)
            t->picture.dirty = true;
        t->repaint();
    }
}

void TimelineView::resized()
{
    // Uses the lane count from laneIds, so rebuildLanes has to run first when the lanes change.
    layout = layoutTimeline (getLocalBounds(), (int) laneIds.size(), model.laneHeight);
    zoomRow->setBounds (layout.corner);
    ruler->setBounds (layout.ruler);
    voiceHeader->setBounds (layout.voiceHeader);
    voice->setBounds (layout.voiceTrack);
    voiceMarks->setBounds (layout.voiceTrack);
    brushLayer.setBounds (layout.voiceTrack);
    const auto loopArea = layout.voiceTrack.isEmpty() ? layout.ruler
                          : layout.ruler.isEmpty()    ? layout.voiceTrack
                                                      : layout.ruler.getUnion (layout.voiceTrack);
    loopLayer.setBounds (loopArea);
    // The layer draws in its own coordinates, so both areas are made relative to its corner. With
    // a ruler at (200, 0) and a voice track at (200, 40), the layer starts at (200, 0) and
    // receives (0, 0) and (0, 40).
    loopLayer.setAreas (layout.ruler - loopArea.getPosition(), layout.voiceTrack - loopArea.getPosition());
    for (size_t i = 0; i < laneHeaders.size(); ++i)
    {
        // A lane the layout has no rectangle for gets empty bounds. One index serves both lists
        // because rebuildLanes fills headers and tracks in pairs.
        laneHeaders[i]->setBounds (i < layout.laneHeaders.size() ? layout.laneHeaders[i] : juce::Rectangle<int>());
        laneTracks[i]->setBounds (i < layout.laneTracks.size() ? layout.laneTracks[i] : juce::Rectangle<int>());
    }
    const auto right = layout.trackArea;
    const auto y = layout.ruler.getBottom() + 1;
    overlay->setBounds (right.getX(), y, right.getWidth(), std::max (0, right.getBottom() - y));
    placeLegend();
    if (tipCard != nullptr)
    {
        // The card keeps its own height, so its owner sets that before handing it over. In a view
        // 1000 wide it spans x 678 to 1006, and it starts 8 above the voice track.
        tipCard->setBounds (getWidth() + 18 - 328 - 12, layout.voiceTrack.getY() - 18 + 10, 328, tipCard->getHeight());
        tipCard->toFront (false);
    }
    if (overlayChild != nullptr)
    {
        overlayChild->setBounds (layout.voiceTrack);
        overlayChild->toFront (false);
    }
    placePlayhead();
    refreshVoiceTexts();
    updateLoopLayer();
}

void TimelineView::placeLegend()
{
    const auto w = SpectralLegend::widthFor();
    const auto v = layout.voiceTrack;
    // a and b are the track's size less a margin of 10 on each side, or 0 where nothing would
    // remain. The legend is 20 high, so it needs a track at least 40 high. With a track 600 wide
    // at x 0 and a legend of 150, it runs from 440 to 590.
    const auto a = v.getWidth() < 21 ? 0 : v.getWidth() - 20;
    const auto b = v.getHeight() < 21 ? 0 : v.getHeight() - 20;
    const auto tipShowing = tipCard != nullptr && tipCard->isVisible();
    const auto shows = snapshot.voiceView == spectralChangeView && ! model.clips.empty() && ! tipShowing && a >= w && b > 19;
    if (shows)
        spectralLegend->setBounds (v.getX() + a - w + 10, v.getY() + 10, w, 20);
    spectralLegend->setVisible (shows);
}

void TimelineView::placePlayhead()
{
    const auto v = visibleMapping();
    const auto x = v.xForTime (playhead.seconds);
    if (v.isValid() && ! model.clips.empty() && x >= 0 && x <= lanesWidth())
    {
        const auto right = layout.trackArea;
        // The marker is 12 wide and starts 5 to the left of the playhead's position. With the
        // track area at 200 and the playhead at 100, it covers 295 to 307.
        playheadMarker->setBounds (right.getX() + x - 5, right.getY(), 12, right.getHeight());
        playheadMarker->setVisible (true);
    }
    else
        playheadMarker->setVisible (false);
}

void TimelineView::updateLoopLayer()
{
    const auto mapping = visibleMapping();
    // A drag that has moved is shown in place of the stored loop. A press that has not moved yet
    // leaves the stored loop on display.
    if (loopDrag.has_value() && loopDrag->moved)
        loopLayer.setLoop (LoopRegion { loopDrag->range(), true }, mapping);
    else if (loop.has_value())
        loopLayer.setLoop (LoopRegion { { loop->start, std::max (loop->start, loop->end) }, loop->enabled }, mapping);
    else
        loopLayer.setLoop (std::nullopt, mapping);
}

void TimelineView::setPlayheadSource (std::function<PlayheadState()> source)
{
    playheadSource = std::move (source);
}

void TimelineView::setPlayheadWatched (bool watched)
{
    if (watched == playheadWatched)
        return;
    playheadWatched = watched;
    playheadFrames.setRunning (watched);
    if (watched)
        updatePlayhead();
}

void TimelineView::setLoopRange (std::optional<LoopState> next)
{
    if (next == loop)
        return;
    loop = next;
    updateLoopLayer();
    // The loop may have moved under a resting pointer, and no mouse event would come to correct
    // the cursor.
    if (ruler->hoverX.has_value())
        ruler->setMouseCursor (isOverLoop (*ruler->hoverX) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::IBeamCursor);
}

const LaneTotals* TimelineView::findLaneTotals (int laneId) const
{
    for (const auto& totals : laneTotals)
        if (totals.laneId == laneId)
            return &totals;
    return nullptr;
}

void TimelineView::setProgressSpans (std::vector<ChunkProgress> spans)
{
    if (sameSpans (model.progress, spans))
        return;
    model.progress = std::move (spans);
    // Measured after the new spans are in the model. The extent includes its right pixel, so 10 to
    // 20 repaints 11 columns; without an extent the whole overlay is repainted, which clears spans
    // that have ended.
    const auto [x0, x1] = analysingPixelExtent (model, visibleMapping());
    if (x1 > x0)
        overlay->repaint (x0, 0, x1 - x0 + 1, overlay->getHeight());
    else
        overlay->repaint();
}

void TimelineView::setViewSettingsOpen (bool open)
{
    auto& button = zoomRow->settings;
    // A click must not flip the button by itself, since its state follows the panel. Setting it
    // without notification keeps this call from acting like a click.
    button.setClickingTogglesState (false);
    button.setToggleState (open, juce::dontSendNotification);
    button.setToggled (open);
}

std::pair<juce::Component*, juce::Rectangle<int>> TimelineView::laneButtonBounds (int laneId) const
{
    for (auto& h : laneHeaders)
        if (h->laneId == laneId && h->isVisible() && h->hearable())
            return { h.get(), { h->getWidth() - 66, (h->getHeight() - 26) / 2, 26, 26 } };
    return { nullptr, {} };
}

void TimelineView::setControlsEnabled (bool enabled)
{
    controlsEnabled = enabled;
    for (auto& h : laneHeaders)
    {
        h->setEnabled (enabled);
        h->repaint();
    }
    voiceHeader->repaint();
}

void TimelineView::setTipCard (juce::Component* card)
{
    if (card == tipCard)
        return;
    if (tipCard != nullptr)
        removeChildComponent (tipCard);
    tipCard = card;
    if (tipCard != nullptr)
        addChildComponent (tipCard);
    resized();
}

void TimelineView::setOverlayChild (juce::Component* child)
{
    if (child == overlayChild)
        return;
    if (overlayChild != nullptr)
        removeChildComponent (overlayChild);
    overlayChild = child;
    if (overlayChild != nullptr)
        addChildComponent (overlayChild);
    resized();
}

void TimelineView::renderSpectraInBackground()
{
    // The rendering may finish after the voice row has been destroyed, so the callback holds a
    // weak reference and does nothing once the row is gone.
    juce::WeakReference<Voice> weak (voice.get());
    voice->spectra.renderInBackground (
        [weak]
        {
            if (auto* v = weak.get())
            {
                v->cancelTransition();
                v->mark();
                v->repaint();
            }
        });
}

void TimelineView::parentHierarchyChanged()
{
    bq2::motion::Animator* found = nullptr;
    for (auto* p = getParentComponent(); p != nullptr && found == nullptr; p = p->getParentComponent())
        if (auto* root = dynamic_cast<bq2::widgets::MotionRoot*> (p))
            found = &root->animator();
    // Moving under another parent with the same motion root changes nothing, so a running fade
    // goes on. Before any root is found both sides are null and this returns too.
    if (found == animator && (fade != nullptr) == (found != nullptr))
        return;
    animator = found;
    voice->setAnimator (animator);
    glide.setAnimator (animator);
    // The previews go before the fade does, because without the fade's callback nothing would drop
    // them at the end.
    clearPreviews();
    fade.reset();
    if (animator != nullptr)
        fade = std::make_unique<bq2::motion::AnimatedValue> (*animator, 1.0f,
                                                             [this] (float v)
                                                             {
                                                                 // The callback may run while the fade is still being
                                                                 // constructed, when the pointer is null. That, a
                                                                 // stopped animation and a value of 1 all count as
                                                                 // finished, and the previous pictures are released.
                                                                 const auto running = fade != nullptr && fade->isAnimating() && v < 1.0f;
                                                                 for (auto& t : laneTracks)
                                                                     if (t->previous.isValid())
                                                                     {
                                                                         if (! running)
                                                                             t->previous = {};
                                                                         t->repaint();
                                                                     }
                                                                 if (voiceMarks->previous.isValid())
                                                                 {
                                                                     if (! running)
                                                                         voiceMarks->previous = {};
                                                                     voiceMarks->repaint();
                                                                 }
                                                                 for (auto& h : laneHeaders)
                                                                     if (! running)
                                                                         h->endFade();
                                                                     else if (h->fading)
                                                                         h->repaint();
                                                             });
}

void TimelineView::clearPreviews()
{
    if (voiceMarks->previous.isValid())
    {
        voiceMarks->previous = {};
        voiceMarks->repaint();
    }
    for (auto& t : laneTracks)
        if (t->previous.isValid())
        {
            t->previous = {};
            t->repaint();
        }
    for (auto& h : laneHeaders)
        h->endFade();
}

std::pair<int, float> TimelineView::voiceTransition() const
{
    return { voice->transition, voice->progress() };
}

void TimelineView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panel);
}

// Runs after the children have painted, because their square corners would otherwise cover the
// rounded outline.
void TimelineView::paintOverChildren (juce::Graphics& g)
{
    // the handle of the voice mark edge under the pointer, in its spot kind's colour
    if (hover.active && ! hover.laneId.has_value() && hover.spot.has_value() && (hover.part == spotStartEdge || hover.part == spotEndEdge)
        && viewState.getSelectedLane().has_value())
    {
        for (const auto& slot : gatherClipSlots (model, visibleMapping()))
        {
            if ((int) slot.clipIndex != hover.clipIndex)
                continue;
            const auto* lane = slot.clip->viewModel->findLane ((int) *viewState.getSelectedLane());
            const auto* spot = lane != nullptr ? lane->findSpot (*hover.spot) : nullptr;
            if (spot == nullptr)
                continue;
            // The span is worked out in the voice row's coordinates and then shifted into the
            // view's, in which this method draws.
            const auto span = spotSpanRect (*spot, slot.sourceMapping, (float) voice->getHeight()) + voice->getPosition().toFloat();
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (voice->getBounds());
            bq2::icons::drawEdge (g, span, hover.part, false, spotKindColour ((int) spot->ref.kind));
        }
    }

    // round the corners onto the editor's background
    const auto bounds = getLocalBounds().toFloat();
    juce::Path outside;
    outside.addRectangle (bounds);
    outside.addRoundedRectangle (bounds, 8.0f);
    // With the even-odd rule the rounded rectangle cuts a hole in the full one, leaving just the
    // four corner pieces. Under non-zero winding the inside could count as filled and the
    // background would paint over the timeline.
    outside.setUsingNonZeroWinding (false);
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (outside);
        bq2::theme::paintEditorBackground (g, *this);
    }
    g.setColour (Palette::line);
    // The inset of half a unit puts the line from 0 to 1 inside the bounds. Centred on the edge
    // itself, half of it would be cut off.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);
}

TimelineView::PaintCounts TimelineView::paintCounts() const
{
    PaintCounts c;
    c.voice = voice->paints;
    c.voicePictures = voice->picture.redraws;
    c.marks = voiceMarks->paints;
    c.ruler = ruler->paints;
    c.rulerArea = ruler->lastPaintArea;
    c.voiceHeader = voiceHeader->paints;
    c.zoomRow = zoomRow->paints;
    c.overlay = overlay->paints;
    c.playhead = playheadMarker->paints;
    for (auto& t : laneTracks)
    {
        c.laneTracks.push_back (t->paints);
        c.lanePictures.push_back (t->picture.redraws);
    }
    for (auto& h : laneHeaders)
        c.laneHeaders.push_back (h->paints);
    return c;
}

juce::Component* TimelineView::getVoice() const
{
    return voice.get();
}
juce::Component* TimelineView::getRuler() const
{
    return ruler.get();
}
juce::Component* TimelineView::getZoomRow() const
{
    return zoomRow.get();
}
juce::Component* TimelineView::getVoiceHeader() const
{
    return voiceHeader.get();
}
juce::Component* TimelineView::getPlayhead() const
{
    return playheadMarker.get();
}

// Null when the model has no such lane. The component lives only until rebuildLanes replaces the
// lanes, so the pointer is not one to keep across setModel.
juce::Component* TimelineView::getLaneHeader (int id) const
{
    for (auto& h : laneHeaders)
        if (h->laneId == id)
            return h.get();
    return nullptr;
}

juce::Component* TimelineView::getLaneTrack (int id) const
{
    for (auto& t : laneTracks)
        if (t->laneId == id)
            return t.get();
    return nullptr;
}
} // namespace bq_ui::timeline
