#include "ProductDialogs.h"

#include "AudioProcessorEditor.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/ui/dialogs/popups/CookiePopup.h>
#include <Brisquel/ui/dialogs/popups/PopupCoordinator.h>
#include <Brisquel/ui/dialogs/settings/SettingsDialog.h>
#include <Brisquel/ui/top_bar/TopBarBinding.h>

namespace bq2::editor
{
namespace
{
class ProductDialogs : public EditorDialogs
{
public:
    explicit ProductDialogs (AudioProcessorEditor& e) : editor (e) {}

    void startPopups() override
    {
        PopupCoordinator::Entry consent;
        consent.name = "consent";
        consent.priority = 0;
        consent.delayMs = 5000;
        consent.once = true;
        consent.condition = [] {
            auto settings = ApplicationSettings::getInstance();
            return settings != nullptr && ! settings->getBoolValue (SettingsKeys::cookieChoiceSelected, false);
        };
        consent.show = [this] (std::function<void()> done) {
            consentPopup = std::make_unique<CookiePopup>();
            consentPopup->onClose = std::move (done);
            consentPopup->showOn (&editor);
        };
        popups.add (std::move (consent));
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
            settingsDialog->onClose = [this] {
                if (auto* binding = editor.getTopBarBinding())
                    binding->setSettingsOpen (false);
            };
        }
        settingsDialog->setAnchor (&editor);
        return true;
    }

    bool showBatchDialog (const juce::StringArray&) override { return false; }

    bool isOpen() const override
    {
        return (settingsDialog != nullptr && settingsDialog->isShowing())
               || (consentPopup != nullptr && consentPopup->isVisible());
    }

    bool closeTopmost() override
    {
        if (settingsDialog != nullptr && settingsDialog->isShowing())
        {
            settingsDialog->close();
            return true;
        }
        return false;
    }

private:
    AudioProcessorEditor& editor;
    PopupCoordinator popups;
    std::unique_ptr<CookiePopup> consentPopup;
    std::unique_ptr<dialogs::SettingsDialog> settingsDialog;
};
} // namespace

std::unique_ptr<EditorDialogs> makeProductDialogs (AudioProcessorEditor& editor)
{
    return std::make_unique<ProductDialogs> (editor);
}
} // namespace bq2::editor
