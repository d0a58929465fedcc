/*
 * Draws the rows of the timeline and turns pointer, keyboard and accessibility input on them into
 * calls on the owning TimelineView, which holds the model, view state, hover, gestures and fade
 * they share. The voice row, its marks layer and the lane tracks draw through a cached picture,
 * which the code here marks dirty when its content changes; the headers and the analysis overlay
 * draw directly. A press, its moves and its release go to the view first, and a release counts as
 * a click only after the view has had its say on the gesture. Changes of picture are softened by
 * laying the old image over the new one at falling opacity, or, between waveforms, by redrawing
 * the shape at each step.
 */
#include "TimelineRows.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/icons/Icons.h>
#include <Brisquel/ui/editor/texts/KeyedText.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/layers/AccessibleTexts.h>
#include <Brisquel/ui/timeline/layers/LevelReadout.h>
#include <Brisquel/ui/timeline/painters/WaveformPainter.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>

// The voice row with its marks layer, the lane headers and tracks, and the analysis overlay.

namespace bq_ui::timeline
{
using bq2::text::TextId;
using bq2::theme::Palette;

namespace
{
    /** The previous picture of a row over its live one; nothing once the row has another size
        (a resize during the fade), which would show the old picture misplaced. */
    void drawSnapshot (juce::Graphics& g, const juce::Image& image, float scale, float opacity, const CachedImage& live)
    {
        if (! image.isValid() || opacity <= 0.0f || ! live.image.isValid())
            return;
        // Sizes are compared in logical units, so the same row held at two pixel densities still
        // matches: 1600 pixels at scale 2 and 800 pixels at scale 1 both give 800. Rounding
        // absorbs the fractions that scales such as 1.25 leave.
        const auto logical = [] (const juce::Image& i, float s)
        { return juce::Point<int> (juce::roundToInt ((float) i.getWidth() / s), juce::roundToInt ((float) i.getHeight() / s)); };
        if (logical (image, scale) != logical (live.image, live.scale > 0.0f ? live.scale : 1.0f))
            return;
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (opacity);
        // The image is in physical pixels while the context is in logical ones, so it is shrunk by
        // its own scale to lie exactly over the row.
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
    }
} // namespace

// ---- voice ----

TimelineView::Voice::Voice (TimelineView& v) : view (v)
{
    setOpaque (true);
    setTitle (bq2::text::get (TextId::movePlayhead));
}

// The animation's callback captures this row and writes to its picture, snapshot and transition,
// so it goes first, while those members still exist.
TimelineView::Voice::~Voice()
{
    animation.reset();
}

// Runs from 0 to 1 during a transition and is 1 at rest, so painting code can use it without
// asking whether anything is animating.
float TimelineView::Voice::progress() const
{
    return transition != none && animation != nullptr ? animation->getValue() : 1.0f;
}

// Drops any running transition before replacing the animation, so no half-faded state is left
// without a callback to finish it. With a null animator the row keeps working, but startTransition
// returns early and views switch at once.
void TimelineView::Voice::setAnimator (bq2::motion::Animator* animator)
{
    transition = none;
    snapshot = {};
    picture.dirty = true;
    repaint();
    animation.reset();
    if (animator == nullptr)
        return;
    animation = std::make_unique<bq2::motion::AnimatedValue> (*animator, 1.0f,
                                                              [this] (float v)
                                                              {
                                                                  // A morph changes the waveform itself, so each step
                                                                  // needs a fresh picture. A cross-fade only changes
                                                                  // the snapshot's opacity and can reuse the cached
                                                                  // one.
                                                                  if (transition == morph)
                                                                      picture.dirty = true;
                                                                  // the last value arrives while the value still counts as running
                                                                  if (animation != nullptr && (! animation->isAnimating() || v >= 1.0f))
                                                                  {
                                                                      if (transition == morph)
                                                                          picture.dirty = true;
                                                                      transition = none;
                                                                      snapshot = {};
                                                                  }
                                                                  repaint();
                                                              });
}

// Must be called while the picture still shows the old view, because a cross-fade copies that
// picture as its starting image. fromView matters only to a morph, which needs to know whether it
// starts from the output waveform. Without an animator, or with reduced motion, the new view
// simply appears.
void TimelineView::Voice::startTransition (int kind, int fromView)
{
    cancelTransition();
    if (kind == none || animation == nullptr || view.animator == nullptr || view.animator->isReducedMotion())
        return;
    if (kind == crossFade && ! picture.image.isValid())
        return;
    // The transition is set after this jump, not before: the callback resets it to none whenever
    // it runs while the value is not animating, so a call from the jump would wipe it out.
    animation->jumpTo (0.0f);
    transition = kind;
    fromOutput = fromView == outputWaveformView;
    // A juce::Image shares its pixels when assigned, so a real copy is needed; otherwise drawing
    // into the cached picture could change the snapshot too.
    snapshot = kind == crossFade ? picture.image.createCopy() : juce::Image();
    snapshotScale = picture.scale > 0.0f ? picture.scale : 1.0f;
    picture.dirty = true;
    animation->animateTo (1.0f, 0.3, bq2::motion::Easing::inOut());
    // If the value did not start moving, no later step would end the transition and the old
    // picture would stay on top, so it is ended here.
    if (! animation->isAnimating())
        cancelTransition();
}

// Ends at the final state from any point and does nothing visible when no transition runs. The
// transition is cleared before the jump to 1, so a callback made by the jump finds nothing left to
// finish. Only a morph needs its picture redrawn, since that may hold an in-between shape; a
// cross-fade's picture is already the new view.
void TimelineView::Voice::cancelTransition()
{
    const auto was = transition;
    transition = none;
    snapshot = {};
    if (animation != nullptr && animation->isAnimating())
        animation->jumpTo (1.0f);
    if (was == morph)
        picture.dirty = true;
    if (was != none)
        repaint();
}

void TimelineView::Voice::paint (juce::Graphics& g)
{
    ++paints;
    // Read once, so the waveform's morph and the snapshot's opacity in this paint belong to the
    // same moment.
    const auto p = progress();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    picture.paint (
        g, getLocalBounds(),
        [this, p, scale] (juce::Graphics& pg)
        {
            spectra.powerOfTwoWidths = view.zoomSettling();
            const auto shown = voiceViewOf (view.viewState, view.model);
            const auto area = getLocalBounds();
            // The order of the view constants matters: gainChangeView and those above it go to
            // drawVoiceView, those below are waveforms. A new view's place in that order decides
            // which painter it gets.
            if (shown >= gainChangeView)
            {
                drawVoiceView (pg, view.model, view.visibleMapping(), area, view.viewState, spectra, scale, view.hoverTarget);
                return;
            }
            spectra.leaveSpectrumViews();
            // Left at its defaults unless a morph is running, so a plain repaint or a cross-fade
            // draws the waveform in its settled form.
            ViewSwitch morphing;
            if (transition == morph)
                morphing = { fromOutput, p, true };
            paintWaveform (pg, view.model, view.visibleMapping(), area, view.viewState, morphing);
        },
        1.0f);
    // The new view is painted at full opacity and the old one thins out above it: at progress 0.25
    // the snapshot still has opacity 0.75. At progress 1 nothing of it is drawn.
    if (transition == crossFade)
        drawSnapshot (g, snapshot, snapshotScale, 1.0f - p, picture);

    // a morph redraws the waveform every frame; one that paints too slowly jumps to its end
    if (transition == morph && animation != nullptr && juce::Time::getMillisecondCounterHiRes() - started > 8.0)
    {
        // The cancel changes the transition and asks for a repaint, so it waits until this paint
        // has returned. The row may be deleted before the message arrives, hence the weak
        // reference.
        juce::WeakReference<Voice> weak (this);
        juce::MessageManager::callAsync (
            [weak]
            {
                if (auto* v = weak.get())
                    v->cancelTransition();
            });
    }
}

// The first match wins: the spectral legend, the level badge, a stretch under analysis, then the
// help for the current view. The point comes in the timeline's coordinates, which suit the
// legend's bounds; the later tests need it relative to the voice row.
juce::String TimelineView::voiceTooltip (juce::Point<int> p) const
{
    if (spectralLegend->isVisible() && spectralLegend->getBounds().contains (p))
        return bq2::text::get (TextId::spectralRemovedDescription);
    const auto local = p - voice->getPosition();
    if (levelBadgeBounds (model, voice->getLocalBounds(), viewState).contains (local.toFloat()))
        return bq2::text::get (TextId::levelOverallHelp);
    for (const auto& slot : gatherClipSlots (model, visibleMapping()))
        for (const auto& region : slot.clip->viewModel->chunkSpans)
        {
            // Only regions in state 1 or 2 give the analysing hint; the others are passed over.
            if (const auto state = analysisStateOf (region.status); state != 1 && state != 2)
                continue;
            // Cuts the region down to what the slot shows of its source: a region from 2 to 6 in a
            // slot from 3 to 10 leaves 3 to 6. When the end falls before the start, the two don't
            // overlap.
            const auto from = std::max (region.start, slot.sourceStart), to = std::min (region.end, slot.sourceEnd);
            if (to < from)
                continue;
            auto [x0, x1] = slot.sourceMapping.pixelSpan (from, to);
            // The right edge is exclusive, and the span is at least one pixel wide so that a very
            // short region can still be hovered: with both edges at 40, x = 40 matches.
            if (local.x >= x0 && local.x < std::max (x1, x0 + 1))
                return bq2::text::get (TextId::hintAnalysing);
        }
    // With a lane open, the view's general help is withheld; the more specific hints above still
    // apply.
    if (viewState.getSelectedLane().has_value())
        return {};

    juce::String hint;
    switch (voiceViewOf (viewState, model))
    {
        case gainChangeView: hint = bq2::text::get (TextId::hintGainChange); break;
        case spectralChangeView: hint = bq2::text::get (TextId::hintSpectralChange); break;
        case inputSpectrumView: hint = bq2::text::get (TextId::hintInputSpectrum); break;
        default: return {};
    }
    const auto text = bq2::text::format (TextId::voiceViewHelp,
                                         { { "view", hint }, { "click", bq2::text::get (TextId::movePlayheadOrLoop) } });
    // The combined line is used up to 115 characters; a longer one, as a translation may be, falls
    // back to the view's hint alone.
    return text.length() > 115 ? hint : text;
}

// A brush target takes precedence over spots: while the pointer is on one, the spot hover is
// cleared and the resize cursor shown, so the two never compete for the same position.
void TimelineView::Voice::mouseMove (const juce::MouseEvent& e)
{
    view.pointerOverVoiceAt (e.position);
    if (view.brushTargetAt (e.position).has_value())
    {
        view.setHover ({});
        setMouseCursor (cursorFor (PointerKind::resizeValue));
    }
    else
    {
        int clip = 0;
        const auto hit = view.voiceSpotAt (e.position, clip);
        // The empty lane id marks the hover as coming from the voice row; a lane track passes its
        // own id in that place. A miss resets the hover to its default.
        view.setHover (hit.present ? HoverState { std::nullopt, hit.ref, clip, hit.part, true } : HoverState {});
        setMouseCursor (cursorFor (pointerKindForVoiceHit (hit, hit.present && view.viewState.isSpotSelected (hit.ref))));
    }
    updateMouseCursor();
}

void TimelineView::Voice::mouseExit (const juce::MouseEvent&)
{
    view.setHover ({});
    if (view.pointerOverVoice.has_value())
        view.pointerOverVoiceAt (std::nullopt);
}

void TimelineView::Voice::mouseDown (const juce::MouseEvent& e)
{
    view.pressOnVoice (e.position, e.getNumberOfClicks(), e.mods.isAltDown());
}

void TimelineView::Voice::mouseDrag (const juce::MouseEvent& e)
{
    view.pointerMoved (e.position);
}

void TimelineView::Voice::mouseUp (const juce::MouseEvent& e)
{
    const auto [released, handled] = view.pointerReleased (e.position);
    // When the view handled the gesture, its own verdict decides. Otherwise the distance does: a 2
    // pixel wobble is still a click, 3 pixels is not.
    const auto click = handled ? released : e.getDistanceFromDragStart() < 3;
    if (click)
        view.clickVoice (e.position, e.mods.isShiftDown());
    updateMouseCursor();
}

// ---- marks over the voice ----

TimelineView::VoiceMarks::VoiceMarks (TimelineView& v) : view (v)
{
    // This layer lies over the voice row, so it lets the mouse through to what is beneath and
    // stays out of the accessibility tree.
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

void TimelineView::VoiceMarks::paint (juce::Graphics& g)
{
    ++paints;
    // the open lane's marks fade with its track when a new model changes it
    const auto fading = previous.isValid() && view.fade != nullptr ? view.fade->getValue() : 1.0f;
    picture.paint (
        g, getLocalBounds(),
        [this] (juce::Graphics& pg)
        {
            // Points into the view's brush instead of copying the shape, so it is good only for
            // this drawing call. It is null when there is no brush or the brush has no shape yet.
            const auto* stroke = view.brush.has_value() && view.brush->getShape() ? &*view.brush->getShape() : nullptr;
            paintVoiceMarks (pg, view.model, view.visibleMapping(), getLocalBounds(), view.viewState, marksState, view.modelToken.get(),
                             stroke);
            paintLevelBadge (pg, view.model, getLocalBounds(), view.viewState);
        },
        fading);
    // The old marks fade out by as much as the new ones fade in: at 0.3 the new picture has
    // opacity 0.3 and the old one 0.7. Without an earlier picture the value is 1 and this draws
    // nothing.
    drawSnapshot (g, previous, picture.scale > 0.0f ? picture.scale : 1.0f, 1.0f - fading, picture);
}

// ---- lane headers ----

TimelineView::LaneHeader::LaneHeader (TimelineView& v, int id) : view (v), laneId (id)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    // Keyboard users can still tab to the header, but a mouse click doesn't pull the focus away
    // from where it was.
    setMouseClickGrabsKeyboardFocus (false);
    setComponentID ("laneHeader");
    setTitle (bq2::text::format (TextId::laneShow, { { "name", laneNameText (id) } }));
}

// Looked up afresh on each call, so no pointer is kept across a change of model. The result can be
// null, and callers must check it.
const LaneModel* TimelineView::LaneHeader::lane() const
{
    const auto* vm = currentViewModel (view.model);
    return vm != nullptr ? vm->findLane (laneId) : nullptr;
}

// The same rectangle that paint gives the switch, 26 by 16 and 8 from the right edge; change both
// together. In a 200 by 40 header it covers x 166 to 191 and y 12 to 27.
bool TimelineView::LaneHeader::overSwitch (juce::Point<int> p) const
{
    const auto w = getWidth(), top = (getHeight() - 16) / 2;
    return p.x >= w - 34 && p.x < w - 8 && p.y >= top && p.y < top + 16;
}

// Matches the 26 pixel square that paint gives the hear button, ending 6 pixels left of the
// switch. In a 200 by 40 header it covers x 134 to 159 and y 7 to 32. It doesn't check whether the
// lane can be heard; callers do.
bool TimelineView::LaneHeader::overHear (juce::Point<int> p) const
{
    const auto w = getWidth(), top = (getHeight() - 26) / 2;
    return p.x >= w - 66 && p.x < w - 40 && p.y >= top && p.y < top + 26;
}

void TimelineView::LaneHeader::mouseUp (const juce::MouseEvent& e)
{
    // A release more than 2 pixels from the press is taken as a drag and ignored, as is any
    // release while the header is disabled.
    if (e.getDistanceFromDragStart() > 2 || ! isEnabled())
        return;
    const auto p = e.getPosition();
    if (overSwitch (p))
    {
        if (lane() != nullptr)
            view.intents.toggleLaneSwitch (laneId);
    }
    else if (overHear (p))
    {
        // For a lane that can't be heard, a click in this square does nothing; it doesn't fall
        // through to opening the lane.
        if (hearable() && lane() != nullptr)
            view.intents.hearLane (laneId);
    }
    else
        view.clickLaneHeader (laneId);
}

bool TimelineView::LaneHeader::keyPressed (const juce::KeyPress& key)
{
    // Only a plain Return is taken. Returning false lets other keys, and Return with a modifier,
    // travel on to the parent components.
    if (key.getKeyCode() != juce::KeyPress::returnKey || key.getModifiers().isAnyModifierKeyDown())
        return false;
    view.clickLaneHeader (laneId);
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> TimelineView::LaneHeader::createAccessibilityHandler()
{
    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (LaneHeader& h)
            : juce::AccessibilityHandler (
                h, juce::AccessibilityRole::button,
                juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&h] { h.view.clickLaneHeader (h.laneId); })),
              header (h)
        {
        }
        juce::AccessibleState getCurrentState() const override
        {
            auto s = juce::AccessibilityHandler::getCurrentState();
            // Worked out from the view state whenever it is asked for, so no selected flag has to
            // be kept in step here.
            return header.view.viewState.getSelectedLane() == std::optional<LaneId> ((LaneId) header.laneId) ? s.withSelected() : s;
        }
        LaneHeader& header;
    };
    return std::make_unique<Handler> (*this);
}

