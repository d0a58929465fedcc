#pragma once

#include "FixPane.h"
#include "SpotPane.h"

#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

namespace bq_ui::inspector
{
/** The right-hand column of the editor: the fix pane of the open lane or the spot pane of
    the one selected spot, following the view state, with a short slide between them. It
    stops hearing a lane alone when the user leaves that lane. [message thread] */
class InspectorPanel : public juce::Component, private ViewState::Listener
{
public:
    InspectorPanel (ViewState& viewState, Intents& intents);
    ~InspectorPanel() override;

    void setBaseViewModel (const ClipView& viewModel);
    void setViewModel (std::shared_ptr<const ClipView> clipViewModel);
    void setSpotNavigators (std::vector<SpotSummary> navigators);
    void setOptionFlag (bool descriptionPinned);
    void setSuspended (bool shouldBeSuspended);

    /** The inspector's stage of the editor's key path: lanes, stepping through the open lane's
        spots (across every recording shown), Escape and the pane commands. False when the
        key is not the panel's. */
    bool handleKey (const bq2::shortcuts::Key& key, bq2::shortcuts::KeyContext context);
    bool runPaneAction (bq2::shortcuts::Action action);
    juce::Component* currentPane() const;

    FixPane& getFixPane() noexcept { return fixPane; }
    SpotPane& getSpotPane() noexcept { return spotPane; }
    /** 0 none, 1 deeper, 2 back, 3 another lane at the same depth. */
    int getTransition() const noexcept { return transition; }
    bool isDescriptionPinned() const noexcept { return descriptionPinned; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    struct Snapshot
    {
        int selectionState = 0;
        std::optional<LaneId> lane;
        SpotKind spotKind = SpotKind::Breath;
        std::vector<SpotRef> spots;
        std::optional<HearTarget> hover;
        std::optional<FixKind> spotsHear;
        bool operator== (const Snapshot&) const = default;
    };

    void viewStateChanged (const ViewState&) override { refresh (true); }
    void refresh (bool animate);
    Snapshot takeSnapshot() const;
    void stopHearingLeftLane (const Snapshot& before, const Snapshot& after);
    void showCurrentPane();
    void layoutPanes();
    std::optional<SpotSummary> navigatorOf (std::optional<LaneId> lane) const;

    ViewState& viewState;
    Intents& intents;
    FixPane fixPane;
    SpotPane spotPane;
    ClipView baseViewModel;
    std::shared_ptr<const ClipView> clipViewModel;
    std::vector<SpotSummary> spotNavigators;
    bool hasViewModel = false;
    bool descriptionPinned = false;
    bool suspended = false;
    Snapshot snapshot;
    bool refreshing = false;
    int transition = 0;
    bq2::motion::Animator* motion = nullptr;
    std::unique_ptr<bq2::motion::AnimatedValue> animator;
};
} // namespace bq_ui::inspector
