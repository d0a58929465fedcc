/*
 * Sets up two ready-made popups whose constructors supply the content and the click handler.
 * Either handler sends its link through openNetworkLink, records the answer with the manager and
 * then dismisses the popup. openLink is read at the time of the click, so an opener replaced after
 * construction is the one used.
 */
#include "ProductPopups.h"

#include "PopupIcons.h"

#include <qv_util/logging/Logger.h>
#include <qv_util/web/WebLink.h>

namespace qv_gui
{
namespace
{
const juce::String productName { "Brisquel" };
}

LinkOpener getDefaultLinkOpener()
{
    return [] (const juce::URL& link) { return qv_util::openWebLinkInBrowser (link); };
}

bool openNetworkLink (const juce::URL& link, const LinkOpener& opener)
{
    // An empty link is turned down quietly, without the warning that other refused links cause.
    if (link.isEmpty())
        return false;
    // The address came from the network: never hand anything but https to another program.
    if (! qv_util::isSecureWebLink (link))
    {
        qv_util::logWarning ("openNetworkLink - refused a link that is not an https address");
        return false;
    }
    // Calling an empty std::function would throw, so a missing opener counts as not opened.
    return opener != nullptr && opener (link);
}

ProductUpdatePopup::ProductUpdatePopup (std::shared_ptr<qv_util::ProductUpdateManager> m)
    : manager (std::move (m))
{
    setIcon (popupDownloadIcon, qv_laf::getColour (qv_laf::yellow));
    setHeading ("Do you want to update?");
    setMessage ("A new version of " + productName + " is available. \nWe recommend keeping " + productName + " up to date! ");
    // The order fixes the indices the handler sees: "Later" is 0 and "Download" is 1. The second
    // arguments are kinds, which happen to run the other way.
    addButtons ({ makeButton ("Later", 1), makeButton ("Download", 0) });

    onButtonClicked = [this] (int index, bool dontShowAgain)
    {
        if (manager == nullptr)
            return;
        if (dontShowAgain)
            manager->setDontShowAgain();
        if (index == 1)
            openNetworkLink (manager->getDownloadUrl(), openLink);
        // Stored for both answers, whether or not a browser opened. dismiss() follows because it
        // calls onClose, and the owner should find the answer already recorded.
        manager->storeLatestUpdateTimestamp();
        dismiss();
    };
}

MarketingMessagePopup::MarketingMessagePopup (std::shared_ptr<qv_util::MarketingUpdateManager> m)
    : manager (std::move (m))
{
    // Without a manager a default message stands in, so the code below needs no null checks.
    const auto latest = manager != nullptr ? manager->getLatestMessage() : qv_util::MarketingMessage {};

    setIcon (popupStarIcon, qv_laf::getColour (qv_laf::yellow));
    setHeading (latest.heading);
    setMessage (latest.text);
    setShowAgainToggleVisible (false);

    ButtonList list;
    // Filled in step with list, so a clicked button's index also finds its link.
    std::vector<juce::URL> links;
    for (const auto& button : latest.buttons)
    {
        list.push_back (makeButton (button.label, button.highlighted ? 0 : 1));
        links.push_back (button.link);
    }
    addButtons (list);

    // The links and the id are captured as copies: the click records the message that was
    // displayed, even if the manager has a newer one by then.
    onButtonClicked = [this, links, id = latest.id] (int index, bool)
    {
        if (manager == nullptr)
            return;
        // An index outside the list, such as 2 with two buttons, becomes an empty URL, which
        // openNetworkLink turns down.
        const auto chosen = index >= 0 && index < (int) links.size() ? links[(size_t) index] : juce::URL();
        openNetworkLink (chosen, openLink);
        manager->storeLatestUpdateTimestamp();
        manager->storeShownMessageId (id);
        dismiss();
    };
}
} // namespace qv_gui
