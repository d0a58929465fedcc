/*
 * Decides whether this process may ask for a marketing message, fetches and checks it on the base
 * class's thread, and offers it to one popup. All managers share one static state: claiming the
 * check moves it from noCheckYet to checkedOrTaken, fetchLatest() raises it to messageReady, and
 * shouldShowPopup() takes it back to checkedOrTaken. The mutex guards the message, while the
 * atomic state picks a single winner among competing callers. Offering a message records nothing
 * in the settings; the shown id and the timestamp are saved only through their own store methods.
 */
#include "MarketingUpdateManager.h"

#include "../logging/Logger.h"
#include "UpdateManager.h"
#include "WebApiSettings.h"

#include <atomic>
#include <mutex>

namespace qv_util
{
namespace
{
    // checkedOrTaken covers a claimed, running or refused check as well as a message already taken
    // or cleared; only the self-test reset leads back to noCheckYet.
    enum MarketingState : int
    {
        noCheckYet = 0,
        checkedOrTaken = 1,
        messageReady = 2
    };

    struct SharedMarketingState
    {
        std::atomic<int> state { noCheckYet };
        std::mutex lock;
        MarketingMessage latest;
        std::atomic<int> managerCount { 0 };
    };

    SharedMarketingState& shared()
    {
        static SharedMarketingState s;
        return s;
    }

    const juce::String prefix ("MarketingUpdateManager::");

