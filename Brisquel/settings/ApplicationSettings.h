#pragma once

#include "SettingsKeys.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

/** The user settings file, <user application data>/Quorvane/Brisquel/Brisquel.settings
    (XML, case-sensitive keys), shared by every component of the process.

    A missing, unreadable or corrupt file, or a folder in its place, gives an empty set:
    every getter returns its default. setValue() writes the file at once; changes made
    directly on getPropertiesFile() are written 2000 ms after the last one. Writes go
    through a temporary file and a rename; when writing fails the values stay in memory
    and the next change tries again. Thread-safe.
*/
class ApplicationSettings
{
public:
    /** The living instance, or a new one that loads the file. Any thread. */
    static std::shared_ptr<ApplicationSettings> getInstance();

    /** Opens the settings file at its product location. */
    ApplicationSettings();
    /** Opens a settings file at an explicit path. */
    explicit ApplicationSettings (const juce::File& file);
    ~ApplicationSettings();

    bool containsKey (const juce::String& key) const;
    bool getBoolValue (const juce::String& key, bool defaultValue) const;
    int getIntValue (const juce::String& key, int defaultValue) const;
    juce::String getValue (const juce::String& key, const juce::String& defaultValue = {}) const;
    /** The stored text as a var, or the default's text when the key is missing. */
    juce::var getVar (const juce::String& key, const juce::var& defaultValue) const;

    /** Stores the value and, when it changed, writes the file at once. */
    void setValue (const juce::String& key, const juce::var& value);

    /** The `attribute` text of every entry of the list under `key`, oldest first. */
    juce::Array<juce::var> getStringList (const juce::String& attribute, const juce::String& key) const;

    /** Appends the value to the list under `key`, removing earlier entries with the same text. */
    void addToStringList (const juce::String& attribute, const juce::var& value, const juce::String& key);

    juce::PropertiesFile& getPropertiesFile() noexcept { return *properties; }

    static juce::PropertiesFile::Options getOptions();

private:
    void saveNow();

    std::unique_ptr<juce::PropertiesFile> properties;
    std::atomic<bool> reportedWriteFailure { false };

    JUCE_DECLARE_NON_COPYABLE (ApplicationSettings)
};

/** For the settings dialog: the stored int, negative values read as 0. */
int getNonNegativeInt (const juce::String& key, int defaultValue);
void setInt (const juce::String& key, int value);