// Depends on which part of the header is under the mouse. JUCE asks for the text without giving a
// position, so it is read here.
juce::String TimelineView::LaneHeader::getTooltip()
{
    const auto* model = lane();
    if (model == nullptr)
        return {};
    const auto p = getMouseXYRelative();
    const auto name = laneNameText (laneId);
    // the open lane's switch and hear keys act on it: say which
    const auto withKey = [this] (juce::String line, bq2::shortcuts::Action action)
    {
        if (! isOpen())
            return line;
        // The closing full stop is removed before the key hint is added, so the hint doesn't
        // follow a finished sentence.
        return bq2::shortcuts::withKeyHint (line.trimEnd().trimCharactersAtEnd ("."), action);
    };
    if (overSwitch (p))
        return withKey (bq2::text::format (TextId::laneSwitchHelp, { { "name", name } }), bq2::shortcuts::Action::switchFix);
    if (overHear (p))
        return hearable() ? withKey (
                   bq2::text::format (laneId == (int) LaneId::spots ? TextId::spotsHearHelp : TextId::laneHearHelp, { { "name", name } }),
                   bq2::shortcuts::Action::hearOnlyFix)
                          : juce::String();
    // Uses the layout that paint uses, so the hand-edited hint appears exactly where the dot is
    // drawn.
    const auto parts = layoutParts (*model);
    if (parts.hasDot && parts.dot.contains (p))
        return bq2::text::get (TextId::laneEditedByHand);
    return bq2::text::format (TextId::laneOpenHelp,
                              { { "description", bq2::text::getForKey (getLaneInfo ((LaneId) laneId).descriptionKey) } });
}

