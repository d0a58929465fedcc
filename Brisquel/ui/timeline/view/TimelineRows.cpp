/*
 * Draws the strips that frame the timeline and turns clicks, drags and keys on them into calls on
 * the view. The components keep little state of their own: paint and layout read the view's model
 * and view state, and input handlers call the view instead of changing that state themselves. The
 * zoom row and the voice header also cache derived state (button states, the zoom label, the
 * choices' bounds and titles), so their update() has to run after the view state changes. In the
 * voice header, choiceBounds is the one source of geometry for painting, hit testing and the
 * focusable children, and an empty rectangle means the choice is absent.
 */
#include "TimelineRows.h"

#include <Brisquel/ui/editor/texts/KeyedText.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/icons/Icons.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/timeline/geometry/RulerTicks.h>
#include <Brisquel/ui/timeline/layers/LevelReadout.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>
#include <Brisquel/ui/timeline/layers/AccessibleTexts.h>
#include <Brisquel/ui/widgets/buttons/ToggleAccessibility.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

// The zoom row, the ruler, the voice header, the spectral legend and the playhead.

namespace bq_ui::timeline
{
using bq2::text::TextId;
using bq2::theme::Palette;
using Action = bq2::shortcuts::Action;

namespace
{
    juce::String hint (TextId text, Action action)
    {
        return bq2::shortcuts::withKeyHint (bq2::text::get (text), action, {});
    }

    /** A loudspeaker with two sound waves, on a 16 px grid; marks the side that is heard. */
    const juce::Path& speakerGlyph()
    {
        // Built once on the first call and shared afterwards, so the returned reference stays
        // valid for later paints.
        static const juce::Path path = []
        {
            juce::Path p;
            p.startNewSubPath (2.5f, 6.0f);
            p.lineTo (5.0f, 6.0f);
            p.lineTo (8.5f, 3.0f);
            p.lineTo (8.5f, 13.0f);
            p.lineTo (5.0f, 10.0f);
            p.lineTo (2.5f, 10.0f);
            p.closeSubPath();
            const auto pi = juce::MathConstants<float>::pi;
            // JUCE measures arc angles clockwise from twelve o'clock, so 0.3 pi to 0.7 pi is
            // centred on three o'clock and the waves open to the right. The final true starts a
            // new sub-path; without it a line would join the wave to the speaker body.
            p.addCentredArc (8.5f, 8.0f, 2.8f, 2.8f, 0.0f, 0.3f * pi, 0.7f * pi, true);
            p.addCentredArc (8.5f, 8.0f, 5.2f, 5.2f, 0.0f, 0.25f * pi, 0.75f * pi, true);
            return p;
        }();
        return path;
    }

    RowButton::Painter iconPainter (bq2::icons::Id id)
    {
        return [id] (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c) { bq2::icons::draw (g, id, r, c); };
    }

