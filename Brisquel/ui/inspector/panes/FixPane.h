#pragma once

#include "PaneModel.h"

#include <Brisquel/ui/inspector/rows/ControlRows.h>
#include <Brisquel/ui/theme/text/TextId.h>
#include <Brisquel/ui/widgets/scroll/ScrollArea.h>

namespace bq_ui::inspector
{
/** The count of selected spots with Deselect and Remove. */
class SelectionBox : public juce::Component
{
public:
    SelectionBox();

    std::function<void()> onDeselect, onRemove;

    void setCount (int count);
    void resized() override;
    void paint (juce::Graphics& g) override;

    FlatButton& getDeselectButton() noexcept { return deselect; }
    bq2::widgets::Button& getRemoveButton() noexcept { return remove; }

private:
    juce::String text;
    FlatButton deselect;
    bq2::widgets::Button remove;
};

/** The inspector's pane for one open lane: name with switch and close button, the pinned
    description, the fix's control rows in a scrolling list, and a footer with what was
    found, the selection box and Step through, Hear and Clear. Every refresh reads the
    parameters, the clip and the view state again. [message thread] */
class FixPane : public juce::Component
{
public:
    FixPane (ViewState& viewState, Intents& intents);
    ~FixPane() override;

    std::function<void (bool)> onPinnedChanged;

    void setFix (const ClipView* viewModel, LaneId lane, bool descriptionPinned);
    void setSpotSummary (std::optional<SpotSummary> summary);
    void setSpotIntents (SpotEdits* edits) { spotEdits = edits; }
    void selectKindAt (int index);
    void toggleHear();
    bool isHearing() const;

    /** The Hear button, holding to listen only while it is pressed. */
    class HearButton : public bq2::widgets::Button
    {
    public:
        explicit HearButton (FixPane& pane);
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        /** The clock of press and release, in milliseconds. */
        std::function<double()> now = [] { return juce::Time::getMillisecondCounterHiRes(); };

    private:
        FixPane& pane;
        double pressTime = 0.0;
        juce::String remembered;
    };

    HearButton* getHearButton() const noexcept { return hearButton.get(); }
    bq2::widgets::Switch& getFixSwitch() noexcept { return fixSwitch; }
    KindSwitchRow* getKindSwitchRow() const noexcept { return kindSwitchRow.get(); }
    bq2::widgets::Tabs* getKindTabs() const noexcept { return kindTabs.get(); }
    FlatButton& getTitleButton() noexcept { return title; }
    bq2::widgets::IconButton* getCloseButton() const noexcept { return closeButton.get(); }
    bq2::widgets::Button* getStepThroughButton() const noexcept { return stepThroughButton.get(); }
    bq2::widgets::Button& getClearButton() noexcept { return clearButton; }
    SelectionBox& getSelectionBox() noexcept { return selectionBox; }
    const std::vector<std::unique_ptr<ControlRow>>& getRows() const noexcept { return rows; }
    ControlRow* findRow (const juce::String& controlId) const;
    const juce::String& getFoundText() const noexcept { return foundText; }
    const juce::String& getChangedText() const noexcept { return changedText; }
    int getFooterHeight() const noexcept { return footerHeight; }
    FixKind getCurrentKind() const noexcept { return currentKind; }
    std::optional<LaneId> getOpenLane() const noexcept { return openLane; }
    const std::vector<FixKind>& getKinds() const noexcept { return kinds; }
    juce::Viewport& getScrollArea() noexcept { return scrollArea; }

    void stepThrough();
    void removeSelected();

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    class ControlList : public juce::Component
    {
    public:
        std::vector<juce::Component*> items;
        void layoutItems();
    };

    void rebuildControls();
    void refresh (bool animate);
    void updateHeader();
    void updateFooter();
    void setHearKey (const juce::String& key);
    void updateHearLook();
    void layoutList();
    void layoutDescription (int width);
    juce::String laneName() const;
    bool kindEnabled (FixKind kind) const;
    int spotCountOfKind (FixKind kind) const;
    const LaneView* openLaneView() const;

    ViewState& viewState;
    Intents& intents;
    SpotEdits* spotEdits = nullptr;
    const ClipView* viewModel = nullptr;
    std::optional<LaneId> openLane;
    FixKind currentKind = FixKind::noiseRoom;
    std::vector<FixKind> kinds;
    bool descriptionPinned = false;
    bool showSharpOnly = true;
    std::optional<SpotSummary> spotSummary;
    juce::Colour accent;
    juce::String description, foundText, changedText;
    bq2::text::TextId foundTemplate = bq2::text::TextId::foundCount;
    juce::String hearKey;

    FlatButton title;
    bq2::widgets::Switch fixSwitch;
    std::unique_ptr<bq2::widgets::IconButton> closeButton;
    bq2::widgets::ScrollArea scrollArea { {} }; // titled in the constructor
    ControlList list;
    std::unique_ptr<bq2::widgets::Tabs> kindTabs;
    std::unique_ptr<KindSwitchRow> kindSwitchRow;
    std::vector<std::unique_ptr<ControlRow>> rows;
    std::unique_ptr<bq2::widgets::Button> stepThroughButton;
    std::unique_ptr<HearButton> hearButton;
    bq2::widgets::Button clearButton;
    SelectionBox selectionBox;

    juce::TextLayout descriptionLayout;
    juce::String laidOutDescription;
    int laidOutWidth = -1;
    int descriptionHeight = 0;
    int footerHeight = 60;
};

/** The close button of the panes: icon and the text "Close". */
std::unique_ptr<bq2::widgets::IconButton> makeCloseButton();
/** Its tooltip names what closes, with the Escape key. */
void setCloseTarget (bq2::widgets::IconButton& button, const juce::String& name);
} // namespace bq_ui::inspector
