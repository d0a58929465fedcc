/*
 * Shows one spot of a lane and turns the user's actions on it into spot edits or selection
 * changes. Everything starts in setSpot, which copies the spot's item out of the view model,
 * rebuilds the texts and sets the state of slider and buttons; resized and paint then work from
 * those stored values. Edits go through spotIntents, which may be null, while stepping, going back
 * and closing act on the ViewState. The pane keeps the ClipView pointer for stepping and removing,
 * so that object has to stay alive until setSpot replaces it.
 */
#include "SpotPane.h"

#include "FixPane.h"

#include <Brisquel/ui/inspector/controls/FixControl.h>
#include <Brisquel/ui/inspector/controls/KeyedTexts.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

#include <cmath>

namespace bq_ui::inspector
{
namespace
{
using P = bq2::theme::Palette;
using bq2::text::TextId;
using bq2::shortcuts::Action;

// The four texts share one type, so arguments in the wrong order still compile: the order is
// pause, breath, sibilant, pop. Pause leaves the switch for the final return, which also covers a
// value outside the enum.
TextId byKind (SpotKind kind, TextId pause, TextId breath, TextId sibilant, TextId pop)
{
    switch (kind)
    {
        case SpotKind::Breath: return breath;
        case SpotKind::Sibilant: return sibilant;
        case SpotKind::Pop: return pop;
        case SpotKind::Pause: break;
    }
    return pause;
}

juce::String signedDb (double value)
{
    return bq2::widgets::formatDbRange (value, -59.9);
}

FlatButtonStyle backStyle()
{
    FlatButtonStyle s;
    s.font = bq2::theme::font (12.0f, 400);
    s.colour = P::textMuted;
    s.highlightColour = P::text;
    s.leadingIcon = bq2::icons::Id::chevronLeft;
    s.iconWidth = 10.0f;
    s.iconHeight = 10.0f;
    s.gap = 4.0f;
    return s;
}

FlatButtonStyle useSuggestedStyle()
{
    FlatButtonStyle s;
    s.font = bq2::theme::font (12.0f, 400);
    s.colour = P::text;
    s.highlightColour = P::text;
    return s;
}

void bigIcon (bq2::widgets::IconButton& b)
{
    b.setIconScale (1.125f);
}
} // namespace

SpotPane::SpotPane (ViewState& state)
    : viewState (state), backButton ({}, backStyle()), closeButton (makeCloseButton()), slider ({}),
      leaveButton (bq2::icons::Id::leaveUntouched, {}), removeButton (bq2::icons::Id::remove, {}),
      previousButton (bq2::text::get (TextId::previous)), nextButton (bq2::text::get (TextId::next)),
      useSuggestedButton (bq2::text::get (TextId::useSuggested), useSuggestedStyle()),
      playAroundButton (bq2::icons::Id::playAround, bq2::text::get (TextId::playAround))
{
    // The texts that do not depend on the spot are set once here; those that name its kind or lane
    // are set again by each setSpot.
    previousButton.setLeadingIcon (bq2::icons::Id::chevronLeft);
    nextButton.setLeadingIcon (bq2::icons::Id::chevronRight);
    previousButton.setTooltip (bq2::shortcuts::withKeyHint (bq2::text::get (TextId::previous), Action::previousSpot));
    nextButton.setTooltip (bq2::shortcuts::withKeyHint (bq2::text::get (TextId::next), Action::nextSpot));
    useSuggestedButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    useSuggestedButton.setTooltip (bq2::shortcuts::withKeyHint (bq2::text::get (TextId::useSuggested), Action::useSuggestedValue));
    playAroundButton.setTooltip (bq2::shortcuts::withKeyHint (bq2::text::get (TextId::playAroundHelp), Action::playAround));
    for (auto* b : { &leaveButton, &removeButton, &playAroundButton })
        bigIcon (*b);

    backButton.onClick = [this] { back(); };
    closeButton->onClick = [this] { close(); };
    leaveButton.onClick = [this] { toggleLeftAlone(); };
    removeButton.onClick = [this] { removeSpot(); };
    previousButton.onClick = [this] { stepSpot (-1); };
    nextButton.onClick = [this] { stepSpot (1); };
    useSuggestedButton.onClick = [this] { useSuggested(); };
    // The handler is looked up at click time, so the owner may set onPlayAround after
    // construction. Without an item there is nothing to play around, and the click does nothing.
    playAroundButton.onClick = [this]
    {
        if (item && onPlayAround)
            onPlayAround();
    };

    // A drag reaches the edits as beginEdit, then setValueDb for each change, then endEdit. That
    // bracket lets the receiver treat the whole drag as one edit.
    slider.onGestureStart = [this]
    {
        if (spotIntents != nullptr)
            spotIntents->beginEdit (viewState.getClipId());
    };
    slider.onChange = [this] (double v)
    {
        if (spotIntents != nullptr && item)
            spotIntents->setValueDb (viewState.getClipId(), spot, (float) v);
        // While the spot is editable, paint reads the value text from the slider, so the read-out
        // follows the hand only if the pane is redrawn here.
        repaint();
    };
    slider.onGestureEnd = [this]
    {
        if (spotIntents != nullptr)
            spotIntents->endEdit();
    };
    slider.setShowsValueLine (false);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &backButton, closeButton.get(), &slider, &leaveButton,
                                                                          &removeButton, &previousButton, &nextButton })
        addAndMakeVisible (c);
    // These two start hidden because their visibility depends on the item: setSpot decides on
    // both, and setPlayAroundAvailable on the second one as well.
    addChildComponent (useSuggestedButton);
    addChildComponent (playAroundButton);
}

