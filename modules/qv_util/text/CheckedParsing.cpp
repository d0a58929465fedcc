#include "CheckedParsing.h"

#include "Utf8Text.h"

namespace qv_util
{
namespace
{
    std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text, juce::String& error, juce::StringRef requiredTag)
    {
        // The parser makes what it can of broken text; a damaged document must not pass for a
        // stored one.
        juce::XmlDocument document (text);
        auto element = document.getDocumentElement();
        if (element == nullptr || document.getLastParseError().isNotEmpty())
        {
            error = "not well-formed XML"
                    + (document.getLastParseError().isNotEmpty() ? " (" + document.getLastParseError() + ")" : juce::String());
            return nullptr;
        }
        if (requiredTag.isNotEmpty() && ! element->hasTagName (requiredTag))
        {
            error = "its root is <" + element->getTagName() + ">, not <" + juce::String (requiredTag) + ">";
            return nullptr;
        }
        return element;
    }

    // Only plain XML reaches the parser: its recovery from broken markup can nest deeper than
    // any scan of the markup shows.
    bool checkPlainXml (std::string_view bytes, juce::String& error, int depthLimit)
    {
        const auto depth = plainXmlNestingDepth (bytes, depthLimit);
        if (! depth.has_value())
            error = "not well-formed XML";
        else if (*depth > depthLimit)
            error = "nested deeper than " + juce::String (depthLimit) + " levels";
        return depth.has_value() && *depth <= depthLimit;
    }

    // JUCE's JSON parser gathers a number's integer digits into 64 bits and its exponent into
    // an int without checking for overflow; no number the product stores needs more digits.
    constexpr std::size_t maxIntegerDigits = 18;
    constexpr std::size_t maxExponentDigits = 4;

    std::optional<juce::var> parseCheckedJson (const juce::String& text)
    {
        if (! hasJsonNumbersWithin (utf8Bytes (text), maxIntegerDigits, maxExponentDigits))
            return std::nullopt;

        juce::var parsed;
        if (juce::JSON::parse (text, parsed).failed())
            return std::nullopt;
        return parsed;
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseOutsideXml (std::string_view bytes, juce::String& error, juce::StringRef requiredTag, int depthLimit)
{
    const auto text = stringFromUtf8 (bytes);
    if (! text.has_value())
    {
        error = "not valid UTF-8 text";
        return nullptr;
    }
    if (! checkPlainXml (bytes, error, depthLimit))
        return nullptr;
    return parseCheckedXml (*text, error, requiredTag);
}

std::unique_ptr<juce::XmlElement> parseOutsideXml (const juce::String& text, juce::String& error, juce::StringRef requiredTag, int depthLimit)
{
    if (! checkPlainXml (utf8Bytes (text), error, depthLimit))
        return nullptr;
    return parseCheckedXml (text, error, requiredTag);
}

std::optional<juce::var> parseOutsideJson (std::string_view bytes, int depthLimit)
{
    if (! isJsonWithinDepth (bytes, depthLimit))
        return std::nullopt;
    const auto text = stringFromUtf8 (bytes);
    if (! text.has_value())
        return std::nullopt;
    return parseCheckedJson (*text);
}

std::optional<juce::var> parseOutsideJson (const juce::String& text, int depthLimit)
{
    if (! isJsonWithinDepth (utf8Bytes (text), depthLimit))
        return std::nullopt;
    return parseCheckedJson (text);
}
} // namespace qv_util
