/*
 * Turns dotted keys into display text: the key's row is found, a form is chosen, and resolve then
 * fills in the placeholders. An unknown key ends as an empty string.
 */
#include "KeyedText.h"

namespace bq2::text
{
juce::String applyPlaceholders (juce::String text, const KeyedText::Placeholders& placeholders)
{
    // Later pairs also see text put in by earlier ones: {a} = "{b}" followed by {b} = "x" gives
    // "x" for "{a}".
    for (const auto& [name, value] : placeholders)
        text = text.replace ("{" + name + "}", value);
    return text;
}

juce::String resolve (const KeyedText& text)
{
    const auto row = detail::findKeyRow (text.key);
    if (! row.has_value())
        return {};

    const auto resolved = text.hasCount ? formatCount (*row, text.count) : get (row->other);
    return applyPlaceholders (resolved, text.placeholders);
}

juce::String getForKey (const juce::String& key)
{
    const auto row = detail::findKeyRow (key);
    return row.has_value() ? get (row->other) : juce::String();
}

juce::String getEnglishForKey (const juce::String& key)
{
    const auto row = detail::findKeyRow (key);
    return row.has_value() ? getEnglish (row->other) : juce::String();
}
} // namespace bq2::text
