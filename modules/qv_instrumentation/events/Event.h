#pragma once

#include <juce_core/juce_core.h>
#include <map>
#include <optional>
#include <string_view>
#include <variant>

namespace qv_instrumentation
{
/** One property value: a number, a flag or a text. */
using PropertyValue = std::variant<double, bool, juce::String>;

/** Properties in key order (juce::String comparison), so they are always written in that
    order whatever order they were set in. */
using Properties = std::map<juce::String, PropertyValue>;

[[nodiscard]] juce::var toVar (const PropertyValue& value);

/** The properties as a JSON object, in key order. */
[[nodiscard]] juce::var toJsonObject (const Properties& properties);

/** A fresh random version-4 UUID: 32 lower-case hexadecimal digits, or the dashed 8-4-4-4-12 form. */
[[nodiscard]] juce::String makeUuid (bool withDashes);

/** One tracked event. */
struct Event
{
    juce::String name;
    juce::int64 time = 0;   // milliseconds since 1970-01-01 UTC
    juce::String insertId;  // 32 hexadecimal digits; lets the service drop duplicates
    Properties properties;

    /** A new event stamped with the current time and a fresh insert id. */
    static Event create (const juce::String& name, Properties properties);

    /** The spool-file form: "event", "time", "insert_id", "properties", on one line. */
    [[nodiscard]] juce::String toJsonLine() const;

    /** Reads one spool line; nothing when it is not an object with a non-empty "event".
        Properties of other kinds than number, bool and text are left out. */
    static std::optional<Event> fromJsonLine (const juce::String& line);
    /** The same from a line's bytes as they lie in a file: nothing when they are not UTF-8. */
    static std::optional<Event> fromJsonBytes (std::string_view line);
};
} // namespace qv_instrumentation
