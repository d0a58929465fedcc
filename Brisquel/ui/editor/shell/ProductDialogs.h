#pragma once

#include "EditorDialogs.h"

#include <Brisquel/ui/dialogs/popups/PopupCoordinator.h>

namespace juce
{
class AudioDeviceManager;
}

namespace qv_gui
{
class ButtonPopup;
}

class CookiePopup;
class InstanceController;

namespace bq2::dialogs
{
class AudioDeviceChangedPopup;
class AudioDeviceSettings;
class BatchDialog;
class SettingsDialog;
struct SettingsModel;
} // namespace bq2::dialogs

namespace batch
{
class BatchRunner;
}

namespace bq2::editor
{
/** The editor's dialogs made of the product's own: the start-up popups in their queue, the
    settings dialog (with its Audio page in the standalone program) and the batch dialog.
    [message thread] */
class ProductDialogs : public EditorDialogs,
                       private juce::Timer
{
public:
    explicit ProductDialogs (AudioProcessorEditor& editor, PopupCoordinator::Clock clock = [] { return juce::Time::currentTimeMillis(); });
    ~ProductDialogs() override;

    void startPopups() override;
    bool showSettings() override;
    bool showBatchDialog (const juce::StringArray& files) override;
    bool isOpen() const override;
    bool closeTopmost() override;

    PopupCoordinator& getPopups() noexcept { return popups; }
    dialogs::SettingsDialog* getSettingsDialog() noexcept { return settingsDialog.get(); }
    dialogs::AudioDeviceSettings* getAudioDeviceSettings() noexcept { return audioDeviceSettings.get(); }
    /** The popup that is on screen (start-up or device notice), or null. */
    qv_gui::ButtonPopup* getVisiblePopup() const;

private:
    void addStartupPopups();
    /** The update and marketing checks that have not answered yet. */
    int runningChecks();
    /** A check that answers after the queue's first walk makes its popup's condition true:
        the queue walks again. */
    void timerCallback() override;
    dialogs::SettingsModel makeSettingsModel();
    void refreshShownSettingsPage();
    void showAudioDeviceChangedPopup();
    bool isBatchDialogOpen() const;
    std::shared_ptr<InstanceController> instance();
    /** Where the settings and batch dialogs open: the workspace's overlay host. */
    juce::Component& overlayHost();
    /** Shows a popup over the editor in its kind's slot, replacing the one made before. */
    void show (std::unique_ptr<qv_gui::ButtonPopup>& slot, std::unique_ptr<qv_gui::ButtonPopup> popup, std::function<void()> done);

    AudioProcessorEditor& editor;
    PopupCoordinator popups;
    int checksRunning = 0;
    std::unique_ptr<CookiePopup> consentPopup;
    std::unique_ptr<qv_gui::ButtonPopup> defaultPresetPopup, productUpdatePopup, marketingPopup;
    std::unique_ptr<dialogs::AudioDeviceChangedPopup> audioDeviceChangedPopup;
    // Before the dialog: the Audio page's callbacks refer to it.
    std::unique_ptr<dialogs::AudioDeviceSettings> audioDeviceSettings;
    std::unique_ptr<dialogs::SettingsDialog> settingsDialog;
    std::unique_ptr<::batch::BatchRunner> batchRunner;
    std::unique_ptr<dialogs::BatchDialog> batchDialog;
};

std::unique_ptr<EditorDialogs> makeProductDialogs (AudioProcessorEditor& editor);

/** The standalone program's audio device manager, offered on the settings' Audio page; null
    (the default, and inside a host) leaves the settings without that page. */
void setStandaloneDeviceManager (juce::AudioDeviceManager* manager);
juce::AudioDeviceManager* getStandaloneDeviceManager();
/** The standalone program's device manager has no device open that plays: nothing the
    transport plays would be heard. False when no device manager was offered (inside a host). */
bool hasNoAudioOutput();
} // namespace bq2::editor
