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
    class ProductDialogs : public EditorDialogs
    {
    public:
        explicit ProductDialogs (AudioProcessorEditor& e) : editor (e)
        {
            // Several files are processed only in the standalone program, with its analysis manager.
            if (editor.getPluginMode() == pluginModeStandalone)
                if (auto* manager = editor.getAnalysisManager())
                {
                    batchRunner = std::make_unique<batch::BatchRunner> (AnalysableBatchFileJob::makeFactory (manager),
                                                                        &batch::BatchRunner::readDuration);
                    batchRunner->onChanged = [this]
                    {
                        if (batchDialog != nullptr)
                            batchDialog->refresh();
                        if (editor.onBatchProgress)
                            editor.onBatchProgress();
                    };
                }
        }

        ~ProductDialogs() override
        {
            if (batchRunner != nullptr)
                batchRunner->onChanged = nullptr;
            batchDialog.reset();
        }

        void startPopups() override
        {
            using Show = std::function<void (std::function<void()>)>;
            const auto add = [this] (const char* name, int priority, std::function<bool()> condition, Show show)
            {
                PopupCoordinator::Entry entry;
                entry.name = name;
                entry.priority = priority;
                entry.delayMs = 5000;
                entry.once = true;
                entry.condition = std::move (condition);
                entry.show = std::move (show);
                popups.add (std::move (entry));
            };

            add (
                "consent", 0,
                []
                {
                    auto settings = ApplicationSettings::getInstance();
                    return settings != nullptr && ! settings->getBoolValue (SettingsKeys::cookieChoiceSelected, false);
                },
                [this] (std::function<void()> done)
                {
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
                    auto manager = instance() != nullptr ? instance()->productUpdateManager : nullptr;
                    return manager != nullptr && manager->shouldShowPopup();
                },
                [this] (std::function<void()> done)
                {
                    auto manager = instance()->productUpdateManager;
                    auto popup = std::make_unique<qv_gui::ProductUpdatePopup> (manager);
                    dialogs::styleProductUpdatePopup (*popup);
                    popup->onClose = std::move (done);
                    dialogs::storeAnswerOnClose (*popup, manager);
                    show (productUpdatePopup, std::move (popup), {});
                });

            add (
                "marketing", 50,
                [this]
                {
                    auto manager = instance() != nullptr ? instance()->marketingManager : nullptr;
                    return manager != nullptr && manager->shouldShowPopup() && manager->getLatestMessage().id != "BQ_RELEASE_01";
                },
                [this] (std::function<void()> done)
                {
                    auto manager = instance()->marketingManager;
                    auto popup = std::make_unique<qv_gui::MarketingMessagePopup> (manager);
                    popup->onClose = std::move (done);
                    dialogs::styleMarketingPopup (*popup);
                    dialogs::storeAnswerOnClose (*popup, manager);
                    show (marketingPopup, std::move (popup), {});
                });

            popups.start();
        }

        bool showSettings() override
        {
            if (settingsDialog == nullptr)
            {
                dialogs::SettingsModel model;
                model.cache = dialogs::makeCacheSettingsModel();
                model.help = dialogs::makeHelpSettingsModel ([this] { return editor.getViewSettings(); },
                                                             [this] (const bq_ui::ViewSettings& s) { editor.setViewSettings (s); });
                dialogs::bindLastPageToUserSettings (model);
                settingsDialog = std::make_unique<dialogs::SettingsDialog> (std::move (model));
                settingsDialog->onClose = [this]
                {
                    if (auto* binding = editor.getTopBarBinding())
                        binding->setSettingsOpen (false);
                };
            }
            settingsDialog->setAnchor (&editor);
            return true;
        }

        bool showBatchDialog (const juce::StringArray& files) override
        {
            if (batchRunner == nullptr)
                return false;
            if (batchDialog == nullptr)
            {
                dialogs::BatchLiveHooks hooks;
                hooks.getCurrentAnalysable = [this]() -> std::shared_ptr<Analysable>
                {
                    const auto active = editor.getActiveAnalysables();
                    return active.isEmpty() ? nullptr : active.getFirst();
                };
                batchDialog = std::make_unique<dialogs::BatchDialog> (dialogs::makeBatchModel (*batchRunner, std::move (hooks)));
            }
            if (! batchDialog->isOpen())
                batchDialog->show (editor);
            if (! files.isEmpty())
                batchDialog->addFiles (files);
            return true;
        }

        bool isBatchDialogOpen() const { return batchDialog != nullptr && batchDialog->isOpen(); }

        bool isOpen() const override
        {
            if ((settingsDialog != nullptr && settingsDialog->isShowing()) || isBatchDialogOpen())
                return true;
            for (const auto* popup : std::initializer_list<const qv_gui::ButtonPopup*> { consentPopup.get(), defaultPresetPopup.get(),
                                                                                         productUpdatePopup.get(), marketingPopup.get() })
                if (popup != nullptr && popup->isVisible())
                    return true;
            return false;
        }

        const PopupCoordinator& getPopups() const noexcept { return popups; }

        bool closeTopmost() override
        {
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

    private:
        static juce::File defaultPresetFile() { return qv_util::folders::getPresetsFolder().getChildFile ("Default.QV"); }

        static void markAnswered()
        {
            if (auto settings = ApplicationSettings::getInstance())
                markDefaultPresetUpdateAnswered (settings->getPropertiesFile());
        }

        std::shared_ptr<InstanceController> instance() { return editor.getInstanceController(); }

        /** Shows a popup over the editor in its kind's slot, replacing the one made before. */
        void show (std::unique_ptr<qv_gui::ButtonPopup>& slot, std::unique_ptr<qv_gui::ButtonPopup> popup, std::function<void()> done)
        {
            if (done)
                popup->onClose = std::move (done);
            slot = std::move (popup);
            slot->showOn (&editor);
        }

        AudioProcessorEditor& editor;
        PopupCoordinator popups;
        std::unique_ptr<CookiePopup> consentPopup;
        std::unique_ptr<qv_gui::ButtonPopup> defaultPresetPopup, productUpdatePopup, marketingPopup;
        std::unique_ptr<dialogs::SettingsDialog> settingsDialog;
        std::unique_ptr<batch::BatchRunner> batchRunner;
        std::unique_ptr<dialogs::BatchDialog> batchDialog;
    };
} // namespace

std::unique_ptr<EditorDialogs> makeProductDialogs (AudioProcessorEditor& editor)
{
    return std::make_unique<ProductDialogs> (editor);
}
} // namespace bq2::editor
