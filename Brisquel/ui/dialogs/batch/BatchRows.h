#pragma once

#include <Brisquel/files/batch/BatchRunner.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>

namespace bq2::dialogs
{
/** The button that shows a processed file in the file manager, drawn as a folder. */
class RevealButton : public widgets::IconButton
{
public:
    RevealButton();
    void paint (juce::Graphics& g) override;
};

/** One file of the batch: state dot, name, status, progress line, remove and reveal buttons. */
class BatchRow : public juce::Component, public juce::SettableTooltipClient
{
public:
    BatchRow();

    /** `running` is the dialog's; `removable` shows the remove button. Does nothing when the
        row is shown so already; repaints only the status when nothing but the status text
        could have changed. */
    void setRow (const batch::BatchFile& row, bool running, bool removable);
    juce::Rectangle<int> statusArea() const;

    const batch::BatchFile& getFile() const noexcept { return file; }
    const juce::String& getStatus() const noexcept { return status; }
    widgets::IconButton& getRemoveButton() noexcept { return removeButton; }
    RevealButton& getRevealButton() noexcept { return revealButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static juce::String statusText (const batch::BatchFile& row, bool running);
    static juce::Colour dotColour (int state);

private:
    batch::BatchFile file;
    juce::String status;
    static constexpr int defaultStatusWidth = 118, minNameWidth = 120;
    int statusWidth = defaultStatusWidth;
    bool shown = false, shownRunning = false, shownRemovable = false;
    widgets::IconButton removeButton;
    RevealButton revealButton;
};

/** The rows of the batch list in a pool that only grows; rows 38 px high, 1 px apart. */
class RowList : public juce::Component
{
public:
    static constexpr int rowHeight = 38;
    static constexpr int rowPitch = 39;

    /** Called with a row's index when its remove or reveal button is clicked. */
    std::function<void (int)> onRemove, onReveal;

    void update (const std::vector<batch::BatchFile>& files, bool running, const std::function<bool (int)>& canRemove);
    int getShownCount() const noexcept { return shownCount; }
    int getPoolSize() const noexcept { return rows.size(); }
    BatchRow* getRow (int index) const noexcept { return rows[index]; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::OwnedArray<BatchRow> rows;
    int shownCount = 0;
};
} // namespace bq2::dialogs
