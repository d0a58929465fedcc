#include "SettingsWriteBeside.h"

#include "../logging/Logger.h"

namespace qv_util
{
namespace
{
    /** The document the framework's save writes: one element per key, a value that reads as
        XML kept as an element of its own. */
    juce::XmlElement documentOf (const juce::StringPairArray& values)
    {
        juce::XmlElement document ("PROPERTIES");
        for (int i = 0; i < values.size(); ++i)
        {
            auto* entry = document.createNewChildElement ("VALUE");
            entry->setAttribute ("name", values.getAllKeys()[i]);
            if (auto element = juce::parseXML (values.getAllValues()[i]))
                entry->addChildElement (element.release());
            else
                entry->setAttribute ("val", values.getAllValues()[i]);
        }
        return document;
    }
} // namespace

SettingsWriteBeside::SettingsWriteBeside (juce::PropertiesFile* fileToWrite) : file (fileToWrite) {}

SettingsWriteBeside::~SettingsWriteBeside() = default;

void SettingsWriteBeside::setValue (const juce::String& key, const juce::var& value)
{
    if (file == nullptr)
        return;

    const auto text = value.toString();
    {
        // The framework's setValue would save at once, or on the message thread later.
        const juce::ScopedLock sl (file->getLock());
        auto& values = file->getAllProperties();
        if (values.containsKey (key) && values.getValue (key, {}) == text)
            return;
        values.set (key, text);
        file->setNeedsToBeSaved (true);
    }
    file->sendChangeMessage();
    queue.add ([this] { write(); });
}

void SettingsWriteBeside::setXmlValue (const juce::String& key, const juce::XmlElement& value)
{
    setValue (key, juce::var (value.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())));
}

void SettingsWriteBeside::waitUntilWritten()
{
    queue.waitUntilDone();
}

void SettingsWriteBeside::write()
{
    juce::StringPairArray values;
    {
        const juce::ScopedLock sl (file->getLock());
        if (! file->needsToBeSaved())
            return; // saved meanwhile
        values = file->getAllProperties();
    }

    const auto target = file->getFile();
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().createDirectory())
    {
        logError ("SettingsWriteBeside::write - Cannot write the settings file " + target.getFullPathName());
        return;
    }

    // As the framework writes it: a temporary beside the file, flushed to the disk, then
    // renamed over it.
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.openedOk())
        {
            documentOf (values).writeTo (out, {});
            out.flush();
        }
        if (! out.openedOk() || out.getStatus().failed())
        {
            logError ("SettingsWriteBeside::write - Could not write " + temporary.getFile().getFullPathName());
            return;
        }
    }

    // Under the file's lock: a save of newer values cannot come between the check and the rename.
    const juce::ScopedLock sl (file->getLock());
    if (file->getAllProperties() != values)
        return;
    if (temporary.overwriteTargetFileWithTemporary())
        file->setNeedsToBeSaved (false);
    else
        logError ("SettingsWriteBeside::write - Could not replace the settings file " + target.getFullPathName());
}
} // namespace qv_util