bool TimelineView::LaneHeader::hearable() const
{
    return getLaneListenName ((LaneId) laneId).isNotEmpty();
}

bool TimelineView::LaneHeader::isOpen() const
{
    return view.viewState.getSelectedLane() == std::optional<LaneId> ((LaneId) laneId);
}

const LaneTotals* TimelineView::LaneHeader::totals() const
{
    return view.findLaneTotals (laneId);
}

namespace
{
    juce::Font laneNameFont (bool open)
    {
        return bq2::theme::font (12.0f, open ? 600 : 400, 0.06f);
    }

    juce::Font badgeFont()
    {
        return bq2::theme::font (10.0f, 400);
    }
} // namespace

// Shared by paint and the tooltip so that both agree on where the parts lie. The name is measured
// in the weight it will be drawn in, since an open lane's bolder name is wider, and widths are
// rounded up so that text isn't clipped by a fraction of a pixel.
LaneHeaderLayout TimelineView::LaneHeader::layoutParts (const LaneModel& model) const
{
    const auto value = laneHeaderValueText (model, totals());
    const auto valueWidth = value.isEmpty() ? 0 : (int) std::ceil (textWidthSimple (badgeFont(), value));
    const auto nameWidth = (int) std::ceil (textWidthSimple (laneNameFont (isOpen()), laneNameText (laneId)));
    return layoutLaneHeader (getWidth(), getHeight(), hearable(), nameWidth, valueWidth, laneHeaderEdited (model, totals()));
}