    /** Lines on a 12 x 12 grid, centred in the rectangle. */
    RowButton::Painter glyphPainter (juce::Path path)
    {
        // The path is captured by value because the painter outlives the call that made it.
        return [path] (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c)
        {
            // The smaller side decides the scale, so the glyph keeps its proportions in any
            // rectangle. With an 11 px icon the scale is 11 / 12, about 0.92, and the stroke comes
            // out about 1.47 px wide.
            const auto s = std::min (r.getWidth(), r.getHeight()) / 12.0f;
            auto p = path;
            // The order matters: the grid centre (6, 6) goes to the origin first, so that scaling
            // doesn't shift the glyph, and then to the centre of the rectangle. The transform
            // works on a copy, as the captured path must stay on its grid for the next paint.
            p.applyTransform (juce::AffineTransform::translation (-6.0f, -6.0f).scaled (s).translated (r.getCentre()));
            g.setColour (c);
            g.strokePath (p, juce::PathStrokeType (1.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };
    }

    // Each entry is x1, y1, x2, y2 and becomes its own sub-path, so consecutive lines aren't
    // connected.
    juce::Path linesPath (std::initializer_list<std::array<float, 4>> lines)
    {
        juce::Path p;
        for (const auto& l : lines)
        {
            p.startNewSubPath (l[0], l[1]);
            p.lineTo (l[2], l[3]);
        }
        return p;
    }

    juce::Path followGlyph()
    {
        auto p = linesPath ({ { 3, 2.5f, 3, 9.5f }, { 5.5f, 6, 10, 6 } });
        // The arrow head is one sub-path through its tip at (10, 6), the end of the shaft, so the
        // stroke rounds the corner there instead of ending two separate lines.
        p.startNewSubPath (8, 4);
        p.lineTo (10, 6);
        p.lineTo (8, 8);
        return p;
    }
} // namespace

juce::String laneNameText (int laneId)
{
    // Every id outside 0 to 4 takes the default name, so a new lane needs its own case here or it
    // will be shown under that name.
    switch (laneId)
    {
        case 0: return bq2::text::get (TextId::fixNoiseAndRoom);
        case 1: return bq2::text::get (TextId::fixTone);
        case 2: return bq2::text::get (TextId::fixPauses);
        case 3: return bq2::text::get (TextId::fixLevel);
        case 4: return bq2::text::get (TextId::fixSpots);
        default: return bq2::text::get (TextId::fixMouthClicks);
    }
}

juce::String hearTargetName (const HearTarget& target)
{
    // A named fix wins over its lane. Without one the lane value is cast to int, so its numbering
    // has to match the cases of laneNameText.
    return target.kind.has_value() ? bq2::text::getForKey (getFixKindInfo (*target.kind).nameKey) : laneNameText ((int) target.lane);
}

// The name doubles as accessible title and first tooltip; an owner that wants a key hint in the
// tooltip sets it again afterwards.
RowButton::RowButton (const juce::String& name, float size, Painter p) : juce::Button (name), iconSize (size), painter (std::move (p))
{
    setTitle (name);
    setTooltip (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    // The button can be reached by keyboard, but a click leaves the focus where it was, so no
    // focus ring appears after using the mouse.
    setMouseClickGrabsKeyboardFocus (false);
}

// Sets the flag that paintButton reads for the filled background. It is separate from JUCE's own
// toggle state, so a caller that uses both must set both.
void RowButton::setToggled (bool on)
{
    if (on == toggled)
        return;
    toggled = on;
    repaint();
}

bool RowButton::keyPressed (const juce::KeyPress& key)
{
    // Only a plain Return counts. With a modifier held, or while disabled, the key is reported as
    // unhandled and can travel on to the parents.
    if (key.getKeyCode() == juce::KeyPress::returnKey && ! key.getModifiers().isAnyModifierKeyDown() && isEnabled())
    {
        // triggerClick delivers the click asynchronously, so onClick has not run yet when this
        // method returns.
        triggerClick();
        return true;
    }
    return false;
}

void RowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds().toFloat();
    if (toggled)
    {
        g.setColour (Palette::popover);
        g.fillRoundedRectangle (b, 5.0f);
    }
    // The first match wins: a disabled button stays faded even when it is toggled or hovered, and
    // a pressed one takes its own colour before the hover colour is considered.
    const auto colour = ! isEnabled()            ? Palette::textMuted.withMultipliedAlpha (0.35f)
                        : down                   ? Palette::textSecondary
                        : toggled || highlighted ? Palette::text
                                                 : Palette::textMuted;
    // The painter is called without a check, so a button must be constructed with a callable one.
    painter (g, juce::Rectangle<float> (iconSize, iconSize).withCentre (b.getCentre()), colour);
    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (0xb3f2f1ec));
        // Inset by half the 2 px stroke, so the ring isn't clipped at the edge of the button.
        g.drawRoundedRectangle (b.reduced (1.0f), 5.0f, 2.0f);
    }
}

// ---- zoom row ----

TimelineView::ZoomRow::ZoomRow (TimelineView& v)
    : view (v),
      zoomOut (bq2::text::get (TextId::zoomOut), 11.0f, iconPainter (bq2::icons::Id::zoomOut)),
      zoomIn (bq2::text::get (TextId::zoomIn), 11.0f, iconPainter (bq2::icons::Id::zoomIn)),
      zoomFit (bq2::text::get (TextId::zoomFit), 11.0f,
               glyphPainter (linesPath ({ { 2, 2.5f, 2, 9.5f }, { 10, 2.5f, 10, 9.5f }, { 4.2f, 6, 7.8f, 6 } }))),
      follow (bq2::text::get (TextId::viewFollowPlayhead), 11.0f, glyphPainter (followGlyph())),
      settings (bq2::text::get (TextId::viewSettings), 16.0f, iconPainter (bq2::icons::Id::view))
{
    setTitle (bq2::text::get (TextId::zoomAndView));
    // These replace the plain names that the RowButton constructor set as tooltips with texts that
    // carry the shortcut.
    zoomOut.setTooltip (hint (TextId::zoomOut, Action::zoomOut));
    zoomIn.setTooltip (hint (TextId::zoomIn, Action::zoomIn));
    zoomFit.setTooltip (hint (TextId::zoomFit, Action::zoomToFit));
    follow.setTooltip (hint (TextId::viewFollowPlayhead, Action::toggleFollowPlayhead));
    settings.setTooltip (bq2::text::get (TextId::viewSettingsTooltip));
    zoomOut.onClick = [this] { view.zoomStep (-1); };
    zoomIn.onClick = [this] { view.zoomStep (1); };
    zoomFit.onClick = [this] { view.zoomToFit(); };
    follow.onClick = [this] { view.toggleFollowPlayhead(); };
    settings.onClick = [this] { view.intents.toggleViewSettings (settings); };
    for (auto* b : { &zoomOut, &zoomIn, &zoomFit, &follow, &settings })
        addAndMakeVisible (b);
}

void TimelineView::ZoomRow::resized()
{
    const auto y = (getHeight() - 22) / 2;
    zoomOut.setBounds (10, y, 22, 22);
    // The label fills the gap between the two zoom buttons: zoomOut ends at 32, the label spans 34
    // to 64, and zoomIn starts at 66.
    labelArea = { 34, 0, 30, getHeight() };
    zoomIn.setBounds (66, y, 22, 22);
    zoomFit.setBounds (90, y, 22, 22);
    // These two are anchored to the right edge. At a width of 300, follow spans 244 to 266 and
    // settings 268 to 292. The left group ends at 112, so both groups stay apart from a width of
    // 168 upwards.
    settings.setBounds (getWidth() - 32, y, 24, 22);
    follow.setBounds (getWidth() - 56, y, 22, 22);
}

// Copies the view state into the buttons and the label. A click doesn't change a button's look
// directly; that happens when this runs after the view has changed its state.
void TimelineView::ZoomRow::update()
{
    const auto full = view.fullRange();
    zoomOut.setEnabled (canStepZoom (view.viewState, -1, full));
    zoomIn.setEnabled (canStepZoom (view.viewState, 1, full));
    // Fitting is offered only while the view state holds an explicit zoom.
    zoomFit.setEnabled (view.viewState.getZoom().has_value());
    // A click must not flip the button by itself, since the view state decides whether following
    // is on.
    follow.setClickingTogglesState (false);
    // Without dontSendNotification this would count as a click and call toggleFollowPlayhead,
    // undoing the state that is being shown.
    follow.setToggleState (view.viewState.getFollowPlayhead(), juce::dontSendNotification);
    follow.setToggled (view.viewState.getFollowPlayhead());
    // The factor is held at 1.0 or more. The formatted texts are compared rather than the numbers,
    // so a zoom change that leaves the text the same causes no repaint.
    const auto text = bq2::widgets::formatTenths (std::max (1.0, zoomFactor (view.viewState, full)));
    if (text != label)
    {
        label = text;
        repaint (labelArea);
    }
}

void TimelineView::ZoomRow::paint (juce::Graphics& g)
{
    ++paints;
    g.fillAll (Palette::window);
    g.setColour (juce::Colour (0x0fffffff));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
    g.setColour (Palette::textMuted);
    g.setFont (bq2::theme::font (10.0f, 400));
    drawTabularText (g, label, labelArea);
}

juce::String TimelineView::ZoomRow::getTooltip()
{
    const auto p = getMouseXYRelative();
    // The buttons are children with tooltips of their own, so the row answers just for the label,
    // which it draws itself. An empty string shows no tooltip.
    return labelArea.contains (p) ? bq2::text::get (TextId::zoomLabelHelp) : juce::String();
}

// ---- ruler ----

TimelineView::Ruler::Ruler (TimelineView& v) : view (v)
{
    // Opaque tells JUCE not to paint what lies behind, so paint has to cover the whole area; its
    // fillAll does that.
    setOpaque (true);
    setTitle (bq2::text::get (TextId::movePlayhead));
    setHelpText (bq2::text::get (TextId::movePlayheadOrLoop));
    setMouseCursor (juce::MouseCursor::IBeamCursor);
}

void TimelineView::Ruler::mouseMove (const juce::MouseEvent& e)
{
    // Kept for getTooltip, which gets no position of its own and has to know whether the pointer
    // is over the loop.
    hoverX = e.position.x;
    setMouseCursor (view.isOverLoop (e.position.x) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::IBeamCursor);
    updateMouseCursor();
}

void TimelineView::Ruler::mouseExit (const juce::MouseEvent&)
{
    hoverX.reset();
    setMouseCursor (juce::MouseCursor::IBeamCursor);
}

void TimelineView::Ruler::mouseDown (const juce::MouseEvent& e)
{
    view.beginLoopDrag (e.position.x);
}

void TimelineView::Ruler::mouseDrag (const juce::MouseEvent& e)
{
    // Movement counts only while the view holds a loop drag; otherwise there is nothing to update.
    if (view.loopDrag.has_value())
    {
        view.loopDrag->update (view.timeAtX (e.position.x), e.position.x);
        view.updateLoopLayer();
    }
}

void TimelineView::Ruler::mouseUp (const juce::MouseEvent& e)
{
    // The release goes to the view first because it can change the loop, and the cursor chosen
    // below depends on where the loop is afterwards.
    view.releaseOnRuler (e.position.x);
    // JUCE sends the release to the component that was pressed, even when the pointer has left it,
    // so the hover position is kept only if the pointer is still inside.
    if (getLocalBounds().toFloat().contains (e.position))
        hoverX = e.position.x;
    else
        hoverX.reset();
    setMouseCursor (hoverX && view.isOverLoop (*hoverX) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::IBeamCursor);
}

juce::String TimelineView::Ruler::getTooltip()
{
    return hoverX.has_value() && view.isOverLoop (*hoverX) ? bq2::text::get (TextId::rulerLoopHelp) : juce::String();
}

void TimelineView::Ruler::paint (juce::Graphics& g)
{
    ++paints;
    lastPaintArea = g.getClipBounds();
    g.fillAll (Palette::window);
    const auto font = bq2::theme::font (10.0f, 400);
    g.setFont (font);
    g.setColour (juce::Colour (0x0fffffff));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
    const auto mapping = view.visibleMapping();
    const auto& m = view.model;
    // The meter is dereferenced without a check, so showsBars may be true only for a model that
    // has one.
    const auto ticks = showsBars (m) ? barBeatTicks (mapping, *meterOf (m), 80.0) : secondsTicks (mapping, 80.0);
    for (const auto& tick : ticks)
    {
        const auto x = (int) std::round (tick.x);
        g.setColour (juce::Colour (0x29ffffff));
        g.fillRect (x, getHeight() - 17, 1, 12);
        const auto w = (int) std::ceil (textWidthSimple (font, tick.label));
        // A label is drawn only if it fits completely, while its tick is drawn regardless. In a
        // 600 px ruler, a 30 px label at tick 570 would end at 605 and is left out. At tick -5 it
        // starts exactly at 0 and is drawn, although the tick itself is off the left edge.
        if (x + 5 >= 0 && x + 5 + w <= getWidth())
        {
            g.setColour (Palette::textFaint);
            g.drawText (tick.label, x + 5, getHeight() - 17, 80, 12, juce::Justification::centredLeft, false);
        }
    }
}

// ---- voice header ----

namespace
{
    juce::String choiceLabel (int id)
    {
        // Id 3 has no case of its own and takes the default. Id 6 isn't labelled here, because its
        // text depends on what is being heard.
        switch (id)
        {
            case 1: return bq2::text::get (TextId::voiceInput);
            case 2: return bq2::text::get (TextId::voiceOutput);
            case 4: return bq2::text::get (TextId::outputGainChange);
            case 5: return bq2::text::get (TextId::outputSpectralChange);
            case 7: return bq2::text::get (TextId::inputSpectrum);
            default: return bq2::text::get (TextId::outputWaveform);
        }
    }
} // namespace

TimelineView::VoiceHeader::VoiceHeader (TimelineView& v) : view (v)
{
    setOpaque (true);
    setTitle (bq2::text::get (TextId::voiceModes));
    for (auto id : { 1, 2, 3, 4, 5, 7, 6 })
    {
        // Held by pointer because the parent component refers to its children by address, which
        // must not change as the vector grows.
        choices.push_back (std::make_unique<Choice> (view, id));
        // Added hidden; resized shows those that have a place.
        addChildComponent (*choices.back());
    }
}

TimelineView::VoiceHeader::Choice::Choice (TimelineView& v, int choiceId) : view (v), id (choiceId)
{
    // Choice 6 names what is heard alone, which isn't known yet; resized fills in its title.
    setTitle (id == 6 ? juce::String() : choiceLabel (id));
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    // Clicks fall through to the header, which finds the choice with choiceAt. If the child took
    // them, the header's hover, cursor and click handling would stop working above it.
    setInterceptsMouseClicks (false, false);
}

// Draws just the focus ring, on top of the text and marks that the header has already painted
// beneath it.
void TimelineView::VoiceHeader::Choice::paint (juce::Graphics& g)
{
    if (! hasKeyboardFocus (false))
        return;
    g.setColour (juce::Colour (0xb3f2f1ec));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 5.0f, 2.0f);
}

