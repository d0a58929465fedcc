/*
 * Start-up popups wait in a queue until their conditions hold, while the settings and batch
 * dialogs are built at their first opening and then kept. A timer polls the web checks still
 * running, and a fall in their number makes the queue walk again. The batch runner is made in the
 * constructor or not at all, and its absence turns the batch dialog off. Callbacks given to the
 * runner and the dialogs capture this object, so the destructor unhooks and destroys them in a
 * fixed order.
 */
#include "ProductDialogs.h"

#include "AudioProcessorEditor.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/files/batch/AnalysableBatchFileJob.h>
#include <Brisquel/files/batch/BatchRunner.h>
#include <Brisquel/processor/ModelTypes.h>
#include <Brisquel/ui/dialogs/batch/BatchDialog.h>
#include <Brisquel/ui/dialogs/batch/BatchModel.h>
#include <Brisquel/parameters/DefaultPresetUpdate.h>
#include <Brisquel/processor/instance/InstanceController.h>
#include <Brisquel/ui/dialogs/popups/CookiePopup.h>
#include <Brisquel/ui/dialogs/popups/DefaultPresetUpdatePopup.h>
#include <Brisquel/ui/dialogs/popups/ProductPopups.h>
#include <Brisquel/ui/dialogs/popups/PopupCoordinator.h>
#include <Brisquel/ui/dialogs/settings/AudioDeviceSettings.h>
#include <Brisquel/ui/dialogs/settings/SettingsDialog.h>
#include <Brisquel/ui/top_bar/TopBarBinding.h>

#include <qv_gui/popups/ProductPopups.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/web/MarketingUpdateManager.h>
#include <qv_util/web/ProductUpdateManager.h>

namespace bq2::editor
{
namespace
{
    // One pointer for the whole process, not owned here: whoever sets it must set null again
    // before the manager is destroyed.
    juce::AudioDeviceManager* standaloneDeviceManager = nullptr;

    juce::File defaultPresetFile() { return qv_util::folders::getPresetsFolder().getChildFile ("Default.QV"); }

