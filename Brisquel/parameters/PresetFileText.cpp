#include "PresetFileText.h"

#include <qv_util/qv_util.h>

namespace preset_file_text
{
namespace
{
    /** Opening tags in the text ('<' and a name): an upper bound of the elements a parser would
        make, found in one pass before the parser allocates any of them. */
    int countOpeningTags (const std::string& bytes, int stopAbove) noexcept
    {
        int count = 0;
        for (std::size_t i = 0; i + 1 < bytes.size() && count <= stopAbove; ++i)
        {
            const auto next = bytes[i + 1];
            if (bytes[i] == '<' && ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_' || next == ':'))
                ++count;
        }
        return count;
    }

    juce::String tooLargeFault()
    {
        return "it holds more than " + juce::String ((juce::int64) maxPresetBytes) + " bytes, more than any preset";
    }
} // namespace

std::optional<std::string> readPresetBytes (juce::InputStream& stream, juce::String& fault)
{
    auto bytes = qv_util::readZeroTerminatedBytes (stream, maxPresetBytes);
    if (! bytes.has_value())
        fault = tooLargeFault();
    return bytes;
}

juce::String findLimitFault (const std::string& bytes)
{
    if (countOpeningTags (bytes, maxPresetElements) > maxPresetElements)
        return "it holds more than " + juce::String (maxPresetElements) + " elements, more than any preset";
    return {};
}

juce::ValueTree parsePresetTree (const std::string& bytes, juce::String& fault)
{
    if (bytes.empty())
    {
        fault = "the file is empty";
        return {};
    }

    if (fault = findLimitFault (bytes); fault.isNotEmpty())
        return {};

    // A preset is outside input: its text is checked before the XML parser sees it.
    const auto element = qv_util::parseOutsideXml (bytes, fault);
    return element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
}

juce::ValueTree readPresetTree (const juce::File& file, juce::String& fault)
{
    // Read through the descriptor that was checked: nothing can swap a pipe in between.
    juce::String readFault;
    bool tooLarge = false;
    const auto whole = qv_util::readRegularFile (file, (juce::int64) maxPresetBytes, readFault, &tooLarge);
    if (! whole.has_value())
    {
        fault = tooLarge                ? tooLargeFault()
              : readFault.isNotEmpty() ? "it " + readFault
                                        : juce::String ("the file does not exist");
        return {};
    }

    // Up to the first zero byte, as every reader of a preset takes it.
    juce::MemoryInputStream stream (whole->data(), whole->size(), false);
    const auto bytes = readPresetBytes (stream, fault);
    return bytes.has_value() ? parsePresetTree (*bytes, fault) : juce::ValueTree();
}
} // namespace preset_file_text