void TimelineView::LaneHeader::refresh()
{
    // Without a lane the old title and description stay, but the repaint still happens, and paint
    // then draws nothing for the missing lane.
    if (const auto* model = lane())
    {
        setTitle (bq2::text::format (TextId::laneShow, { { "name", laneNameText (laneId) } }));
        setDescription (laneAccessibleDescription (laneHeaderValueText (*model, totals()), laneHeaderEdited (*model, totals())));
    }
    repaint();
}

// Starts from the opacity last painted, so the model may already have changed when this is called.
// A header that has never been painted has nothing to fade from and skips it.
void TimelineView::LaneHeader::beginFade()
{
    if (! lastOpacity.has_value())
        return;
    fadeFrom = *lastOpacity;
    fading = true;
    repaint();
}

void TimelineView::LaneHeader::endFade()
{
    if (! fading)
        return;
    fading = false;
    repaint();
}

void TimelineView::LaneHeader::paint (juce::Graphics& g)
{
    ++paints;
    const auto* model = lane();
    if (model == nullptr)
        return;
    const auto w = getWidth(), h = getHeight();
    const auto open = isOpen();
    const auto colour = laneColour (laneId);
    const auto* vm = currentViewModel (view.model);
    g.fillAll (open ? juce::Colour (0xff1c1c1a) : juce::Colour (0xff141413));
    g.setColour (juce::Colour (0x0affffff));
    g.fillRect (0, 0, w, 1);

    // While the view takes no input (nothing to edit yet) the controls are drawn faded like the
    // row buttons, so the switches don't read as live.
    const auto live = isEnabled();
    // Groups the switch and the hear button so that they fade as one, without overlapping shapes
    // showing through each other. The layer must be closed under the same condition further down,
    // before the texts, which have an opacity of their own.
    if (! live)
        g.beginTransparencyLayer (0.35f);

    // the fix switch
    const auto on = model->enabled;
    const auto sw = juce::Rectangle<float> ((float) w - 34.0f, (float) (h - 16) / 2.0f, 26.0f, 16.0f);
    g.setColour (on ? Palette::popover : Palette::well);
    g.fillRoundedRectangle (sw, 8.0f);
    g.setColour (Palette::lineStrong);
    g.drawRoundedRectangle (sw.reduced (0.5f), 7.5f, 1.0f);
    // The knob keeps a hint of the lane's colour when off, 40% of the way from the muted text
    // colour towards it.
    g.setColour (on ? colour : Palette::textMuted.interpolatedWith (colour, 0.4f));
    // The 8 pixel knob sits 4 from the left when off. Moving it by 10 when on leaves 26 - 4 - 10 -
    // 8 = 4 on the right, so both positions have the same margin.
    g.fillEllipse (sw.getX() + 4.0f + (on ? 10.0f : 0.0f), sw.getY() + 4.0f, 8.0f, 8.0f);

    if (hearable())
    {
        const auto target = view.viewState.getHearOnly();
        const auto heard = target.has_value() && (int) target->lane == laneId;
        const auto button = juce::Rectangle<float> ((float) w - 66.0f, (float) (h - 26) / 2.0f, 26.0f, 26.0f);
        if (heard)
        {
            g.setColour (Palette::popover);
            g.fillRoundedRectangle (button, 5.0f);
        }
        bq2::icons::draw (g, bq2::icons::Id::hear, button.reduced (5.5f), heard ? hearTargetColour (*target) : Palette::textMuted);
    }
    if (! live)
        g.endTransparencyLayer();

    auto opacity = (vm != nullptr && vm->bypassed) || ! on || ! live ? 0.4f : 1.0f;
    if (fading)
    {
        const auto f = view.fade != nullptr ? view.fade->getValue() : 1.0f;
        // Goes from the starting opacity to the target: from 1.0 to 0.4, halfway gives (0.4 - 1.0)
        // * 0.5 + 1.0 = 0.7.
        opacity = (opacity - fadeFrom) * f + fadeFrom;
    }
    // Stores the value as faded, not the target, so a fade begun in the middle of another carries
    // on from what is on screen.
    lastOpacity = opacity;

    const auto parts = layoutParts (*model);
    g.setFont (laneNameFont (open));
    g.setColour ((open || isMouseOver() ? Palette::text : Palette::textMuted).withMultipliedAlpha (opacity));
    g.drawText (laneNameText (laneId), parts.title, juce::Justification::centredLeft, true);
    if (parts.hasBadge)
    {
        g.setFont (badgeFont());
        g.setColour (Palette::textMuted.withMultipliedAlpha (opacity));
        g.drawText (laneHeaderValueText (*model, totals()), parts.badge, juce::Justification::centredLeft, false);
    }
    if (parts.hasDot)
    {
        g.setColour (Palette::text.withMultipliedAlpha (opacity));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (parts.dot.toFloat().getCentre()));
    }
    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (0xb3f2f1ec));
        // Inset by half of its 2 pixel width, so the focus ring isn't cut off at the header's
        // edge.
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 5.0f, 2.0f);
    }
}

