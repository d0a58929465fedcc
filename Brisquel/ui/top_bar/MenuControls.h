#pragma once

#include "Control.h"
#include "TopBarModes.h"

#include <Brisquel/ui/widgets/buttons/Buttons.h>

#include <memory>
#include <optional>
#include <vector>

namespace bq2::theme
{
class LookAndFeel;
}

namespace bq2::top_bar
{
/** One row of a drop-down menu, built afresh each time the menu opens. */
struct MenuItem
{
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    juce::String help; ///< shown in the help bar while the row is highlighted
};

/** A press on the button that also dismissed the menu must not reopen it: true while less than
    300 ms of the millisecond counter have passed since the dismissal, across the counter's
    wrap-around. */
bool isWithinDismissalWindow (juce::uint32 now, juce::uint32 dismissedAt);

/** A button that opens a drop-down menu and turns the chosen row into a call of the subclass. */
class MenuControl : public Control
{
public:
    static constexpr juce::uint32 dismissalWindowMs = 300;

    MenuControl();
    ~MenuControl() override;

    void setButton (std::unique_ptr<widgets::Button> newButton);
    widgets::Button& getButton() noexcept { return *button; }

    /** Opens the menu unless disabled, hidden or just dismissed. */
    void showMenu();
    /** The row chosen without the menu: the same checks as a menu result. */
    void chooseItem (int index);
    /** A menu result: below 1 a dismissal, otherwise the row's id (index + 1). */
    void handleMenuResult (int result);

    std::vector<MenuItem> getMenuItems() const;
    juce::PopupMenu buildMenu() const;

    int getPreferredWidth (bool compactWidth) const override;
    void compactChanged() override;
    void resized() override;

protected:
    virtual void getItems (std::vector<MenuItem>& items) const = 0;
    virtual void itemChosen (int index) = 0;
    virtual void buttonClicked() { showMenu(); }
    virtual void updateButton (widgets::Button& target, bool compactButton) const = 0;
    virtual int getMaxWidth() const { return 220; }

    /** Kind 4, the chevron, then the subclass's content. */
    void refreshButton();
    void prepareButton (widgets::Button& target, bool compactButton) const;

private:
    std::shared_ptr<theme::LookAndFeel> lookAndFeel;
    std::unique_ptr<widgets::Button> button;
    std::optional<juce::uint32> lastDismissal;

};

/** Clip-based or track-based editing, in a host with ARA. */
class EditingSelect : public MenuControl
{
public:
    std::function<void (EditingMode)> onEditingModeChosen;

    EditingSelect();

    /** From the binding: shows the mode without calling onEditingModeChosen. */
    void setEditingMode (EditingMode mode);
    EditingMode getEditingMode() const noexcept { return editingMode; }

protected:
    void getItems (std::vector<MenuItem>& items) const override;
    void itemChosen (int index) override;
    void updateButton (widgets::Button& target, bool compactButton) const override;

private:
    EditingMode editingMode = TrackBased;
};

/** Record, stop recording and copy to folder, in transfer mode. */
class TransferSelect : public MenuControl
{
public:
    std::function<void (bq_ui::TransferAction)> onTransferAction;
    std::function<void (bool recording)> onRecordingChanged;

    TransferSelect();

    void setRecording (bool shouldShowRecording);
    bool isRecording() const noexcept { return recording; }

protected:
    void getItems (std::vector<MenuItem>& items) const override;
    void itemChosen (int index) override;
    void updateButton (widgets::Button& target, bool compactButton) const override;

private:
    bool recording = false;
};

/** Export of the processed voice, the edit curve as MIDI or the isolated noise; in a host
    the exported file is then offered for dragging from the button. */
class ExportControl : public MenuControl
{
public:
    std::function<void (bq_ui::ExportAction)> onExport;
    std::function<juce::File()> getDragFile;

    ExportControl();

    void setMode (bq_ui::HostMode mode);
    void setNoiseExportAvailable (bool available) { noiseExportAvailable = available; }
    void setDragOffered (bool offered);
    bool isDragOffered() const noexcept { return dragOffered; }

    /** Starts the external drag of the exported file while it is offered and exists. */
    bool startDrag();

protected:
    void getItems (std::vector<MenuItem>& items) const override;
    void itemChosen (int index) override;
    void buttonClicked() override;
    void updateButton (widgets::Button& target, bool compactButton) const override;

private:
    class DragButton;

    bq_ui::HostMode hostMode = bq_ui::HostMode::ara;
    bool dragOffered = false;
    bool noiseExportAvailable = false;
    bool dragStarted = false;

};
} // namespace bq2::top_bar
