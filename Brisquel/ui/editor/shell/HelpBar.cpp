/*
 * Picks one line of help for the editor and paints it in a strip that can grow upward. The choice
 * is made by free functions over a plain HelpState, so it needs no component, while HelpBar holds
 * the state, the hover timer and the geometry. Hover text comes from the timer through
 * updateHover, everything else through setHelpState, and both end in refresh, which runs
 * chooseHelp, stores the text and refits the bar. The timer rests when the pointer leaves the
 * program's windows, and pointer or key activity on the hover root restarts it.
 */
#include "HelpBar.h"

#include <Brisquel/ui/editor/view/ViewState.h>
#include <Brisquel/ui/inspector/labels/ComponentLabel.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/top_bar/HelpMenuRow.h>

#include <cmath>

namespace bq2::editor
{
namespace
{
    using text::TextId;

    // Lane indices as in HelpState::openLane and in the table of laneDescription, whose order must
    // stay in step. These two lanes have texts of their own for when they are empty.
    constexpr int paused = 2, spotsLane = 4;

    juce::Font barFont()
    {
        return theme::font (12.0f, 400, 0.02f);
    }

    juce::String withModifierNames (TextId id, bool mac)
    {
        return text::format (id, { { "alt", text::get (mac ? TextId::keyAltMac : TextId::keyAltNameWindows) },
                                   { "command", text::get (mac ? TextId::keyCommandMac : TextId::keyCommandNameWindows) } });
    }

    juce::String laneDescription (int lane)
    {
        static const TextId ids[] = { TextId::fixNoiseAndRoomDescription, TextId::fixToneDescription,  TextId::fixPausesDescription,
                                      TextId::fixLevelDescription,        TextId::fixSpotsDescription, TextId::fixMouthClicksDescription };
        return lane >= 0 && lane < 6 ? text::get (ids[lane]) : juce::String();
    }