// ---- lane tracks ----

namespace
{
    TextId laneHint (int laneId)
    {
        switch (laneId)
        {
            case 0: return TextId::hintLaneNoiseRoom;
            case 1: return TextId::hintLaneTone;
            case 2: return TextId::hintLanePauses;
            case 3: return TextId::hintLaneLevel;
            case 4: return TextId::hintLaneSpots;
            // Every id outside 0 to 4 lands here, so a new lane shows the mouth click hint until
            // it gets a case of its own.
            default: return TextId::hintLaneMouthClicks;
        }
    }
} // namespace

TimelineView::LaneTrack::LaneTrack (TimelineView& v, int id) : view (v), laneId (id)
{
    setOpaque (true);
    setComponentID ("laneTrack");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setHelpText (bq2::text::get (laneHint (id)));
    setTitle (laneNameText (id));
}

const LaneModel* TimelineView::LaneTrack::lane() const
{
    const auto* vm = currentViewModel (view.model);
    return vm != nullptr ? vm->findLane (laneId) : nullptr;
}

// Keeps one child per spot for accessibility, with each child's index equal to its place in the
// list. Adding and removing only at the end preserves that: going from 5 spots to 3 drops items 4
// and 3 and leaves 0 to 2 as they are. Kept items need no update, because they look up their spot
// by index. Without a lane all of them go.
void TimelineView::LaneTrack::syncSpotItems()
{
    const auto* model = lane();
    const auto n = model != nullptr ? model->spots.size() : 0;
    while (spotItems.size() > n)
        spotItems.pop_back();
    while (spotItems.size() < n)
    {
        spotItems.push_back (std::make_unique<SpotItem> (*this, (int) spotItems.size()));
        addAndMakeVisible (*spotItems.back());
    }
}