bool TimelineView::VoiceHeader::Choice::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey || key.getModifiers().isAnyModifierKeyDown())
        return false;
    view.chooseVoiceView (id);
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> TimelineView::VoiceHeader::Choice::createAccessibilityHandler()
{
    // Choice 6 carries out an action and is presented as a button, the others as radio buttons.
    // The selection is read from the view on request, not from the cached flag, so it is current
    // even before update() has run.
    return std::make_unique<bq2::widgets::ToggleAccessibility> (
        *this, id == 6 ? juce::AccessibilityRole::button : juce::AccessibilityRole::radioButton,
        [this] { return view.isChoiceSelected (id); }, [this] { view.chooseVoiceView (id); }, id != 6);
}

std::vector<int> TimelineView::VoiceHeader::viewRowIds() const
{
    // Rows that don't fit are dropped from the bottom up, so the result is always an unbroken run
    // from the first row. Paint relies on this when it draws one guide line from the front row to
    // the back row.
    std::vector<int> ids;
    const auto inputView = isInputView (voiceViewOf (view.viewState, view.model));
    const std::vector<int> rows = inputView ? std::vector<int> { 3, 7 } : std::vector<int> { 3, 4, 5 };
    for (auto id : rows)
        if (! choiceBounds (id).isEmpty())
            ids.push_back (id);
    return ids;
}

