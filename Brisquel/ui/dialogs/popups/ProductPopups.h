#pragma once

#include <qv_gui/popups/ButtonPopup.h>
#include <qv_util/web/MarketingUpdateManager.h>
#include <qv_util/web/ProductUpdateManager.h>

#include <functional>
#include <memory>

namespace bq2::dialogs
{
/** The product's look of a toolkit popup: palette colours, the product font, a flat panel. */
qv_gui::ButtonPopupStyle makePopupStyle();

/** What every product popup does first: the product style and the show-again text. */
void applyStandardPopupStyle (qv_gui::ButtonPopup& popup);

/** Tells the user that the audio device setup was changed outside the program. */
class AudioDeviceChangedPopup : public qv_gui::ButtonPopup
{
public:
    AudioDeviceChangedPopup();
    ~AudioDeviceChangedPopup() override;
};

/** Product style; closeable with the cross and Escape. */
void styleMarketingPopup (qv_gui::ButtonPopup& popup);
/** Product style and texts, "Later" (kind 1) then "Download" (kind 0), show-again toggle, closeable. */
void styleProductUpdatePopup (qv_gui::ButtonPopup& popup);

/** A popup closed without any button (cross, Escape, its owner) still counts as answered:
    `store` runs then. The popup's earlier callbacks are kept and called after the wrappers. */
void storeAnswerOnClose (qv_gui::ButtonPopup& popup, std::function<void()> store);
/** Closing without a button stores the time of the answer with the manager. */
void storeAnswerOnClose (qv_gui::ButtonPopup& popup, const std::shared_ptr<qv_util::ProductUpdateManager>& manager);
/** Closing without a button stores the answer time and the id of the message that was
    latest when this was called. */
void storeAnswerOnClose (qv_gui::ButtonPopup& popup, const std::shared_ptr<qv_util::MarketingUpdateManager>& manager);
} // namespace bq2::dialogs