juce::String TimelineView::LaneTrack::accessibleText() const
{
    const auto* model = lane();
    if (model == nullptr)
        return {};
    juce::StringArray parts { laneAccessibleText (*model), selectionSummaryText (*model, view.viewState) };
    // Empty parts are dropped before joining, so a lane without a selection summary doesn't end in
    // a stray comma.
    parts.removeEmptyStrings();
    return parts.joinIntoString (", ");
}

std::unique_ptr<juce::AccessibilityHandler> TimelineView::LaneTrack::createAccessibilityHandler()
{
    // Gives screen readers the track's summary as a read-only value. The text is built when it is
    // read, so it follows the current model and selection.
    struct Value : juce::AccessibilityTextValueInterface
    {
        explicit Value (LaneTrack& t) : track (t) {}
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return track.accessibleText(); }
        void setValueAsString (const juce::String&) override {}
        LaneTrack& track;
    };
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::list, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<Value> (*this) });
}

TimelineView::LaneTrack::SpotItem::SpotItem (LaneTrack& t, int i) : track (t), index (i)
{
    // Mouse events pass on to the track, which finds the spot under the pointer itself; the item
    // serves accessibility.
    setInterceptsMouseClicks (false, false);
}

// The model may have fewer spots than there are items until the next sync, so an index past the
// end gives null. The pointer leads into the model's own list and should be used at once, not
// kept.
const SpotModel* TimelineView::LaneTrack::SpotItem::spot() const
{
    const auto* model = track.lane();
    return model != nullptr && index < (int) model->spots.size() ? &model->spots[(size_t) index] : nullptr;
}