juce::Rectangle<int> TimelineView::VoiceHeader::choiceBounds (int id) const
{
    const auto w = getWidth(), h = getHeight();
    const auto inputView = isInputView (voiceViewOf (view.viewState, view.model));
    const auto row = [&] (int index) -> juce::Rectangle<int>
    {
        // Rows are 24 px high and start at 66, below choices 1 and 2. At a height of 100, row 0
        // (66 to 90) fits, while row 1 would need 114 and becomes empty. The width limit of 61
        // keeps w - 60 at 1 or more.
        const auto y = 66 + 24 * index;
        return h >= y + 24 && w >= 61 ? juce::Rectangle<int> (20, y, w - 60, 24) : juce::Rectangle<int>();
    };
    switch (id)
    {
        case 1: return h >= 38 && w >= 57 ? juce::Rectangle<int> (16, 10, w - 56, 28) : juce::Rectangle<int>();
        case 2: return h >= 66 && w >= 57 ? juce::Rectangle<int> (16, 38, w - 56, 28) : juce::Rectangle<int>();
        case 3: return row (0);
        case 4: return inputView ? juce::Rectangle<int>() : row (1);
        case 5: return inputView ? juce::Rectangle<int>() : row (2);
        // Shares the second row with choice 4. The current view decides which of the two has
        // bounds, so they never overlap.
        case 7: return inputView ? row (1) : juce::Rectangle<int>();
        case 6:
        {
            // The chip has bounds only while something is heard alone, so code that finds them
            // non-empty may dereference getHearOnly().
            const auto hearing = view.viewState.getHearOnly().has_value() && currentViewModel (view.model) != nullptr;
            return hearing && h >= 176 && w >= 57 ? juce::Rectangle<int> (16, 148, w - 56, 28) : juce::Rectangle<int>();
        }
        default: return {};
    }
}