    HelpText hint (int kind, TextId id)
    {
        return { kind, text::get (id) };
    }
} // namespace

// Fills in only what the view state knows. Gesture, hover text, quiet, laneEmpty, the analysis
// flags and the modifier style keep their defaults.
HelpState makeHelpState (const bq_ui::ViewState& viewState)
{
    HelpState s;
    s.outputShown = viewState.getShowOutput();
    s.viewChoice = viewState.getVoiceDetail();
    if (const auto lane = viewState.getSelectedLane())
        s.openLane = (int) *lane;
    s.spotKind = (int) viewState.getSpotKind();
    s.selectedSpots = (int) viewState.getSelectedSpots().size();
    return s;
}

// The first match wins, so the order of the tests is the priority: gesture, legend, selection,
// open lane, analysis status, general hint. With lane 4 open and two spots selected, the selection
// text is returned, not the lane's.
HelpText selectHint (const HelpState& s)
{
    if (! s.quiet && s.gesture == 1)
        return hint (HelpText::gesture, TextId::hintRubberBand);
    if (! s.quiet && s.gesture == 2)
        return hint (HelpText::gesture, TextId::hintEdgeDrag);
    if (! s.quiet && s.gesture == 3)
        return hint (HelpText::gesture, TextId::hintGainDrag);
    if (s.outputShown == 1 && s.viewChoice == 1)
        return hint (HelpText::legend, TextId::hintGainChange);
    // A quiet editor gets no instructions for working in it, only the open lane's description or
    // the failed analysis, otherwise an empty text. The legend is tested earlier and so still
    // appears.
    if (s.quiet)
    {
        if (s.openLane)
            return { HelpText::lane, laneDescription (*s.openLane) };
        if (s.analysisFailed)
            return hint (HelpText::status, TextId::analysisFailedHint);
        return {};
    }
    if (s.selectedSpots >= 2)
        return { HelpText::selection,
                 text::formatCount ({ TextId::hintSpotsSelected_one, TextId::hintSpotsSelected_other }, s.selectedSpots) };
    if (s.selectedSpots == 1)
        return { HelpText::selection, withModifierNames (TextId::hintSpot, s.macModifierNames) };

    // An empty optional compares unequal to any number, so these tests need no check that a lane
    // is open.
    if (s.openLane == paused)
        return hint (HelpText::lane, s.laneEmpty ? TextId::laneEmptyPauses : TextId::hintPauses);
    if (s.openLane == spotsLane)
    {
        if (! s.laneEmpty)
            return hint (HelpText::lane, TextId::hintSpots);
        static const TextId empty[] = { TextId::laneEmptyPauses, TextId::laneEmptyBreaths, TextId::laneEmptySibilants };
        // Kinds 0 to 2 index the table, so kind 1 gives the breaths text; kind 3 and anything out
        // of range fall to the pops text.
        return hint (HelpText::lane, s.spotKind >= 0 && s.spotKind < 3 ? empty[s.spotKind] : TextId::laneEmptyPops);
    }
    if (s.openLane)
    {
        const int lane = *s.openLane;
        // Without drawing on the voice the curve hint would not apply, so the plain description
        // stands in for it.
        if (! s.canDrawOnVoice)
            return { HelpText::lane, laneDescription (lane) };
        const TextId curveHint = lane == 0   ? TextId::hintNoiseRoom
                                 : lane == 1 ? TextId::hintTone
                                 : lane == 3 ? TextId::hintLevel
                                             : TextId::hintMouthClicks;
        return { HelpText::lane, withModifierNames (curveHint, s.macModifierNames) };
    }
    if (s.analysisFailed)
        return hint (HelpText::status, TextId::analysisFailedHint);
    if (s.analysing)
        return hint (HelpText::status, TextId::hintAnalysing);
    return hint (HelpText::general, TextId::hintNoFixOpen);
}

HelpText chooseHelp (const HelpState& s, bool hintsEnabled)
{
    if (hintsEnabled)
    {
        // A running gesture beats the hover text, since the pointer may cross other components
        // during a drag.
        if (s.gesture != 0 || s.hoverText.isEmpty())
            return selectHint (s);
        return { HelpText::hover, s.hoverText };
    }
    if (s.hoverText.isNotEmpty())
        return { HelpText::hover, s.hoverText };
    // With hints off, a failed analysis is the only state still reported when nothing is hovered.
    if (s.analysisFailed)
        return hint (HelpText::status, TextId::analysisFailedHint);
    return {};
}

juce::String helpTextFor (juce::Component* c, juce::Component* root)
{
    for (; c != nullptr; c = c->getParentComponent())
    {
        const auto textProperty = c->getProperties()[bq_ui::inspector::TEXT_PROPERTY].toString();
        if (textProperty.isNotEmpty())
        {
            const auto title = c->getProperties()[bq_ui::inspector::TITLE_PROPERTY].toString();
            return title.isEmpty() ? textProperty : text::format (TextId::helpBarTitled, { { "title", title }, { "text", textProperty } });
        }
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        {
            const auto tip = client->getTooltip();
            // A tooltip that merely repeats the title is passed over when the component also has a
            // help text, which is then returned below.
            if (tip.isNotEmpty() && ! (tip == c->getTitle() && c->getHelpText().isNotEmpty()))
                return tip;
        }
        if (c->getHelpText().isNotEmpty())
            return c->getHelpText();
        // The test comes last so that the root's own texts still count. With a null root the walk
        // runs up to the top-level component.
        if (c == root)
            break;
    }
    return {};
}

//==============================================================================
HelpBar::HelpBar() : hideButton (icons::Id::close, text::get (TextId::helpBarHide))
{
    setTitle (text::get (TextId::helpBar));
    setFocusContainerType (FocusContainerType::focusContainer);
    hideButton.setTooltip (text::get (TextId::helpBarHideTooltip));
    hideButton.setDescription (text::get (TextId::helpBarHideTooltip));
    hideButton.onClick = [this]
    {
        if (onHide)
            onHide();
    };
    // Entering and leaving the button must also reach this bar's mouseEnter and mouseExit, which
    // update the button's visibility.
    hideButton.addMouseListener (this, false);
    hideButton.setSize (24, 24);
    addAndMakeVisible (hideButton);
    refresh();
    updateHideButton();
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

HelpBar::~HelpBar()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Detaches keyWake, a member of this bar, from a root that may outlive it.
    setWakeRoot (nullptr);
    hideButton.removeMouseListener (this);
}

void HelpBar::setHoverRoot (juce::Component* root)
{
    hoverRoot = root;
    setWakeRoot (root);
    if (root != nullptr && juce::Desktop::getInstance().getMainMouseSource().canHover())
        startTimer (100);
    else
        stopTimer();
}

void HelpBar::setWakeRoot (juce::Component* root)
{
    // The weak reference is null once the old root has been deleted, so there is then nothing to
    // detach from.
    if (auto* old = wakeRoot.get())
        old->removeKeyListener (&keyWake);
    wakeRoot = root;
    pointerWake.listenTo (root);
    if (root != nullptr)
        root->addKeyListener (&keyWake);
}

void HelpBar::watchHover()
{
    // Starting a running timer would reset its countdown, and steady pointer movement could then
    // keep postponing the lookup.
    if (! isTimerRunning() && hoverRoot != nullptr && juce::Desktop::getInstance().getMainMouseSource().canHover())
        startTimer (100);
}

void HelpBar::setHelpState (const HelpState& newState)
{
    // The hover text belongs to updateHover; the caller's value is dropped, or each new state
    // would blank the text until the next timer step.
    const auto hover = state.hoverText;
    state = newState;
    state.hoverText = hover;
    refresh();
}

void HelpBar::setHintsEnabled (bool enabled)
{
    hintsEnabled = enabled;
    refresh();
}

void HelpBar::setHideButtonForced (bool forced)
{
    hideButtonForced = forced;
    updateHideButton();
}

void HelpBar::setTargetBounds (juce::Rectangle<int> bounds)
{
    // Must be cleared before setBounds, because moved and resized adopt the new bounds as the
    // target only while the bar is not expanded.
    expanded = false;
    targetBounds = bounds;
    setBounds (bounds);
    fitText();
}

void HelpBar::timerCallback()
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = source.canHover() ? source.getComponentUnderMouse() : nullptr;
    updateHover (under);
    updateHideButton();
    // Away from every window of the program nothing can be hovered until the pointer comes
    // back; an open menu (modal) may still get it directly.
    if (under == nullptr && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
        stopTimer();
}

void HelpBar::updateHover (juce::Component* c)
{
    juce::String newText;
    // Tested before the bar's own children, since the button is one of them. Over the rest of the
    // bar the last text stays, so the user can move there to read it.
    if (c == &hideButton)
        newText = text::get (TextId::helpBarHideTooltip);
    else if (c != nullptr && (c == this || isParentOf (c)))
        return;
    else if (auto* root = hoverRoot.get(); root != nullptr && c != nullptr)
    {
        // A menu row can lie outside the root's component tree, so it carries its owner's
        // top-level component as an integer. Rows owned by a different top-level component give an
        // empty text.
        const auto& owner = c->getProperties()[top_bar::HelpMenuRow::ownerProperty];
        if (! owner.isVoid())
            newText = (juce::int64) owner == (juce::int64) (juce::pointer_sized_int) root->getTopLevelComponent() ? c->getHelpText()
                                                                                                                  : juce::String();
        else if (c == root || root->isParentOf (c))
            newText = helpTextFor (c, root);
    }

    if (newText != state.hoverText)
    {
        state.hoverText = newText;
        refresh();
    }
}

void HelpBar::refresh()
{
    const auto chosen = chooseHelp (state, hintsEnabled);
    const auto newText = chosen.text.replace ("\r\n", "  ").trim();
    // An unchanged result ends here, which spares the layout and repaint on repeated calls.
    if (newText == text && chosen.kind == kind)
        return;
    text = newText;
    kind = chosen.kind;
    setDescription (text);
    fitText();
    repaint();
}

int HelpBar::textAreaWidth() const
{
    // The text starts at 14 and the button 30 from the right edge, so 52 leaves a gap of 8: a bar
    // 600 wide has 548 for text, ending at 562, with the button at 570.
    return juce::jmax (0, targetBounds.getWidth() - 52);
}

void HelpBar::fitText()
{
    if (targetBounds.isEmpty())
        return;
    const int area = textAreaWidth();
    const auto font = barFont();
    const bool overflows = area > 0 && theme::textWidth (font, text) > (float) area;

    auto bounds = targetBounds;
    if (overflows)
    {
        juce::AttributedString s (text);
        s.setFont (font);
        s.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (s, (float) area);
        // Only the height beyond one line is added, and withTop keeps the bottom edge in place. A
        // layout 36 high with a line height of 12 raises the top by 24.
        const int extra = juce::jmax (0, (int) std::ceil (layout.getHeight()) - (int) std::ceil (font.getHeight()));
        bounds = bounds.withTop (bounds.getY() - extra);
        // The grown bar overlaps its siblings above; false leaves the keyboard focus where it is.
        toFront (false);
    }
    // Set before setBounds, whose moved and resized callbacks would otherwise store the grown
    // bounds as the target, and the bar could not shrink back.
    expanded = overflows;
    if (bounds != getBounds())
    {
        setBounds (bounds);
        repaint();
    }
}

juce::String HelpBar::getTooltip()
{
    // Gives the tooltip only when the text is too wide for one line at the current width.
    return theme::textWidth (barFont(), text) > (float) juce::jmax (0, getWidth() - 52) ? text : juce::String();
}

void HelpBar::updateHideButton()
{
    const bool over = isMouseOverOrDragging (true) || hideButton.isMouseOver (true);
    // Fading by alpha instead of hiding keeps the button reachable by pointer and by keyboard
    // focus, either of which brings it back.
    hideButton.setAlpha (hideButtonForced || over || hideButton.hasKeyboardFocus (true) ? 1.0f : 0.0f);
}

void HelpBar::mouseEnter (const juce::MouseEvent&)
{
    updateHideButton();
    fitText();
}

void HelpBar::mouseExit (const juce::MouseEvent&)
{
    updateHideButton();
    fitText();
}

void HelpBar::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff1d1d1b));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (juce::Colour (0xffc6c3ba));
    const auto font = barFont();
    g.setFont (font);
    const int area = juce::jmax (0, getWidth() - 52);
    if (! expanded)
    {
        g.drawText (text, juce::Rectangle<int> (14, 0, area, getHeight()), juce::Justification::centredLeft, true);
        return;
    }
    g.setColour (juce::Colour (0xff383733));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);
    juce::AttributedString s (text);
    s.setFont (font);
    s.setColour (juce::Colour (0xffc6c3ba));
    s.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    // Uses the same font, wrapping and width as fitText, so the lines break as they did when the
    // height was measured.
    layout.createLayout (s, (float) area);
    layout.draw (g, { 14.0f, ((float) getHeight() - layout.getHeight()) / 2.0f, (float) area, layout.getHeight() });
}

void HelpBar::moved()
{
    if (! expanded)
        targetBounds = getBounds();
}

void HelpBar::resized()
{
    if (! expanded)
        targetBounds = getBounds();
    // Keeps the button in the bottom strip of the original height while the bar is grown. With a
    // target height of 32 and a current height of 56, its top is 56 - 32 + 4 = 28.
    const int band = juce::jmin (targetBounds.getHeight(), getHeight());
    hideButton.setBounds (getWidth() - 30, getHeight() - band + (band - 24) / 2, 24, 24);
}
} // namespace bq2::editor
