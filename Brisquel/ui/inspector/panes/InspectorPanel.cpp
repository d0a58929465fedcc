/*
 * Keeps one of two panes, for a lane's fix or for a single spot, in step with the shared view
 * state. View state changes and new data both end in refresh, which compares a snapshot of the
 * state with the previous one, stops hearing a lane that was left, fills and shows the pane, then
 * picks a slide. The animator drives that slide by calling layoutPanes. The refreshing flag keeps
 * changes made during this work from starting it again. Nothing is shown until setBaseViewModel
 * has delivered a first model.
 */
#include "InspectorPanel.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

#include <algorithm>
#include <cmath>

namespace bq_ui::inspector
{
namespace
{
using P = bq2::theme::Palette;
using bq2::shortcuts::Action;

// State 0 also maps to 1, so refresh rules it out before comparing depths.
int depthOf (int selectionState)
{
    return selectionState == 2 ? 2 : 1;
}
} // namespace

InspectorPanel::InspectorPanel (ViewState& state, Intents& i) : viewState (state), intents (i), fixPane (state, i), spotPane (state)
{
    setTitle (bq2::text::get (bq2::text::TextId::inspector));
    setFocusContainerType (FocusContainerType::focusContainer);
    addChildComponent (fixPane);
    addChildComponent (spotPane);
    fixPane.onPinnedChanged = [this] (bool pinned) { descriptionPinned = pinned; };
    viewState.addListener (this);
}

InspectorPanel::~InspectorPanel()
{
    viewState.removeListener (this);
    // The animator's callback lays out the panes, so it is dropped while they still exist.
    animator.reset();
}

InspectorPanel::Snapshot InspectorPanel::takeSnapshot() const
{
    // The order must match the fields of Snapshot, since this is aggregate initialisation.
    return { viewState.getSelectionState(), viewState.getSelectedLane(),  viewState.getSpotKind(),
             viewState.getSelectedSpots(),  viewState.getHearOnly(),      viewState.getSpotsHearKind() };
}

std::optional<SpotSummary> InspectorPanel::navigatorOf (std::optional<LaneId> lane) const
{
    if (! lane)
        return std::nullopt;
    for (const auto& n : spotNavigators)
        if (n.lane == *lane)
            return n;
    return std::nullopt;
}

// Null means both panes are hidden. State 2 with no selected spots falls back to the fix pane, so
// a caller that gets the spot pane may rely on at least one selected spot.
juce::Component* InspectorPanel::currentPane() const
{
    if (suspended || ! hasViewModel || ! viewState.getSelectedLane() || viewState.getSelectionState() == 0)
        return nullptr;
    if (viewState.getSelectionState() == 2 && ! viewState.getSelectedSpots().empty())
        return const_cast<SpotPane*> (&spotPane);
    return const_cast<FixPane*> (&fixPane);
}

// Clears both the listen target behind the intents and the view state's own record of it. Callers
// hold the refreshing guard, so a notification caused by this cannot re-enter refresh.
void InspectorPanel::stopHearingLeftLane (const Snapshot& before, const Snapshot& after)
{
    if (before.lane == after.lane)
        return;
    if (leavesHeardLane (before.lane, after.lane, intents.getValue (bq_params::listenModeActiveSection).toString()))
    {
        intents.setListenTarget ({});
        viewState.setHearOnly (std::nullopt);
    }
}

void InspectorPanel::showCurrentPane()
{
    auto* pane = currentPane();
    const auto lane = viewState.getSelectedLane();
    if (pane == &fixPane)
    {
        fixPane.setSpotSummary (navigatorOf (lane));
        fixPane.setFix (&baseViewModel, *lane, descriptionPinned);
    }
    else if (pane == &spotPane)
    {
        spotPane.setSpotNavigator (navigatorOf (lane));
        // The spot pane prefers the clip's model and falls back to the base one, while the fix
        // pane is given the base model in every case.
        spotPane.setSpot (clipViewModel != nullptr ? clipViewModel.get() : &baseViewModel, *lane, viewState.getSelectedSpots().front());
    }
    fixPane.setVisible (pane == &fixPane);
    spotPane.setVisible (pane == &spotPane);
}

void InspectorPanel::refresh (bool animate)
{
    if (! hasViewModel || refreshing)
        return;
    const auto before = snapshot;
    snapshot = takeSnapshot();
    // Only view state notifications may stop here. New data arrives with animate false and must
    // refill the pane even if the selection is the same.
    if (animate && before == snapshot)
        return;

    {
        const juce::ScopedValueSetter<bool> guard (refreshing, true);
        stopHearingLeftLane (before, snapshot);
        // Stopping the hearing may have changed the view state, so the snapshot is taken again.
        // Otherwise the next notification would look like a change.
        snapshot = takeSnapshot();
        showCurrentPane();
    }

    if (animate && before.selectionState != 0 && snapshot.selectionState != 0)
    {
        const int oldDepth = depthOf (before.selectionState), newDepth = depthOf (snapshot.selectionState);
        // Depth wins over lane: state 1 to 2 gives 1, state 2 to 1 gives 2 even if the lane
        // changed too, and another lane at equal depth gives 3.
        const int next = oldDepth < newDepth ? 1 : oldDepth > newDepth ? 2 : before.lane != snapshot.lane ? 3 : 0;
        if (next != 0)
        {
            transition = next;
            if (animator != nullptr)
            {
                // Starts from 0 even when an earlier slide is still running.
                animator->jumpTo (0.0f);
                if (next == 3)
                    animator->animateTo (1.0f, 0.2, bq2::motion::Easing::gentle());
                else
                    animator->animateTo (1.0f, 0.24, bq2::motion::Easing::standard());
            }
        }
    }
    layoutPanes();
}

void InspectorPanel::setBaseViewModel (const ClipView& vm)
{
    // Must be compared before the assignment below overwrites the old model. The selection is
    // validated only for the first model or when the fixes or the single lane flag differ.
    const bool sameShape = hasViewModel && vm.availableFixes == baseViewModel.availableFixes && vm.singleLane == baseViewModel.singleLane;
    baseViewModel = vm;
    if (! sameShape)
    {
        const juce::ScopedValueSetter<bool> guard (refreshing, true);
        viewState.validate (baseViewModel.availableFixes);
    }
    hasViewModel = true;
    refresh (false);
}

void InspectorPanel::setViewModel (std::shared_ptr<const ClipView> vm)
{
    if (vm == clipViewModel)
        return;
    clipViewModel = std::move (vm);
    // Only the spot pane reads this model, so other selection states need no refresh.
    if (hasViewModel && viewState.getSelectionState() == 2)
        refresh (false);
}

void InspectorPanel::setSpotNavigators (std::vector<SpotSummary> navigators)
{
    if (navigators == spotNavigators)
        return;
    spotNavigators = std::move (navigators);
    refresh (false);
}

void InspectorPanel::setOptionFlag (bool pinned)
{
    // The fix pane's callback writes the same field directly, so being handed that value back ends
    // here.
    if (pinned == descriptionPinned)
        return;
    descriptionPinned = pinned;
    refresh (false);
}

// While suspended, view state changes still reach refresh, so the snapshot stays current and a
// left lane still stops being heard, although both panes are hidden.
void InspectorPanel::setSuspended (bool shouldBeSuspended)
{
    if (shouldBeSuspended == suspended)
        return;
    suspended = shouldBeSuspended;
    setInterceptsMouseClicks (! suspended, ! suspended);
    fixPane.setEnabled (! suspended);
    spotPane.setEnabled (! suspended);
    if (hasViewModel && ! refreshing)
    {
        const juce::ScopedValueSetter<bool> guard (refreshing, true);
        const auto before = snapshot;
        snapshot = takeSnapshot();
        stopHearingLeftLane (before, snapshot);
        showCurrentPane();
    }
    layoutPanes();
}

bool InspectorPanel::runPaneAction (Action action)
{
    const auto lane = viewState.getSelectedLane();
    if (! lane || ! hasViewModel)
        return false;
    // The commands act through the fix pane's controls, so it is filled for the open lane even
    // while the spot pane is showing.
    if (currentPane() != &fixPane)
        fixPane.setFix (&baseViewModel, *lane, descriptionPinned);

    if (action == Action::hearOnlyFix)
    {
        if (auto* hear = fixPane.getHearButton(); hear != nullptr && hear->isVisible())
        {
            fixPane.toggleHear();
            return true;
        }
        return false;
    }
    if (action == Action::switchFix)
    {
        auto& toggle = fixPane.getKindSwitchRow() != nullptr ? fixPane.getKindSwitchRow()->getSwitch() : fixPane.getFixSwitch();
        if (! toggle.isVisible())
            return false;
        toggle.toggle();
        return true;
    }
    if (action == Action::nextKind)
    {
        auto* tabs = fixPane.getKindTabs();
        const int n = (int) fixPane.getKinds().size();
        if (tabs == nullptr || ! tabs->isVisible() || n < 2)
            return false;
        const auto& kinds = fixPane.getKinds();
        const int index = (int) std::distance (kinds.begin(), std::find (kinds.begin(), kinds.end(), fixPane.getCurrentKind()));
        // Wraps round: with three kinds, index 2 goes to 3 % 3 = 0. A current kind missing from
        // the list yields index 3, hence 4 % 3 = 1.
        fixPane.selectKindAt ((index + 1) % n);
        return true;
    }
    return false;
}

bool InspectorPanel::handleKey (const bq2::shortcuts::Key& key, bq2::shortcuts::KeyContext context)
{
    if (! hasViewModel || suspended)
        return false;
    const auto lane = viewState.getSelectedLane();
    const auto navigator = navigatorOf (lane);
    // The caller's spots are replaced by those of the open lane, from its navigator if there is
    // one, else from the base model, else none.
    context.spots = {};
    if (navigator)
        context.spots = navigator->spots;
    else if (const auto* l = lane ? baseViewModel.findLane (*lane) : nullptr)
        context.spots = l->refs();

    const auto command = bq2::shortcuts::findCommand (key, viewState, context);
    const auto a = command.action;
    if (a == Action::previousLane || a == Action::nextLane || a == Action::selectLaneByNumber)
        return command.execute (viewState, context);
    if (a == Action::previousSpot || a == Action::nextSpot)
    {
        if (! navigator)
            return false;
        if (const auto next = navigator->stepIndex (viewState, a == Action::previousSpot ? -1 : 1))
            navigator->select (*next, viewState);
        else if (viewState.getSelectedSpots().empty() && ! navigator->spots.empty())
            navigator->select (0, viewState); // as with one recording: the first spot to start from
        // The key counts as handled even when there was no further spot to step to.
        return true;
    }
    if (a == Action::escape)
    {
        const int result = viewState.escape (false);
        return result == 1 || result == 2;
    }
    if (a == Action::hearOnlyFix || a == Action::switchFix || a == Action::nextKind)
        return runPaneAction (a);
    return false;
}

void InspectorPanel::parentHierarchyChanged()
{
    auto* found = findAnimator (*this);
    if (found != motion)
    {
        // An animated value is bound to the animator it was made with, so it is rebuilt when the
        // hierarchy offers another. It starts at 1, the settled position.
        animator.reset();
        motion = found;
        if (motion != nullptr)
            animator = std::make_unique<bq2::motion::AnimatedValue> (*motion, 1.0f, [this] (float) { layoutPanes(); });
    }
    layoutPanes();
}

void InspectorPanel::layoutPanes()
{
    auto* pane = currentPane();
    if (pane == nullptr)
        return;
    // Without an animator the pane sits settled and opaque. Otherwise, at 0.25 the remaining share
    // is 0.75: 21 pixels right for transition 1, 21 left for 2, 3 down for 3, with alpha 0.25.
    const float p = animator != nullptr ? animator->getValue() : 1.0f;
    const float c = 1.0f - p;
    juce::Point<int> offset;
    if (transition == 1)
        offset.x = (int) std::lround (c * 28.0f);
    else if (transition == 2)
        offset.x = -(int) std::lround (c * 28.0f);
    else if (transition == 3)
        offset.y = (int) std::lround (c * 4.0f);
    pane->setBounds (getLocalBounds() + offset);
    pane->setAlpha (p);
}

void InspectorPanel::resized()
{
    layoutPanes();
}

void InspectorPanel::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    g.setColour (P::panel);
    g.fillRoundedRectangle (r, 8.0f);
    bq2::widgets::drawSnappedOutline (g, *this, r, 8.0f, P::line, 1.0f);
}
} // namespace bq_ui::inspector
