/*
 * Makes events, writes each as one line of JSON and reads such lines back. Writing goes from the
 * property map through juce::var objects to text. Reading parses the bytes, then takes the fields
 * one by one, and gives up on the line when the name or the time cannot be used, while other gaps
 * are tolerated.
 */
#include "Event.h"

#include <qv_util/text/CheckedParsing.h>

#include <cmath>

namespace qv_instrumentation
{
juce::var toVar (const PropertyValue& value)
{
    return std::visit ([] (const auto& v) { return juce::var (v); }, value);
}

juce::var toJsonObject (const Properties& properties)
{
    auto object = new juce::DynamicObject();
    // DynamicObject keeps the order of insertion, which is how the map's key order reaches the
    // JSON text.
    for (const auto& [key, value] : properties)
        object->setProperty (key, toVar (value));
    return juce::var (object);
}

juce::String makeUuid (bool withDashes)
{
    // juce::Uuid is a random version-4 UUID; toString() gives 32 lower-case digits.
    const juce::Uuid uuid;
    return withDashes ? uuid.toDashedString() : uuid.toString();
}

Event Event::create (const juce::String& name, Properties properties)
{
    Event e;
    e.name = name;
    e.time = juce::Time::currentTimeMillis();
    e.insertId = makeUuid (false);
    e.properties = std::move (properties);
    return e;
}

juce::String Event::toJsonLine() const
{
    auto object = new juce::DynamicObject();
    object->setProperty ("event", name);
    object->setProperty ("time", juce::var (time));
    object->setProperty ("insert_id", insertId);
    object->setProperty ("properties", toJsonObject (properties));
    // The flag true puts everything on one line, and JSON escapes line breaks inside texts, so one
    // event stays one line of the spool file.
    return juce::JSON::toString (juce::var (object), true, 15);
}

namespace
{
// A time stamp is milliseconds since 1970 as a whole number in 64 bits; a spooled line may
// hold anything, so a fraction or a number beyond that range makes the line unreadable.
std::optional<juce::int64> timeFromJson (const juce::var& value)
{
    // A line without a "time" is still readable and gets time 0.
    if (value.isVoid())
        return 0;
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value);
    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);
        constexpr auto limit = 9.2e18; // just under 2^63
        if (std::isfinite (number) && std::abs (number) < limit)
            return static_cast<juce::int64> (number);
    }
    return std::nullopt;
}
} // namespace

std::optional<Event> Event::fromJsonLine (const juce::String& line)
{
    return fromJsonBytes (qv_util::utf8Bytes (line));
}

std::optional<Event> Event::fromJsonBytes (std::string_view line)
{
    const auto parsed = qv_util::parseOutsideJson (line);
    if (! parsed.has_value())
        return std::nullopt;

    // A valid JSON array or number has no object and is refused here. The pointer leads into the
    // object held by parsed, which must stay alive while it is used.
    const auto* object = parsed->getDynamicObject();
    if (object == nullptr)
        return std::nullopt;

    Event e;
    e.name = object->getProperty ("event").toString();
    if (e.name.isEmpty())
        return std::nullopt;

    const auto time = timeFromJson (object->getProperty ("time"));
    if (! time.has_value())
        return std::nullopt;
    e.time = *time;
    // A missing "insert_id" leaves an empty text and does not reject the line.
    e.insertId = object->getProperty ("insert_id").toString();

    if (auto* props = object->getProperty ("properties").getDynamicObject())
    {
        for (const auto& p : props->getProperties())
        {
            const auto& v = p.value;
            if (v.isBool())
                e.properties[p.name.toString()] = static_cast<bool> (v);
            else if (v.isInt() || v.isInt64() || v.isDouble())
                e.properties[p.name.toString()] = static_cast<double> (v);
            else if (v.isString())
                e.properties[p.name.toString()] = v.toString();
        }
    }

    return e;
}
} // namespace qv_instrumentation
