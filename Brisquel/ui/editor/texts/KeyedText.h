#pragma once

#include <Brisquel/ui/theme/text/Texts.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace bq2::text
{
/** A text of the editor's views named by a stable dotted key ("fix.tone.name"), with a count
    for plural texts and values for its placeholders. */
struct KeyedText
{
    using Placeholders = std::vector<std::pair<juce::String, juce::String>>;

    KeyedText() = default;
    explicit KeyedText (juce::String keyIn, Placeholders placeholdersIn = {})
        : key (std::move (keyIn)), placeholders (std::move (placeholdersIn))
    {
    }
    KeyedText (juce::String keyIn, int countIn, Placeholders placeholdersIn)
        : key (std::move (keyIn)), placeholders (std::move (placeholdersIn)), count (countIn), hasCount (true)
    {
    }

    juce::String key;
    Placeholders placeholders;
    int count = 0;
    bool hasCount = false;
};

/** The text in the user's language: the plural form chosen by the count when it has one,
    then the placeholders filled in. Empty for a key without a row. */
[[nodiscard]] juce::String resolve (const KeyedText& text);
/** The text of the key's row ("other" form); empty for a key without a row. Keys match
    whole and case-sensitively. */
[[nodiscard]] juce::String getForKey (const juce::String& key);
/** The same in English whatever the interface language (undo names stay English). */
[[nodiscard]] juce::String getEnglishForKey (const juce::String& key);
/** Every "{name}" replaced by its value, pair by pair in list order; others stay. */
[[nodiscard]] juce::String applyPlaceholders (juce::String text, const KeyedText::Placeholders& placeholders);

namespace detail
{
[[nodiscard]] std::optional<Plural> findKeyRow (const juce::String& key);
}
} // namespace bq2::text
