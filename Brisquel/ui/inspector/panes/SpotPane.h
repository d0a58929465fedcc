#pragma once

#include "PaneModel.h"

#include <Brisquel/ui/inspector/rows/FlatButton.h>
#include <Brisquel/ui/widgets/slider/Slider.h>

namespace bq_ui::inspector
{
/** The inspector's pane for one selected spot: its place in the lane, its range and
    length, its gain with the suggested value, and the buttons to hear around it, leave it
    untouched, remove it, step to its neighbours, go back to the fix or close it. It edits
    spots only through the spot edits and the selection only through the view state.
    [message thread] */
class SpotPane : public juce::Component
{
public:
    explicit SpotPane (ViewState& viewState);

    SpotEdits* spotIntents = nullptr;
    std::function<void()> onPlayAround;

    void setSpot (const ClipView* viewModel, LaneId lane, const SpotRef& spot);
    void setSpotNavigator (std::optional<SpotSummary> navigator) { spotNavigator = std::move (navigator); }
    void setPlayAroundAvailable (bool available);

    void stepSpot (int direction);
    void toggleLeftAlone();
    void useSuggested();
    void removeSpot();
    void back();
    void close();

    const juce::String& getTitleText() const noexcept { return titleText; }
    const juce::String& getRangeText() const noexcept { return rangeText; }
    const juce::String& getValueText() const noexcept { return valueText; }
    const juce::String& getValueLabel() const noexcept { return valueLabel; }
    const juce::String& getNote() const noexcept { return note; }
    bool isSuggestionShown() const noexcept { return suggestionShown; }
    bq2::widgets::Slider& getSlider() noexcept { return slider; }
    bq2::widgets::IconButton& getLeaveButton() noexcept { return leaveButton; }
    bq2::widgets::IconButton& getRemoveButton() noexcept { return removeButton; }
    bq2::widgets::IconButton& getPlayAroundButton() noexcept { return playAroundButton; }
    bq2::widgets::Button& getPreviousButton() noexcept { return previousButton; }
    bq2::widgets::Button& getNextButton() noexcept { return nextButton; }
    FlatButton& getUseSuggestedButton() noexcept { return useSuggestedButton; }
    FlatButton& getBackButton() noexcept { return backButton; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    int noteHeight() const;

    ViewState& viewState;
    const ClipView* viewModel = nullptr;
    LaneId lane = LaneId::pauses;
    SpotRef spot;
    std::optional<SpotSummary> spotNavigator;
    std::optional<SpotItem> item;
    juce::String titleText, kindNoun, rangeText, valueLabel, valueText, suggestionText, note;
    juce::Colour accent;
    bool editable = false, suggestionShown = false, playAroundAvailable = false;

    FlatButton backButton;
    std::unique_ptr<bq2::widgets::IconButton> closeButton;
    bq2::widgets::Slider slider;
    bq2::widgets::IconButton leaveButton, removeButton;
    bq2::widgets::Button previousButton, nextButton;
    FlatButton useSuggestedButton;
    bq2::widgets::IconButton playAroundButton;
};
} // namespace bq_ui::inspector