int TimelineView::VoiceHeader::choiceAt (juce::Point<int> p) const
{
    // The rectangles don't overlap, so the order of the ids doesn't affect the result. Edges
    // belong to the lower neighbour: y = 38 is in choice 2, not 1. Zero means no choice, so it
    // can't be used as an id.
    for (auto id : { 1, 2, 3, 4, 5, 7, 6 })
        if (choiceBounds (id).contains (p))
            return id;
    return 0;
}

void TimelineView::VoiceHeader::update()
{
    // Called directly because a change of view alters which rows exist while the header keeps its
    // size, and JUCE calls resized only when the size changes.
    resized();
    for (auto& c : choices)
    {
        // The cached flag serves to detect a change, so the value notification goes out only for
        // choices whose selection really differs.
        const auto selected = view.isChoiceSelected (c->id);
        if (selected != c->selected)
        {
            c->selected = selected;
            notifyValueChanged (*c);
        }
        c->repaint();
    }
    repaint();
}

void TimelineView::VoiceHeader::resized()
{
    for (auto& c : choices)
    {
        const auto r = choiceBounds (c->id);
        c->setBounds (r);
        c->setVisible (! r.isEmpty());
        // The title is left as it was once nothing is heard alone; the child is hidden then, as
        // its bounds are empty.
        if (c->id == 6 && view.viewState.getHearOnly().has_value())
            c->setTitle (bq2::text::format (TextId::hearOnlyStop, { { "name", hearTargetName (*view.viewState.getHearOnly()) } }));
    }
}