    // Values are compared as text, so a numeric id of 42 passes as "42", while a JSON null reads
    // as empty and fails.
    bool hasNonEmptyText (const juce::DynamicObject& json, const char* key)
    {
        return json.hasProperty (key) && json.getProperty (key).toString().isNotEmpty();
    }
} // namespace

MarketingUpdateManager::MarketingUpdateManager (juce::PropertiesFile* globalProperties)
    : ProductApiManager (globalProperties), settingsWrites (globalProperties)
{
    // Counted before the check, so that the destructor of another manager cannot reach zero and
    // drop the shared message while this one lives.
    ++shared().managerCount;
    checkForUpdate();
}

MarketingUpdateManager::~MarketingUpdateManager()
{
    stopCheck();

    // The last manager drops the message, but a claimed check stays claimed: a manager created
    // later in the same process does not ask again.
    if (--shared().managerCount == 0)
        clearLatestMessage();
}

bool MarketingUpdateManager::shouldLatestUpdateBeChecked()
{
    // The mere presence of the key disables the check, whatever its value. Tested before the claim
    // below, so a manager that may not check leaves the claim to another one.
    if (properties == nullptr || properties->containsKey (dontShowKey))
        return false;

    // One manager wins this exchange. A refusal further down does not give the claim back, so a
    // process that keeps running makes no later attempt, even once the waiting time is over.
    int expected = noCheckYet;
    if (! shared().state.compare_exchange_strong (expected, checkedOrTaken))
        return false;

    const auto now = nowMs();
    const auto check = prefix + "shouldLatestUpdateBeChecked - ";

    if (properties->containsKey (firstOpenKey))
    {
        // With a first open at 1000000000000, checks are refused up to 1001209599999 and allowed
        // from 1001209600000 on.
        if (now < properties->getValue (firstOpenKey).getLargeIntValue() + quietPeriodMs)
        {
            logDebug (check + "Too soon to check marketing - It's not at least two weeks after installation");
            return false;
        }

        if (properties->containsKey (timestampKey))
        {
            if (now < properties->getValue (timestampKey).getLargeIntValue() + checkIntervalMs)
            {
                logDebug (check + "Too soon to check marketing - It's not at least three days since last check");
                return false;
            }

            logDebug (check + "Marketing should be checked");
            return true;
        }

        logDebug (check + "First time ever marketing should be checked");
        return true;
    }

    // The first attempt only starts the quiet period; no request is made.
    settingsWrites.setValue (firstOpenKey, juce::var (now));
    logDebug (check + "The marketing info has never been checked before. Saved " + juce::String (firstOpenKey) + ": "
              + juce::String (now));
    return false;
}

void MarketingUpdateManager::fetchLatest()
{
    // The request runs before the lock is taken, so readers of the current message never wait for
    // the network.
    auto message = fetchLatestMessage();

    const std::lock_guard<std::mutex> guard (shared().lock);
    // Read before the move below, which may leave the id empty.
    const auto ready = message.id.isNotEmpty();
    shared().latest = std::move (message);

    // Set after the message is stored and still under the lock, so whoever sees messageReady and
    // then locks finds the new message. A failed or already shown one leaves the state at
    // checkedOrTaken.
    if (ready)
        shared().state.store (messageReady);
}

MarketingMessage MarketingUpdateManager::fetchLatestMessage()
{
    const auto base = getWebApiBaseUrl();
    if (base.isEmpty())
        return {};

    const auto json = UpdateManager::fetchJsonObjectFromUrl (juce::URL (base + "/marketing"), &canceller);
    if (! json.has_value() || ! isMarketingMessageResponseConsistent (*json))
        return {};

    MarketingMessage message;
    message.id = json->getProperty ("id").toString();

    if (hasMessageBeenShown (message.id))
        return {};

    message.heading = json->getProperty ("heading").toString();
    message.text = json->getProperty ("text").toString();

    if (const auto* buttons = json->getProperty ("buttons").getArray())
    {
        for (const auto& b : *buttons)
        {
            MarketingButton button;
            button.label = b.getProperty ("label", {}).toString();
            // A link that is refused leaves an empty address, but the button itself is kept.
            button.link = secureLinkOrEmpty (b.getProperty ("link", {}).toString());
            // Goes through text to a number: 1, "1" and a JSON true highlight the button, while 0
            // and the text "true" do not.
            button.highlighted = b.getProperty ("highlighted", {}).toString().getIntValue() != 0;
            message.buttons.push_back (std::move (button));
        }
    }

    return message;
}

MarketingMessage MarketingUpdateManager::getLatestMessage() const
{
    const std::lock_guard<std::mutex> guard (shared().lock);
    return shared().latest;
}

bool MarketingUpdateManager::isMarketingMessageResponseConsistent (const juce::DynamicObject& json)
{
    const auto check = prefix + "isMarketingMessageResponseConsistent - ";

    if (! hasNonEmptyText (json, "id"))
    {
        logDebug (check + "Marketing response missing or empty 'id' field");
        return false;
    }

    if (! hasNonEmptyText (json, "heading"))
    {
        logDebug (check + "Marketing response missing or empty 'heading' field");
        return false;
    }

    if (! hasNonEmptyText (json, "text"))
    {
        logDebug (check + "Marketing response missing or empty 'text' field");
        return false;
    }

    if (! json.hasProperty ("buttons"))
    {
        logDebug (check + "Marketing button missing ");
        return false;
    }

    const auto* buttons = json.getProperty ("buttons").getArray();
    if (buttons == nullptr || buttons->isEmpty())
    {
        logDebug (check + "Marketing 'buttons' field is not a non-empty array");
        return false;
    }

    // A single bad button rejects the whole message.
    for (const auto& b : *buttons)
    {
        auto* button = b.getDynamicObject();

        if (button == nullptr || ! hasNonEmptyText (*button, "label"))
        {
            logDebug (check + "Marketing button missing or empty 'label' field");
            return false;
        }

        // The array entry refers to a shared object, so this change shows up in the caller's
        // answer although that was passed as const.
        if (! button->hasProperty ("link"))
            button->setProperty ("link", juce::String());

        if (! button->hasProperty ("highlighted"))
        {
            logDebug (check + "Marketing button missing 'highlighted' field");
            return false;
        }
    }

    return true;
}

bool MarketingUpdateManager::isMessageWaiting() const
{
    // True is only a hint: another caller may take the message before this one asks
    // shouldShowPopup(), which decides.
    return shared().state.load() == messageReady && getLatestMessage().isDisplayable();
}

bool MarketingUpdateManager::shouldShowPopup()
{
    // When two callers ask at once, one moves the state and goes on; the other finds
    // checkedOrTaken and gets false. The message stays stored, so the winner can still read it
    // with getLatestMessage().
    int expected = messageReady;
    if (! shared().state.compare_exchange_strong (expected, checkedOrTaken))
        return false;

    const auto message = getLatestMessage();
    if (message.isDisplayable())
        return true;

    logWarning (prefix + "shouldShowPopup - Marketing message is not displayable, skipping popup");
    return false;
}

void MarketingUpdateManager::setDontShowAgain()
{
    if (properties == nullptr)
        return;

    settingsWrites.setValue (dontShowKey, true);
}

void MarketingUpdateManager::storeLatestUpdateTimestamp()
{
    if (properties == nullptr)
        return;

    const auto now = nowMs();
    settingsWrites.setValue (timestampKey, juce::var (now));
    logDebug (prefix + "storeLatestUpdateTimestamp - Saved " + juce::String (timestampKey) + ": " + juce::String (now));
}

void MarketingUpdateManager::storeShownMessageId (const juce::String& id)
{
    if (properties == nullptr)
        return;

    // The stored list is parsed into a copy, extended and written back whole; a missing list
    // starts empty.
    auto list = properties->getXmlValue (shownListKey);
    if (list == nullptr)
        list = std::make_unique<juce::XmlElement> (shownListKey);

    list->createNewChildElement ("marketing")->setAttribute ("id", id);
    settingsWrites.setXmlValue (shownListKey, *list);
}

bool MarketingUpdateManager::hasMessageBeenShown (const juce::String& id) const
{
    if (properties == nullptr)
        return false;

    if (const auto list = properties->getXmlValue (shownListKey))
        for (auto* child : list->getChildIterator())
            if (child->hasAttribute ("id") && child->getStringAttribute ("id") == id)
                return true;

    return false;
}

void MarketingUpdateManager::clearLatestMessage()
{
    const std::lock_guard<std::mutex> guard (shared().lock);
    shared().latest = {};

    // Only a waiting message is marked as taken; noCheckYet is left alone, so that a check nobody
    // has claimed remains possible.
    int expected = messageReady;
    shared().state.compare_exchange_strong (expected, checkedOrTaken);
}

// managerCount is left as it is, because living managers will still count themselves down.
void MarketingUpdateManager::resetProcessStateForTesting()
{
    const std::lock_guard<std::mutex> guard (shared().lock);
    shared().latest = {};
    shared().state.store (noCheckYet);
}
} // namespace qv_util
