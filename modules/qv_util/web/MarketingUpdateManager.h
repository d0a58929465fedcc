#pragma once

#include "ProductApiManager.h"
#include "SettingsWriteBeside.h"

#include <vector>

namespace qv_util
{
struct MarketingButton
{
    juce::String label;
    juce::URL link;          // empty when absent or not an https address
    bool highlighted = false;
};

struct MarketingMessage
{
    juce::String id, heading, text;
    std::vector<MarketingButton> buttons;

    [[nodiscard]] bool isDisplayable() const
    {
        return id.isNotEmpty() && heading.isNotEmpty() && text.isNotEmpty() && ! buttons.empty();
    }
};

/** Asks the web API for a marketing message: not in the first two weeks after the first
    attempt, then at most every three days, once per process, and each message once per
    machine. Works on the global properties, which it writes beside the caller. The fetched message is shared by every
    marketing manager of the process and offered to one caller only. */
class MarketingUpdateManager : public ProductApiManager
{
public:
    explicit MarketingUpdateManager (juce::PropertiesFile* globalProperties);
    ~MarketingUpdateManager() override;

    /** GETs base + "/marketing"; an empty message on any failure or when already shown. Blocking. */
    MarketingMessage fetchLatestMessage();
    MarketingMessage getLatestMessage() const;

    void storeShownMessageId (const juce::String& id);
    bool hasMessageBeenShown (const juce::String& id) const;
    void clearLatestMessage();

    /** Checks the answer's members; gives buttons without "link" an empty one. */
    static bool isMarketingMessageResponseConsistent (const juce::DynamicObject& json);

    /** A displayable message waits for a caller; unlike shouldShowPopup this takes nothing,
        so a queue may ask it while the popup's time has not come yet. */
    bool isMessageWaiting() const;

    bool shouldShowPopup() override;
    void setDontShowAgain() override;
    void storeLatestUpdateTimestamp() override;
    void fetchLatest() override;
    bool shouldLatestUpdateBeChecked() override;

    /** Forgets the process-wide check state and message (self-tests). */
    static void resetProcessStateForTesting();
    /** Waits until the settings this manager changed are on the disk. */
    void waitUntilSettingsWritten() { settingsWrites.waitUntilWritten(); }

    static constexpr const char* dontShowKey = "dont_show_updates";
    static constexpr const char* firstOpenKey = "product_first_open_timestamp_key";
    static constexpr const char* timestampKey = "latest_marketing_timestamp";
    static constexpr const char* shownListKey = "marketing_list";
    static constexpr juce::int64 quietPeriodMs = 1209600000;   // two weeks
    static constexpr juce::int64 checkIntervalMs = 259200000;  // three days

private:
    SettingsWriteBeside settingsWrites;
};
} // namespace qv_util