void TimelineView::VoiceHeader::mouseMove (const juce::MouseEvent& e)
{
    // While the controls are disabled nothing counts as hovered, which turns off the hand cursor
    // and the tooltips together.
    hovered = view.controlsEnabled ? choiceAt (e.getPosition()) : 0;
    setMouseCursor (hovered != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void TimelineView::VoiceHeader::mouseExit (const juce::MouseEvent&)
{
    hovered = 0;
}

void TimelineView::VoiceHeader::mouseUp (const juce::MouseEvent& e)
{
    // A release more than 2 px from the press is taken as a drag and chooses nothing.
    if (e.getDistanceFromDragStart() <= 2)
        if (const auto id = choiceAt (e.getPosition()); id != 0)
            view.chooseVoiceView (id);
}

juce::String TimelineView::VoiceHeader::getTooltip()
{
    const auto inputView = isInputView (voiceViewOf (view.viewState, view.model));
    // Choice 3 exists in both views and takes its text from the current one. Choices 1, 2 and 6
    // have no tooltip.
    switch (hovered)
    {
        case 3: return hint (inputView ? TextId::inputWaveformTooltip : TextId::outputWaveformTooltip, Action::nextVoiceView);
        case 4: return hint (TextId::outputGainChangeTooltip, Action::nextVoiceView);
        case 5: return hint (TextId::outputSpectralChangeTooltip, Action::nextVoiceView);
        case 7: return hint (TextId::inputSpectrumTooltip, Action::nextVoiceView);
        default: return {};
    }
}

void TimelineView::VoiceHeader::paint (juce::Graphics& g)
{
    ++paints;
    const auto w = getWidth(), h = getHeight();
    // Both gradient colours have full alpha, which the opaque flag set in the constructor
    // requires.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff181817), 0.0f, 0.0f, juce::Colour (0xff141413), 0.0f, (float) h, false));
    g.fillAll();
    g.setColour (juce::Colour (0x08ffffff));
    g.fillRect (0, 0, w, 1);
    g.setColour (juce::Colour (0x0fffffff));
    g.fillRect (0, h - 1, w, 1);

    // choices that don't react are drawn faded, like the lane headers beside them
    if (! view.controlsEnabled)
        g.beginTransparencyLayer (0.4f);
    for (auto id : { 1, 2 })
    {
        const auto r = choiceBounds (id);
        if (r.isEmpty())
            continue;
        const auto selected = view.isChoiceSelected (id);
        // The mark is 9 px square and centred on the row, but narrows with the row when less than
        // 9 px is left.
        const auto box = juce::Rectangle<float> ((float) r.getX(), (float) r.getCentreY() - 4.5f, (float) std::min (r.getWidth(), 9), 9.0f);
        if (selected)
        {
            g.setColour (Palette::text);
            // Scaling by 0.875 turns the 16 px grid into 14 px. Its middle line, y = 8, lands at
            // 7, and the offset of -2.5 puts it at 4.5, the vertical centre of the 9 px box.
            g.strokePath (speakerGlyph(), juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                          juce::AffineTransform::scale (0.875f).translated (box.getX() - 2.5f, box.getY() - 2.5f));
        }
        else
        {
            g.setColour (Palette::decoration);
            // Reduced by half the line width, so that the ring stays within the box.
            g.drawEllipse (box.reduced (0.75f), 1.5f);
        }
        g.setColour (selected ? Palette::text : Palette::textMuted);
        g.setFont (bq2::theme::font (12.0f, selected ? 600 : 400, 0.1f));
        // The 10 px gap gives way before the text width could turn negative. In a row 12 px wide
        // the mark takes 9 and the gap shrinks to 3, leaving a text width of zero.
        const auto left = r.getX() + (int) box.getWidth() + std::min (r.getWidth() - (int) box.getWidth(), 10);
        g.drawText (choiceLabel (id), left, r.getY(), r.getRight() - left, r.getHeight(), juce::Justification::centredLeft, true);
    }

    const auto rows = viewRowIds();
    if (! rows.empty())
    {
        const auto first = choiceBounds (rows.front()), last = choiceBounds (rows.back());
        g.setColour (Palette::lineFaint);
        g.fillRect (20, first.getY(), 1, last.getBottom() - first.getY());
    }
    g.setFont (bq2::theme::font (12.0f, 400));
    for (auto id : rows)
    {
        const auto r = choiceBounds (id);
        const auto selected = view.isChoiceSelected (id);
        if (selected)
        {
            g.setColour (Palette::text);
            // Lies over the guide line at the same x, so it has to be drawn after it.
            g.fillRoundedRectangle (20.0f, (float) r.getCentreY() - 6.0f, 2.0f, 12.0f, 1.0f);
        }
        g.setColour (selected ? Palette::text : Palette::textFaint);
        g.drawText (choiceLabel (id), 36, r.getY(), r.getRight() - 36, r.getHeight(), juce::Justification::centredLeft, true);
    }

    if (const auto chip = choiceBounds (6); ! chip.isEmpty())
    {
        const auto target = *view.viewState.getHearOnly();
        const auto colour = hearTargetColour (target);
        bq2::icons::draw (g, bq2::icons::Id::close, juce::Rectangle<float> ((float) chip.getX(), (float) chip.getCentreY() - 4.5f, 9, 9),
                          colour);
        g.setColour (colour);
        g.setFont (bq2::theme::font (12.0f, 400, 0.1f));
        // The text starts after the 9 px icon and a 10 px gap, in line with the labels of choices
        // 1 and 2.
        g.drawText (bq2::text::format (TextId::hearOnlyChip, { { "name", hearTargetName (target) } }), chip.getX() + 19, chip.getY(),
                    chip.getWidth() - 19, chip.getHeight(), juce::Justification::centredLeft, true);
    }
    // Must run under the same condition that opened the layer, or the graphics state would be left
    // unbalanced. The scale is drawn afterwards and therefore keeps its full strength.
    if (! view.controlsEnabled)
        g.endTransparencyLayer();

    // the scale along the right edge
    const auto labels = voiceScaleLabels (view.model, view.viewState, (float) h);
    g.setFont (bq2::theme::font (10.0f, 400));
    for (size_t i = 0; i < labels.labels.size(); ++i)
    {
        const auto& mark = labels.labels[i];
        const auto y = (int) std::round (mark.y);
        g.setColour (labels.tickColourOf (i));
        g.fillRect (w - 6, y, 6, 1);
        g.setColour (labels.textColourOf (i));
        // The 14 px text box is centred on the tick's y and ends 4 px to the left of the tick.
        g.drawText (mark.label, 0, y - 7, w - 10, 14, juce::Justification::centredRight, false);
    }
}

// ---- legend and playhead ----

TimelineView::SpectralLegend::SpectralLegend()
{
    // The legend lies over other content, so the mouse passes through to what is beneath.
    setInterceptsMouseClicks (false, false);
    setTitle (bq2::text::get (TextId::spectralRemoved));
    setDescription (bq2::text::get (TextId::spectralRemovedDescription));
}

int TimelineView::SpectralLegend::widthFor()
{
    // The 28 px are the 7 px margins on both sides, the 8 px swatch and the 6 px gap that paint
    // uses. The font must stay the same as in paint, or the text won't fit the measured width.
    return (int) std::ceil (textWidthSimple (bq2::theme::font (11.0f, 400), bq2::text::get (TextId::spectralRemoved))) + 28;
}

void TimelineView::SpectralLegend::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xd10b0b0a));
    g.fillRoundedRectangle (b, 4.0f);
    g.setColour (Palette::line);
    g.drawRoundedRectangle (b.reduced (0.5f), 4.0f, 1.0f);
    // v is the width left between the margins and m the share of the swatch. At full size the text
    // starts at 7 + 8 + 6 = 21. At a width of 18, v and m are both 4: the swatch keeps its 8 px,
    // centred over that 4 px slot from x = 5, and the text starts at 11 with no gap.
    const auto v = std::max (0.0f, b.getWidth() - 14.0f);
    const auto m = std::min (v, 8.0f);
    g.setColour (Palette::fixNoiseAndRoom);
    g.fillRoundedRectangle (7.0f + (m - 8.0f) / 2.0f, (b.getHeight() - 8.0f) / 2.0f, 8.0f, 8.0f, 2.0f);
    g.setColour (Palette::textSecondary);
    g.setFont (bq2::theme::font (11.0f, 400));
    const auto x = 7.0f + m + std::min (v - m, 6.0f);
    g.drawText (bq2::text::get (TextId::spectralRemoved), juce::Rectangle<float> (x, 0.0f, b.getWidth() - x, b.getHeight()),
                juce::Justification::centredLeft, false);
}

TimelineView::Playhead::Playhead()
{
    setInterceptsMouseClicks (false, false);
    // Keeps the playhead out of the accessibility tree, as it is pure decoration there.
    setAccessible (false);
}

void TimelineView::Playhead::paint (juce::Graphics& g)
{
    ++paints;
    g.setColour (Palette::text);
    // The line covers x 5 to 6, so its middle is at 5.5, exactly below the tip of the head. The
    // shape needs a component 11 px wide, with the marked position 5 px from its left edge.
    g.fillRect (5, 0, 1, getHeight());
    juce::Path head;
    head.addTriangle (0.0f, 0.0f, 11.0f, 0.0f, 5.5f, 7.0f);
    g.fillPath (head);
}
} // namespace bq_ui::timeline
