#pragma once

#include "../buttons/ButtonBase.h"
#include "../buttons/SmoothOutlineComponent.h"
#include "../buttons/SmoothOutlineIconButton.h"

#include <qv_plugin/qv_plugin.h>

#include <functional>
#include <memory>

namespace qv_gui
{
/** The preset browser button: shows the current preset's name and follows every preset
    change the manager reports. */
class PresetButton : public SmoothOutlineComponent<ButtonBase>
{
public:
    explicit PresetButton (qv_plugin::PresetManager* presetManager);
    void paintContent (juce::Graphics&) override;
    void updateText();

private:
    qv_plugin::PresetManager* presetManager;
};

/** The plug-in header bar: preset browser with previous and next arrows, the preset menu,
    optional undo and redo, and bypass, help and settings buttons. [message thread] */
class PresetAndSettingsComponent : public juce::Component
{
public:
    enum class Arrangement
    {
        oneRow = 0,
        boxed = 1
    };

    enum MenuItem
    {
        menuSave = 1,
        menuRestoreDefault = 2,
        menuSaveAsDefault = 3,
        firstPresetItem = 100
    };

    class BypassButton : public SmoothOutlineIconButton
    {
    public:
        BypassButton();
        void buttonStateChanged() override;
    };
    class HelpButton : public SmoothOutlineIconButton
    {
    public:
        HelpButton();
    };
    class SettingsButton : public SmoothOutlineIconButton
    {
    public:
        SettingsButton();
    };
    class PrevPresetButton : public SmoothOutlineComponent<ButtonBase>
    {
    public:
        PrevPresetButton();
        void paintContent (juce::Graphics&) override;

    protected:
        bool pointsRight = false;
    };
    class NextPresetButton : public PrevPresetButton
    {
    public:
        NextPresetButton();
    };

    /** Throws std::runtime_error without a preset manager. */
    PresetAndSettingsComponent (juce::UndoManager* undoManager, qv_plugin::DualTreePresetManager* presetManager,
                                Arrangement arrangement);

    std::function<void()> onRestoreDefault;

    virtual void updatePresetName();
    /** Shows the preset menu under the preset button. */
    void launchPresetPopup();
    /** The menu items below the separator: every preset of the folder, subfolders as submenus.
        Fills the list of files the item ids 100 upwards stand for. */
    [[nodiscard]] juce::PopupMenu buildPresetMenu();
    /** What a menu result does; 0 (dismissed) and unknown results do nothing. */
    void handleMenuResult (int result);

    [[nodiscard]] PresetButton& getPresetButton() noexcept { return *presetButton; }
    [[nodiscard]] BypassButton& getBypassButton() noexcept { return *bypassButton; }
    [[nodiscard]] HelpButton& getHelpButton() noexcept { return *helpButton; }
    [[nodiscard]] SettingsButton& getSettingsButton() noexcept { return *settingsButton; }
    [[nodiscard]] PrevPresetButton& getPreviousButton() noexcept { return *previousButton; }
    [[nodiscard]] NextPresetButton& getNextButton() noexcept { return *nextButton; }
    [[nodiscard]] UndoButton* getUndoButton() noexcept { return undoButton.get(); }
    [[nodiscard]] RedoButton* getRedoButton() noexcept { return redoButton.get(); }

    void resized() override;

private:
    void addPresetsOf (const juce::File& folder, juce::PopupMenu& menu);

    std::shared_ptr<SettingsButton> settingsButton;
    std::shared_ptr<BypassButton> bypassButton;
    std::shared_ptr<HelpButton> helpButton;
    std::shared_ptr<PresetButton> presetButton;
    std::shared_ptr<UndoButton> undoButton;
    std::shared_ptr<RedoButton> redoButton;
    std::shared_ptr<PrevPresetButton> previousButton;
    std::shared_ptr<NextPresetButton> nextButton;
    Arrangement arrangement;
    int outerMargin = 20;
    int buttonSize = 35;
    int arrowMargin = 10;
    juce::UndoManager* undoManager;
    qv_plugin::DualTreePresetManager* presetManager;
    juce::Array<juce::File> menuFiles;
};
} // namespace qv_gui