    // Does nothing when there are no application settings; the answer is then not recorded.
    void markAnswered()
    {
        if (auto settings = ApplicationSettings::getInstance())
            markDefaultPresetUpdateAnswered (settings->getPropertiesFile());
    }
} // namespace

void setStandaloneDeviceManager (juce::AudioDeviceManager* manager)
{
    standaloneDeviceManager = manager;
}

juce::AudioDeviceManager* getStandaloneDeviceManager()
{
    return standaloneDeviceManager;
}

bool hasNoAudioOutput()
{
    if (standaloneDeviceManager == nullptr)
        return false;
    // A device opened for input alone has no active output channel, so it counts as no output,
    // just like no device at all.
    auto* device = standaloneDeviceManager->getCurrentAudioDevice();
    return device == nullptr || device->getActiveOutputChannels().isZero();
}

ProductDialogs::ProductDialogs (AudioProcessorEditor& e, PopupCoordinator::Clock clock) : editor (e), popups (std::move (clock))
{
    // Several files are processed only in the standalone program, with its analysis manager.
    if (editor.getPluginMode() == pluginModeStandalone)
        if (auto* manager = editor.getAnalysisManager())
        {
            // Stays null inside a host or without an analysis manager, and showBatchDialog then
            // returns false.
            batchRunner = std::make_unique<batch::BatchRunner> (AnalysableBatchFileJob::makeFactory (manager), &batch::BatchRunner::readDuration);
            batchRunner->onChanged = [this]
            {
                // The runner exists before the dialog does, so progress may arrive with no dialog
                // to refresh; the editor is told either way.
                if (batchDialog != nullptr)
                    batchDialog->refresh();
                if (editor.onBatchProgress)
                    editor.onBatchProgress();
            };
        }
}

ProductDialogs::~ProductDialogs()
{
    // The timer goes first, so that no tick pokes the queue during the teardown.
    stopTimer();
    // The callback uses the dialog and the editor, so it is dropped before the dialog goes. The
    // runner itself outlives the dialog, whose model was built on a reference to it.
    if (batchRunner != nullptr)
        batchRunner->onChanged = nullptr;
    batchDialog.reset();
    if (settingsDialog != nullptr)
        settingsDialog->close();
    settingsDialog.reset();
    // Released after the settings dialog, whose Audio page still refers to it.
    audioDeviceSettings.reset();
}

void ProductDialogs::startPopups()
{
    // The entries must be in the queue before start makes its first walk.
    addStartupPopups();
    // Counted before the first walk: a check that ends in between still brings a walk.
    checksRunning = runningChecks();
    popups.start();
    // With no check outstanding nothing can change a condition through an answer, so no timer is
    // needed.
    if (checksRunning > 0)
        startTimer (100);
}

// A zero wait only asks whether the check has ended and does not block the message thread. The
// result is 0 without a controller and at most 2, one for each manager.
int ProductDialogs::runningChecks()
{
    int running = 0;
    if (auto controller = instance())
        for (auto* manager : std::initializer_list<qv_util::ProductApiManager*> { controller->productUpdateManager.get(),
                                                                                 controller->marketingManager.get() })
            if (manager != nullptr && ! manager->waitForCheck (0))
                ++running;
    return running;
}

void ProductDialogs::timerCallback()
{
    const int running = runningChecks();
    // Going from 2 to 1 pokes the queue once, and going from 1 to 0 pokes it again and ends the
    // timer. An unchanged count does nothing.
    if (running < checksRunning)
        popups.poke();
    checksRunning = running;
    if (running == 0)
        stopTimer();
}

void ProductDialogs::addStartupPopups()
{
    using Show = std::function<void (std::function<void()>)>;
    // Gives the start-up popups their common terms: a delay of 5000 ms and a single showing. The
    // show function receives a done callback, which has to be called when the popup closes so that
    // the queue learns of it.
    const auto add = [this] (const char* name, int priority, std::function<bool()> condition, Show showPopup)
    {
        PopupCoordinator::Entry entry;
        entry.name = name;
        entry.priority = priority;
        entry.delayMs = 5000;
        entry.once = true;
        entry.condition = std::move (condition);
        entry.show = std::move (showPopup);
        popups.add (std::move (entry));
    };

    add (
        "consent", 0,
        []
        {
            auto settings = ApplicationSettings::getInstance();
            // Without settings the choice could be neither read nor found later, so the popup is
            // not asked for.
            return settings != nullptr && ! settings->getBoolValue (SettingsKeys::cookieChoiceSelected, false);
        },
        [this] (std::function<void()> done)
        {
            // Set up by hand because show takes a slot of the base popup type, and this slot holds
            // the derived one.
            consentPopup = std::make_unique<CookiePopup>();
            consentPopup->onClose = std::move (done);
            consentPopup->showOn (&editor);
        });

    add (
        "default preset update", 35,
        []
        {
            auto settings = ApplicationSettings::getInstance();
            return settings != nullptr && shouldOfferDefaultPresetUpdate (defaultPresetFile(), settings->getPropertiesFile());
        },
        [this] (std::function<void()> done)
        {
            auto popup = std::make_unique<DefaultPresetUpdatePopup>();
            popup->onKeep = [] { markAnswered(); };
            popup->onReplace = []
            {
                // An empty file as the result means that the preset was not replaced. False is
                // returned and the answer stays unrecorded, so the offer is not marked as settled
                // by a failed attempt.
                if (default_preset_update (defaultPresetFile(), Analysable::createDefaultParameterState()) == juce::File())
                    return false;
                markAnswered();
                return true;
            };
            show (defaultPresetPopup, std::move (popup), std::move (done));
        });

    add (
        "product update", 40,
        [this]
        {
            // The controller and its manager may each be missing; both cases end as null and keep
            // the popup away.
            auto manager = instance() != nullptr ? instance()->productUpdateManager : nullptr;
            return manager != nullptr && manager->shouldShowPopup();
        },
        [this] (std::function<void()> done)
        {
            auto manager = instance()->productUpdateManager;
            auto popup = std::make_unique<qv_gui::ProductUpdatePopup> (manager);
            dialogs::styleProductUpdatePopup (*popup);
            // Has to be set before storeAnswerOnClose, which works on the popup's closing as well.
            // For the same reason show gets an empty function below: a filled one would replace
            // onClose.
            popup->onClose = std::move (done);
            dialogs::storeAnswerOnClose (*popup, manager);
            show (productUpdatePopup, std::move (popup), {});
        });

    add (
        "marketing", 50,
        [this]
        {
            // Only asked here: taking the message is left to the showing, which may come
            // walks later, once the delay has passed.
            auto manager = instance() != nullptr ? instance()->marketingManager : nullptr;
            return manager != nullptr && manager->isMessageWaiting() && manager->getLatestMessage().id != "BQ_RELEASE_01";
        },
        [this] (std::function<void()> done)
        {
            // When the message is already taken, done is called at once, so the queue is not left
            // waiting for a popup that never opens.
            auto manager = instance()->marketingManager;
            // The message is offered to one editor of the process; another one took it.
            if (! manager->shouldShowPopup())
                return done();
            auto popup = std::make_unique<qv_gui::MarketingMessagePopup> (manager);
            popup->onClose = std::move (done);
            dialogs::styleMarketingPopup (*popup);
            dialogs::storeAnswerOnClose (*popup, manager);
            show (marketingPopup, std::move (popup), {});
        });
}

// Besides filling the model, this creates the audio settings object that the Audio page works on,
// so it is more than a plain getter.
dialogs::SettingsModel ProductDialogs::makeSettingsModel()
{
    dialogs::SettingsModel model;
    model.cache = dialogs::makeCacheSettingsModel();
    model.help = dialogs::makeHelpSettingsModel ([this] { return editor.getViewSettings(); },
                                                 [this] (const bq_ui::ViewSettings& s) { editor.setViewSettings (s); });

    // Only the standalone program has audio devices of its own to choose.
    if (editor.getPluginMode() == pluginModeStandalone && standaloneDeviceManager != nullptr)
    {
        // Replaces any earlier object, which is sound only while no dialog uses the old one;
        // showSettings therefore calls this just once, before its dialog exists.
        audioDeviceSettings = std::make_unique<dialogs::AudioDeviceSettings> (*standaloneDeviceManager);
        audioDeviceSettings->onChange = [this] { refreshShownSettingsPage(); };
        audioDeviceSettings->onExternalChange = [this] { showAudioDeviceChangedPopup(); };
        model.audio = audioDeviceSettings->getModel();
    }
    dialogs::bindLastPageToUserSettings (model);
    return model;
}

void ProductDialogs::refreshShownSettingsPage()
{
    // Only the page on screen is refreshed, and nothing happens before the dialog is first built.
    if (settingsDialog != nullptr)
        if (auto* page = settingsDialog->pageComponent (settingsDialog->getCurrentPage()))
            page->refresh();
}

void ProductDialogs::showAudioDeviceChangedPopup()
{
    // The notice usually comes while the Audio page is open: it goes where the dialog is, or
    // it would stay hidden behind it.
    juce::Component* over = &editor;
    if (settingsDialog != nullptr && settingsDialog->isShowing())
        if (auto* root = settingsDialog->getDialog().getParentComponent())
            over = root;
    // A notice still open from an earlier change is destroyed here, so repeated device changes do
    // not pile up popups.
    audioDeviceChangedPopup = std::make_unique<dialogs::AudioDeviceChangedPopup>();
    audioDeviceChangedPopup->showOn (over);
}

bool ProductDialogs::showSettings()
{
    // The model is read only at the first opening. The device manager must be set before that, or
    // the kept dialog has no Audio page.
    if (settingsDialog == nullptr)
    {
        settingsDialog = std::make_unique<dialogs::SettingsDialog> (makeSettingsModel());
        settingsDialog->onClose = [this]
        {
            // The binding is looked up at closing time, as the editor may have none by then.
            if (auto* binding = editor.getTopBarBinding())
                binding->setSettingsOpen (false);
        };
    }
    settingsDialog->setAnchor (&overlayHost());
    return true;
}

// Can be called again while the dialog is open: it is then not shown anew, and the files are added
// to it. An empty list just opens the dialog.
bool ProductDialogs::showBatchDialog (const juce::StringArray& files)
{
    if (batchRunner == nullptr)
        return false;
    if (batchDialog == nullptr)
    {
        dialogs::BatchLiveHooks hooks;
        // Asks the editor at each call, so the dialog follows a change of the active item. The
        // first active one is taken, and null stands for none.
        hooks.getCurrentAnalysable = [this]() -> std::shared_ptr<Analysable>
        {
            const auto active = editor.getActiveAnalysables();
            return active.isEmpty() ? nullptr : active.getFirst();
        };
        batchDialog = std::make_unique<dialogs::BatchDialog> (dialogs::makeBatchModel (*batchRunner, std::move (hooks)));
    }
    if (! batchDialog->isOpen())
        batchDialog->show (overlayHost());
    if (! files.isEmpty())
        batchDialog->addFiles (files);
    return true;
}

bool ProductDialogs::isBatchDialogOpen() const
{
    return batchDialog != nullptr && batchDialog->isOpen();
}

qv_gui::ButtonPopup* ProductDialogs::getVisiblePopup() const
{
    // The order of the list decides when several are visible: the device notice comes before the
    // start-up popups. Slots keep their popup after it closes, hence the check for visibility.
    for (auto* popup : std::initializer_list<qv_gui::ButtonPopup*> { audioDeviceChangedPopup.get(), consentPopup.get(), defaultPresetPopup.get(),
                                                                     productUpdatePopup.get(), marketingPopup.get() })
        if (popup != nullptr && popup->isVisible())
            return popup;
    return nullptr;
}

bool ProductDialogs::isOpen() const
{
    // Popups count as open here, yet closeTopmost does not close them: with just a popup on screen
    // this returns true and closeTopmost returns false.
    return (settingsDialog != nullptr && settingsDialog->isShowing()) || isBatchDialogOpen() || getVisiblePopup() != nullptr;
}

bool ProductDialogs::closeTopmost()
{
    // One call closes one dialog at most, the settings before the batch dialog.
    if (settingsDialog != nullptr && settingsDialog->isShowing())
    {
        settingsDialog->close();
        return true;
    }
    if (isBatchDialogOpen())
    {
        batchDialog->close();
        return true;
    }
    return false;
}

juce::Component& ProductDialogs::overlayHost()
{
    // The shell is the window's motion root: the dialogs fade on its clock and dim the
    // editor only, never the standalone window's menu bar.
    return editor.getShell();
}

// Fetched from the editor at each use and not kept; it may be null.
std::shared_ptr<InstanceController> ProductDialogs::instance()
{
    return editor.getInstanceController();
}

void ProductDialogs::show (std::unique_ptr<qv_gui::ButtonPopup>& slot, std::unique_ptr<qv_gui::ButtonPopup> popup, std::function<void()> done)
{
    // An empty done leaves the popup's own onClose as the caller set it.
    if (done)
        popup->onClose = std::move (done);
    // Destroys the popup that was in the slot, so a popup must not be shown again from within its
    // own callback.
    slot = std::move (popup);
    slot->showOn (&editor);
}

std::unique_ptr<EditorDialogs> makeProductDialogs (AudioProcessorEditor& editor)
{
    return std::make_unique<ProductDialogs> (editor);
}
} // namespace bq2::editor