std::unique_ptr<juce::AccessibilityHandler> TimelineView::LaneTrack::SpotItem::createAccessibilityHandler()
{
    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (SpotItem& i)
            : juce::AccessibilityHandler (i, juce::AccessibilityRole::listItem,
                                          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                  [&i]
                                                                                  {
                                                                                      auto& view = i.track.view;
                                                                                      // The spot is looked up at the moment of the press,
                                                                                      // so an item whose spot has gone does nothing.
                                                                                      if (const auto* s = i.spot())
                                                                                          view.intents.selectSpot (
                                                                                              view.model.currentIndex, s->ref, false);
                                                                                  })),
              item (i)
        {
        }
        juce::String getTitle() const override
        {
            const auto* s = item.spot();
            return s != nullptr ? spotAccessibleName (*s) : juce::String();
        }
        juce::AccessibleState getCurrentState() const override
        {
            // Marks the item as reachable even when it isn't visible on screen, so assistive tools
            // can step through spots outside the shown stretch.
            auto state = juce::AccessibilityHandler::getCurrentState().withSelectable().withAccessibleOffscreen();
            const auto* s = item.spot();
            const auto* model = item.track.lane();
            return s != nullptr && model != nullptr && isItemSelected (*model, *s, item.track.view.viewState) ? state.withSelected() : state;
        }
        SpotItem& item;
    };
    return std::make_unique<Handler> (*this);
}

