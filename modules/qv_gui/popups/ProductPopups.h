#pragma once

#include "ButtonPopup.h"

#include <qv_util/web/MarketingUpdateManager.h>
#include <qv_util/web/ProductUpdateManager.h>

#include <functional>
#include <memory>

namespace qv_gui
{
/** Opens a web link in the user's browser; answers whether it was opened. Popups hand it
    only https links that came from the network; tests replace it. */
using LinkOpener = std::function<bool (const juce::URL&)>;

/** The opener every popup starts with: xdg-open with the link as one argument. */
LinkOpener getDefaultLinkOpener();

/** Offers the update that the last update check found: "Later" (index 0) or "Download"
    (index 1), with the "Don't show again" toggle. The answer is recorded with the manager
    so the offer is not repeated; then the popup closes. Without a manager clicks do nothing. */
class ProductUpdatePopup : public ButtonPopup
{
public:
    explicit ProductUpdatePopup (std::shared_ptr<qv_util::ProductUpdateManager> manager);

    LinkOpener openLink = getDefaultLinkOpener();

private:
    std::shared_ptr<qv_util::ProductUpdateManager> manager;
};

/** Shows the latest marketing message with one button per message button (highlighted ones
    filled); a click opens that button's link, records the message as shown and closes. */
class MarketingMessagePopup : public ButtonPopup
{
public:
    explicit MarketingMessagePopup (std::shared_ptr<qv_util::MarketingUpdateManager> manager);

    LinkOpener openLink = getDefaultLinkOpener();

private:
    std::shared_ptr<qv_util::MarketingUpdateManager> manager;
};

/** Opens a link from the network only when it is an https address; any other link is
    refused (logged) and nothing is started. Answers whether the link was handed over. */
bool openNetworkLink (const juce::URL& link, const LinkOpener& opener);
} // namespace qv_gui