void SpotPane::setPlayAroundAvailable (bool available)
{
    if (available == playAroundAvailable)
        return;
    playAroundAvailable = available;
    playAroundButton.setVisible (available && item.has_value());
    // Hidden buttons take no room in the button row, so the others move when this one appears or
    // goes.
    resized();
}

// Can be called again for the same spot, for example after an edit, to take in its new values. A
// null view model, or a spot the lane does not hold, leaves item empty: the back button, value
// label and footer are still set up, but the slider and the spot's own buttons are hidden. The
// navigator is read here too, so it has to be set before this call for the title to count with it.
void SpotPane::setSpot (const ClipView* vm, LaneId laneId, const SpotRef& ref)
{
    viewModel = vm;
    lane = laneId;
    spot = ref;
    const auto available = vm != nullptr ? vm->availableFixes : std::vector<FixKind>();
    const auto laneName = textForKey (laneNameKey (lane, available));
    backButton.setText (laneName);
    backButton.setTooltip (bq2::shortcuts::withKeyHint (bq2::text::format (TextId::backToFix, { { "name", laneName } }), Action::escape));
    setCloseTarget (*closeButton, laneName);

    // All texts are cleared first so that nothing of the previous spot stays when the new one has
    // no item or no note.
    titleText = kindNoun = rangeText = valueLabel = valueText = suggestionText = note = {};
    item.reset();
    // The item is copied, so painting and the button handlers do not depend on a pointer into the
    // lane's vector.
    if (const auto* l = vm != nullptr ? vm->findLane (lane) : nullptr)
        if (const auto* found = l->findItem (ref))
            item = *found;

    accent = fixAccentColour (getFixKindOfSpotKind (ref.kind));
    valueLabel = bq2::text::get (byKind (ref.kind, TextId::valueTurnedDownTo, TextId::valueTurnedDownBy, TextId::valueCut, TextId::valueLowEndCut));
    const auto leaveText = bq2::text::get (byKind (ref.kind, TextId::leavePauseUntouched, TextId::leaveBreathUntouched,
                                                   TextId::leaveSibilantUntouched, TextId::leavePopUntouched));
    const auto removeText = bq2::text::get (byKind (ref.kind, TextId::removePause, TextId::removeBreath, TextId::removeSibilant,
                                                    TextId::removePop));
    leaveButton.setTitle (leaveText);
    leaveButton.setTooltip (bq2::shortcuts::withKeyHint (leaveText, Action::leaveSpotUntouched));
    leaveButton.setAccentColour (accent);
    removeButton.setTitle (removeText);
    removeButton.setTooltip (bq2::shortcuts::withKeyHint (removeText, Action::removeSpots));

    bq2::widgets::ValueRange range;
    // The lowest value depends on the kind: -24 dB for a sibilant, -36 dB for a pop and -60 dB for
    // a pause or a breath, each in steps of 0.5 up to 0. The range must be set before the value
    // below is snapped to it.
    range.start = ref.kind == SpotKind::Sibilant ? -24.0 : ref.kind == SpotKind::Pop ? -36.0 : -60.0;
    range.end = 0.0;
    range.interval = 0.5;
    range.defaultValue = 0.0;
    slider.setRange (range);
    slider.setFormatter ([] (double v) { return signedDb (v); });
    slider.setValueColour (accent);
    slider.setTitle (valueLabel);

    // The index is counted from one for the title, and 0 means that no spot was found.
    int index = 0, count = 0;
    if (item)
    {
        // An item can only have come from this lane of a view model that is not null, so neither
        // pointer needs another check.
        const auto* l = vm->findLane (lane);
        for (size_t i = 0; i < l->items.size(); ++i)
            if (l->items[i].ref == ref)
                index = (int) i + 1;
        count = (int) l->items.size();
        // The navigator's numbering replaces the lane's own only when it covers this lane and its
        // current spot is the one shown. If the spot is second of 3 in its lane but seventh of 12
        // in the navigator, the title gets 7 and 12. The buttons then agree with stepSpot, which
        // prefers the navigator under the same lane test.
        if (spotNavigator && spotNavigator->lane == lane)
            if (const auto current = spotNavigator->currentIndex (viewState); current && spotNavigator->spots[(size_t) *current] == ref)
            {
                index = *current + 1;
                count = (int) spotNavigator->spots.size();
            }

        const bq2::text::Args numbers { { "index", juce::String (index) }, { "count", juce::String (count) } };
        // A lane with one available kind names that kind in its title. With several kinds the
        // title is the general one, and kindNoun is filled, which makes paint put a dot in the
        // accent colour before it.
        if (availableKindsOfLane (lane, available).size() == 1)
            titleText = bq2::text::format (byKind (ref.kind, TextId::spotTitlePause, TextId::spotTitleBreath, TextId::spotTitleSibilant,
                                                   TextId::spotTitlePop),
                                           numbers);
        else
        {
            titleText = bq2::text::format (TextId::spotTitleSpot, numbers);
            kindNoun = bq2::text::get (byKind (ref.kind, TextId::nounPause, TextId::nounBreath, TextId::nounSibilant, TextId::nounPop));
        }

        // A spot added by the user is described as added even if it was moved later, because that
        // test comes first.
        const auto rangeId = item->addedByUser ? TextId::spotRangeAdded : item->moved ? TextId::spotRangeMoved : TextId::spotRange;
        rangeText = bq2::text::format (rangeId, { { "start", bq2::widgets::formatTimecode (item->start) },
                                                  { "end", bq2::widgets::formatTimecode (item->end) },
                                                  { "length", bq2::widgets::formatSeconds ((item->end - item->start) * 1000.0) } });

        // Only an active spot can be changed with the slider. The other states show a fixed text
        // in place of the number, and states 2 and up also explain themselves in a note.
        editable = item->state == 0;
        switch (item->state)
        {
            case 0: valueText = signedDb (item->gainDb); break;
            case 1: valueText = bq2::text::get (TextId::valueUntouched); break;
            case 2:
                valueText = bq2::text::get (TextId::valueLeftAlone);
                note = bq2::text::get (TextId::notePauseTooShort);
                break;
            default:
                valueText = bq2::text::get (TextId::valueLeftAlone);
                note = bq2::text::get (TextId::noteSibilantNotReached);
                break;
        }
        suggestionText = bq2::text::format (TextId::suggested, { { "value", signedDb (item->suggestedGainDb) } });
        // A spot that is not active has its disabled slider resting at the suggested gain rather
        // than at its own.
        const double shown = editable ? item->gainDb : item->suggestedGainDb;
        // The comparison is made after snapping, so a gain between two steps does not move the
        // slider again on each refresh. During a drag the slider keeps the hand's value, as the
        // refresh may come from that very drag.
        if (std::abs (slider.getRange().snap (shown) - slider.getValue()) > 1.0e-9 && ! slider.isDragging())
            slider.setValueImmediately (shown);
        slider.setEnabled (editable);
        useSuggestedButton.setEnabled (item->hasSuggestion);
        leaveButton.setSelected (item->state == 1);
        // The suggestion is offered only when it differs by at least 0.25 dB, half a slider step.
        // A gain of -12.0 against -12.2 hides it, and against -12.5 shows it.
        suggestionShown = editable && item->hasSuggestion && std::abs (item->gainDb - item->suggestedGainDb) >= 0.25f;
    }
    else
    {
        editable = false;
        suggestionShown = false;
    }

    slider.setVisible (item.has_value());
    leaveButton.setVisible (item.has_value());
    removeButton.setVisible (item.has_value());
    useSuggestedButton.setVisible (suggestionShown);
    playAroundButton.setVisible (item.has_value() && playAroundAvailable);
    // The first spot has index 1, so a step back needs at least 2. With no item both numbers are 0
    // and both buttons are off.
    previousButton.setEnabled (index >= 2);
    nextButton.setEnabled (item.has_value() && index < count);
    // The visible buttons and the height of the note may have changed, and both decide where
    // things go.
    resized();
    repaint();
}