void TimelineView::LaneTrack::mouseMove (const juce::MouseEvent& e)
{
    int clip = 0;
    const auto hit = view.laneSpotAt (laneId, e.position, clip);
    setMouseCursor (cursorFor (pointerKindForLaneHit (hit)));
    view.setHover (hit.present ? HoverState { laneId, hit.ref, clip, hit.part, true } : HoverState {});
    updateMouseCursor();
}

void TimelineView::LaneTrack::mouseEnter (const juce::MouseEvent&)
{
    pointerOver = true;
    syncSpotItems();
    view.setHoverTarget (HoverTarget { laneId, std::nullopt });
    // The track is painted differently while the pointer is over it, so the cached picture is out
    // of date on entering, and again on leaving.
    picture.dirty = true;
    repaint();
}

void TimelineView::LaneTrack::mouseExit (const juce::MouseEvent&)
{
    pointerOver = false;
    syncSpotItems();
    // Cleared only if it still names this lane, so a target that has since been set for another
    // one survives.
    if (view.hoverTarget.has_value() && view.hoverTarget->laneId == laneId)
        view.setHoverTarget (std::nullopt);
    picture.dirty = true;
    repaint();
    view.setHover ({});
}

void TimelineView::LaneTrack::mouseDown (const juce::MouseEvent& e)
{
    view.pressOnLane (laneId, e.position, e.getNumberOfClicks());
}

void TimelineView::LaneTrack::mouseDrag (const juce::MouseEvent& e)
{
    view.pointerMoved (e.position);
}

void TimelineView::LaneTrack::mouseUp (const juce::MouseEvent& e)
{
    const auto [released, handled] = view.pointerReleased (e.position);
    // The same rule as on the voice row: the view's verdict if it handled the gesture, otherwise
    // less than 3 pixels of movement.
    const auto click = handled ? released : e.getDistanceFromDragStart() < 3;
    if (click)
        view.clickLane (laneId, e.position, e.mods.isShiftDown());
    updateMouseCursor();
}

void TimelineView::LaneTrack::paint (juce::Graphics& g)
{
    ++paints;
    picture.paint (
        g, getLocalBounds(),
        [this] (juce::Graphics& pg)
        {
            paintLaneTrack (pg, view.model, view.visibleMapping(), getLocalBounds(), laneId, view.viewState, pointerOver, laneState,
                            view.modelToken.get());
        },
        1.0f);
    // Without a fade the opacity comes out as 0 and the old picture isn't drawn, even if one is
    // still held.
    if (previous.isValid())
        drawSnapshot (g, previous, picture.scale > 0.0f ? picture.scale : 1.0f, view.fade != nullptr ? 1.0f - view.fade->getValue() : 0.0f,
                      picture);

    // Drawn over the cached picture instead of into it, so dragging the band needs no redraw of
    // the lane's content. Only the lane where the gesture belongs shows it, and not when the
    // gesture is on the voice row.
    if (view.spotGesture.has_value() && view.gestureLane == laneId && ! view.gestureOnVoice)
    {
        const auto [x0, x1, shows] = view.spotGesture->band();
        if (shows)
        {
            // A drag to the left puts x1 before x0, so the edges are sorted first: from 120 to 80
            // gives a band at 80, 40 wide. It keeps 3 pixels clear at the top and bottom.
            const auto band = juce::Rectangle<float> (std::min (x0, x1), 3.0f, std::abs (x1 - x0), (float) getHeight() - 6.0f);
            g.setColour (Palette::text.withAlpha (0.07f));
            g.fillRoundedRectangle (band, 3.0f);
            g.setColour (Palette::text.withAlpha (0.55f));
            g.drawRoundedRectangle (band.reduced (0.5f), 3.0f, 1.0f);
        }
    }
}

// ---- overlay ----

TimelineView::Overlay::Overlay (TimelineView& v) : view (v)
{
    // The overlay is only a picture over the rows, so it must not catch their clicks or appear as
    // an item to screen readers.
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

void TimelineView::Overlay::paint (juce::Graphics& g)
{
    ++paints;
    paintAnalysisOverlay (g, view.model, view.visibleMapping(), getLocalBounds());
}
} // namespace bq_ui::timeline
