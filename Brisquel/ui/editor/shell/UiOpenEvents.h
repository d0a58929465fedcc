#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace bq2::editor
{
using EventSender = std::function<void (const juce::String& eventName)>;

/** Sends "gui_open" and, the first time any editor opens for this user, "first_ui_open". The
    first opening is remembered in the flag file; when the file cannot be written the event
    still goes out, but only once in this process. [message thread] */
void recordUiOpened (const juce::File& flagFile, const EventSender& send);

/** The process-wide memory of recordUiOpened, for tests. */
void resetUiOpenedForTests();

/** "fuio.flag" in the product's data folder. */
juce::File firstUiOpenFlagFile();
} // namespace bq2::editor