// Asks only whether there is a suggestion, not whether the line is shown, so a call from outside
// the button also works on a spot left alone.
void SpotPane::useSuggested()
{
    if (spotIntents != nullptr && item && item->hasSuggestion)
        spotIntents->useSuggestedValue (viewState.getClipId(), { spot });
}

void SpotPane::toggleLeftAlone()
{
    // The flag is the wanted new state: state 1 passes false and makes the spot active again, any
    // other state passes true.
    if (spotIntents != nullptr && item)
        spotIntents->setLeftAlone (viewState.getClipId(), { spot }, item->state != 1);
}

void SpotPane::removeSpot()
{
    // Without spot edits nothing is removed, so the selection stays on the shown spot.
    if (spotIntents == nullptr || ! item)
        return;
    // Moving the selection shows the neighbour in this pane: the shown spot is taken first.
    const auto clip = viewState.getClipId();
    // Copied, because a selection change can lead back into setSpot, which overwrites the member.
    const auto removed = spot;
    const auto* l = viewModel != nullptr ? viewModel->findLane (lane) : nullptr;
    // The list of references still contains the removed spot, since the edit itself follows below.
    // With no lane to pick a neighbour from, the spot selection is cleared.
    if (l != nullptr)
        viewState.selectAfterRemoval ({ removed }, l->refs());
    else
        viewState.clearSpots();
    spotIntents->removeSpots (clip, { removed });
}

