#pragma once

#include "../misc/BackgroundQueue.h"

#include <juce_data_structures/juce_data_structures.h>

namespace qv_util
{
/** Changes values of a settings file stored as XML at once, for every reader of the file
    object, and writes the file on a thread of its own, so that the caller never waits for a
    busy disk (the framework's save flushes the file to the disk). The file gets the bytes the
    framework's own save would give it. A write whose values were changed meanwhile by
    someone else is dropped: that change brings a save of its own. The end waits for the
    writes still to be made, so the file object must outlive the writer. [any thread] */
class SettingsWriteBeside
{
public:
    explicit SettingsWriteBeside (juce::PropertiesFile* file);
    ~SettingsWriteBeside();

    /** Sets the value as PropertiesFile::setValue does and writes the file beside the caller. */
    void setValue (const juce::String& key, const juce::var& value);
    void setXmlValue (const juce::String& key, const juce::XmlElement& value);

    /** Waits until every write asked for so far is made (or dropped). */
    void waitUntilWritten();

private:
    void write();

    juce::PropertiesFile* const file;
    BackgroundQueue queue;

    JUCE_DECLARE_NON_COPYABLE (SettingsWriteBeside)
};
} // namespace qv_util
