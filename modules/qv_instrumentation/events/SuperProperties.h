#pragma once

#include "Event.h"

namespace qv_instrumentation
{
/** The properties every event carries: "env", "host", "juce_version", "plugin_name",
    "plugin_version", then every registered extra super property over them. */
[[nodiscard]] Properties buildSuperProperties();

/** The device profile sent once per client with the engage request. */
[[nodiscard]] Properties buildDeviceProperties();

/** Extra super properties, process-wide and independent of any tracker. Thread-safe. */
void registerSuperProperty (const juce::String& key, PropertyValue value);
/** A non-empty text adds or replaces; an empty text removes the key. */
void setStringSuperProperty (const juce::String& key, const juce::String& text);
void unregisterSuperProperty (const juce::String& key);
[[nodiscard]] Properties getRegisteredSuperProperties();
} // namespace qv_instrumentation
