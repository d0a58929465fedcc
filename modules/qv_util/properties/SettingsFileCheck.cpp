#include "SettingsFileCheck.h"

#include "../files/RegularFile.h"
#include "../logging/Logger.h"
#include "../text/CheckedParsing.h"

namespace qv_util
{
namespace
{
    // JUCE's loader writes a stored XML value back out on one line, and crashes on an element
    // whose text is followed by an element with children of its own. The product stores no
    // such mixture of text and elements.
    bool mixesTextAndElements (const juce::XmlElement& element)
    {
        bool text = false, elements = false;
        for (const auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
                text = true;
            else if (mixesTextAndElements (*child))
                return true;
            else
                elements = true;
        }
        return text && elements;
    }
} // namespace

juce::String findSettingsFileFault (const juce::File& file)
{
    // A named pipe or a device in its place would hold the program in open() for ever.
    const auto check = checkRegularFile (file);
    if (check.kind == FileCheck::missing || check.kind == FileCheck::folder)
        return {};
    if (check.kind == FileCheck::notRegular)
        return "it is not a regular file";
    if (check.kind == FileCheck::unreadable)
        return {}; // the settings loader reports it and starts from defaults itself

    const auto size = file.getSize();
    if (size > maxSettingsFileBytes)
        return "it holds " + juce::String (size) + " bytes, more than any settings file";

    juce::String fault;
    const auto bytes = readRegularFile (file, maxSettingsFileBytes, fault);
    if (! bytes.has_value())
        return fault.isNotEmpty() ? "it " + fault : juce::String();

    juce::String error;
    const auto root = parseOutsideXml (*bytes, error, "PROPERTIES");
    if (root == nullptr)
        return "it is " + error;
    if (mixesTextAndElements (*root))
        return "it mixes text and elements in a stored value";
    return {};
}

juce::File setAsideUnreadableSettingsFile (const juce::File& file, const juce::String& origin)
{
    const auto fault = findSettingsFileFault (file);
    if (fault.isEmpty())
        return file;

    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false);
    const auto what = origin + " - The settings file " + file.getFullPathName() + " cannot be read (" + fault + ")";
    if (! file.moveFileTo (aside))
    {
        logError (what + " and could not be moved aside; the settings start from their defaults and are not saved");
        return {};
    }

    logError (what + "; it was kept as " + aside.getFullPathName() + " and the settings start from their defaults");
    return file;
}
} // namespace qv_util