void SpotPane::stepSpot (int direction)
{
    if (viewModel == nullptr)
        return;
    // A navigator for this lane has the last word: at its ends the step does nothing and does not
    // fall back to the lane's own list. It also selects the clip along with the spot, which a step
    // within the lane does not pass on.
    if (spotNavigator && spotNavigator->lane == lane)
    {
        if (const auto next = spotNavigator->stepIndex (viewState, direction))
            spotNavigator->select (*next, viewState);
        return;
    }
    if (const auto* l = viewModel->findLane (lane))
        viewState.stepSpot (direction, l->refs());
}

// Drops only the spot selection, whereas close clears the selection as a whole.
void SpotPane::back()
{
    viewState.clearSpots();
}

void SpotPane::close()
{
    if (viewModel != nullptr)
        viewState.clearSelection();
}

// Must use the same font, line spacing and width as paint, or the buttons below would overlap the
// note or stand off from it. The width is at least 1 so that a pane not yet sized can still be
// measured.
int SpotPane::noteHeight() const
{
    if (note.isEmpty())
        return 0;
    juce::AttributedString s;
    const auto font = bq2::theme::font (11.0f, 400);
    s.append (note, font, P::textMuted);
    s.setLineSpacing (0.45f * font.getHeight());
    juce::TextLayout layout;
    layout.createLayout (s, (float) juce::jmax (1, getWidth() - 36));
    return (int) std::ceil (layout.getHeight());
}

void SpotPane::resized()
{
    // The left margin is 20 and the right one 16, hence the 36. paint repeats these numbers and
    // the fixed heights below, so both have to change together.
    const int x0 = 20, w = juce::jmax (getWidth() - 36, 0);
    if (w == 0)
        return;
    closeButton->setBounds (x0 + w - 24, 14, 24, 24);
    backButton.setBounds (x0, 14, juce::jmax (0, juce::jmin (backButton.getPreferredWidth(), closeButton->getX() - 6 - x0)), 24);
    slider.setBounds (x0, 104, w, 18);

    const auto font = bq2::theme::font (12.0f, 400);
    // The button follows directly on the suggestion text, so the text is measured with the
    // separator that paint draws after it. paint in turn ends the text at the button's left edge.
    const int suggestionW = juce::jmin (w, (int) std::ceil (bq2::theme::textWidth (font, suggestionText + bq2::text::get (TextId::listSeparator))));
    useSuggestedButton.setBounds (x0 + suggestionW, 128, juce::jmin (useSuggestedButton.getPreferredWidth(), w - suggestionW), 18);

    // Without a note the button row starts at 160. A note 20 high is drawn from 160 to 180 and
    // moves the row to 194, which is 14 below it.
    int y = 146 + (note.isNotEmpty() ? noteHeight() + 14 : 0) + 14;
    int x = x0;
    for (auto* b : { &playAroundButton, &leaveButton, &removeButton })
    {
        // A hidden button is skipped without advancing x, so the row closes up from the left.
        if (! b->isVisible())
            continue;
        const int bw = juce::jmin (x0 + w - x, 30);
        b->setBounds (x, y, juce::jmax (0, bw), 30);
        x += bw + 6;
    }

    // The footer takes the bottom 60 pixels, or the whole height of a lower pane. The line that
    // paint draws lies on its top edge.
    const int band = juce::jmin (getHeight(), 60);
    const int footerTop = getHeight() - band;
    const int bh = juce::jmin (band - 14, 30);
    // The two halves leave at least 8 between them: a width of 264 gives two buttons of 128, the
    // second one starting 136 to the right of the first.
    const int half = (w - 8) / 2;
    previousButton.setBounds (x0, footerTop + 14, half, bh);
    nextButton.setBounds (x0 + w - half, footerTop + 14, half, bh);
}

void SpotPane::paint (juce::Graphics& g)
{
    const int x0 = 20, w = juce::jmax (getWidth() - 36, 0);
    if (w == 0)
        return;

    float x = (float) x0;
    if (kindNoun.isNotEmpty())
    {
        g.setColour (accent);
        g.fillEllipse (x, 57.0f, 8.0f, 8.0f);
        x += 14.0f;
    }
    const auto titleFont = bq2::theme::font (13.0f, 600);
    const float room = (float) (x0 + w) - x;
    // The title gets its width first and the range text only what remains after a gap of 8, down
    // to nothing.
    const float titleW = juce::jmin (room, std::ceil (bq2::theme::textWidth (titleFont, titleText)));
    bq2::widgets::drawText (g, titleText, { x, 52.0f, titleW, 18.0f }, titleFont, P::text, juce::Justification::centredLeft);
    const float rangeX = x + titleW + 8.0f;
    bq2::widgets::drawText (g, rangeText, { rangeX, 52.0f, juce::jmax (0.0f, (float) (x0 + w) - rangeX), 18.0f },
                            bq2::theme::font (11.0f, 400), P::textMuted, juce::Justification::centredRight);

    if (item)
    {
        const auto valueFont = bq2::theme::font (12.0f, 600);
        // While the spot is editable the slider's own text is shown, so a drag is visible before
        // the model answers. Otherwise it is the text chosen in setSpot.
        const auto shownValue = editable ? slider.getValueText() : valueText;
        const float vw = juce::jmin ((float) w, std::ceil (bq2::theme::textWidth (valueFont, shownValue)));
        bq2::widgets::drawText (g, shownValue, { (float) (x0 + w) - vw, 84.0f, vw, 16.0f }, valueFont, editable ? accent : P::textMuted,
                                juce::Justification::centredRight);
        bq2::widgets::drawText (g, valueLabel, { (float) x0, 84.0f, (float) w - vw, 16.0f }, bq2::theme::font (12.0f, 400), P::textMuted,
                                juce::Justification::centredLeft);

        if (suggestionShown)
            bq2::widgets::drawText (g, suggestionText + bq2::text::get (TextId::listSeparator),
                                    { (float) x0, 128.0f, (float) (useSuggestedButton.getX() - x0), 18.0f }, bq2::theme::font (12.0f, 400),
                                    P::textMuted, juce::Justification::centredLeft);
        if (note.isNotEmpty())
        {
            juce::AttributedString s;
            const auto font = bq2::theme::font (11.0f, 400);
            s.append (note, font, P::textMuted);
            s.setLineSpacing (0.45f * font.getHeight());
            juce::TextLayout layout;
            layout.createLayout (s, (float) w);
            layout.draw (g, { (float) x0, 160.0f, (float) w, layout.getHeight() });
        }
    }

    g.setColour (P::lineFaint);
    g.fillRect (x0, getHeight() - juce::jmin (getHeight(), 60), w, 1);
}
} // namespace bq_ui::inspector
