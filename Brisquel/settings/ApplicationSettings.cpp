/*
 * Keeps the user settings in a JUCE properties file and shares one instance among its holders.
 * Construction first has a damaged file set aside, then loads what is left and logs when that
 * fails. Changes made through setValue() and addToStringList() end in saveNow(), which writes
 * before they return. Lists are stored as XML under a single key, so adding an entry reads, edits
 * and stores the whole list.
 */
#include "ApplicationSettings.h"

#include <qv_util/qv_util.h>

std::shared_ptr<ApplicationSettings> ApplicationSettings::getInstance()
{
    static juce::SpinLock lock;
    // Weak, so the settings live only as long as a caller holds them; the next call after that
    // loads the file again.
    static std::weak_ptr<ApplicationSettings> instance;

    // Held across both the check and the construction, so that two threads arriving together
    // cannot each create an instance.
    const juce::SpinLock::ScopedLockType guard (lock);
    if (auto living = instance.lock())
        return living;

    auto created = std::make_shared<ApplicationSettings>();
    instance = created;
    return created;
}

juce::PropertiesFile::Options ApplicationSettings::getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Brisquel";
    options.filenameSuffix = ".settings";
    // This delay matters only for changes made directly on the properties file, as saveNow() does
    // not wait for it.
    options.millisecondsBeforeSaving = 2000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.processLock = nullptr;
    return options;
}

// The framework's default location on Linux is not the product's application-data
// folder, so the file is always named explicitly.
ApplicationSettings::ApplicationSettings() : ApplicationSettings (qv_util::folders::getUserSettingsFile()) {}

// The framework's loader trusts the file's XML (a malformed one can crash it), so a damaged
// file is set aside before it is opened.
ApplicationSettings::ApplicationSettings (const juce::File& file)
    : properties (std::make_unique<juce::PropertiesFile> (
        qv_util::setAsideUnreadableSettingsFile (file, "ApplicationSettings::ApplicationSettings"), getOptions()))
{
    // A folder is tested for first to get a message of its own. A missing file counts as valid and
    // logs nothing.
    if (file.isDirectory())
        qv_util::logError ("ApplicationSettings::ApplicationSettings - The settings file " + file.getFullPathName()
                           + " is a folder; using default settings");
    else if (! properties->isValidFile())
        qv_util::logError ("ApplicationSettings::ApplicationSettings - Could not read the settings file "
                           + file.getFullPathName() + "; using default settings");
}

ApplicationSettings::~ApplicationSettings() = default;

bool ApplicationSettings::containsKey (const juce::String& key) const
{
    return properties->containsKey (key);
}

bool ApplicationSettings::getBoolValue (const juce::String& key, bool defaultValue) const
{
    return properties->getBoolValue (key, defaultValue);
}

int ApplicationSettings::getIntValue (const juce::String& key, int defaultValue) const
{
    return properties->getIntValue (key, defaultValue);
}

juce::String ApplicationSettings::getValue (const juce::String& key, const juce::String& defaultValue) const
{
    return properties->getValue (key, defaultValue);
}

juce::var ApplicationSettings::getVar (const juce::String& key, const juce::var& defaultValue) const
{
    // The result holds text whatever type the default had: a default of 44 comes back as "44".
    return juce::var (properties->getValue (key, defaultValue.toString()));
}

void ApplicationSettings::setValue (const juce::String& key, const juce::var& value)
{
    properties->setValue (key, value);
    saveNow();
}

void ApplicationSettings::saveNow()
{
    // Storing an unchanged value leaves nothing to write. After a failed save the change is still
    // pending, so even an unchanged value leads to another attempt.
    if (! properties->needsToBeSaved())
        return;

    if (properties->save())
        return;

    // The values stay in memory and the next change tries again; say so once.
    if (! reportedWriteFailure.exchange (true))
        qv_util::logError ("ApplicationSettings::saveNow - Could not write the settings file "
                           + properties->getFile().getFullPathName());
}

juce::Array<juce::var> ApplicationSettings::getStringList (const juce::String& attribute, const juce::String& key) const
{
    juce::Array<juce::var> entries;
    // A missing key, or a value that does not parse as XML, gives null here and so an empty list.
    if (auto list = properties->getXmlValue (key))
        for (auto* child : list->getChildIterator())
            if (child->hasAttribute (attribute))
                entries.add (child->getStringAttribute (attribute));
    return entries;
}

void ApplicationSettings::addToStringList (const juce::String& attribute, const juce::var& value, const juce::String& key)
{
    auto list = properties->getXmlValue (key);
    if (list == nullptr)
        list = std::make_unique<juce::XmlElement> (key);

    const auto text = value.toString();
    // Runs backwards because removing a child shifts the ones after it. Adding "a" to the list a,
    // b removes the first entry and then appends, leaving b, a.
    for (int i = list->getNumChildElements(); --i >= 0;)
        if (auto* child = list->getChildElement (i); child->hasAttribute (attribute)
                                                     && child->getStringAttribute (attribute) == text)
            list->removeChildElement (child, true);

    list->createNewChildElement ("VALUE")->setAttribute (attribute, text);

    // The list is stored as XML text, so this function still owns the element and frees it on
    // return.
    properties->setValue (key, list.get());
    saveNow();
}

int getNonNegativeInt (const juce::String& key, int defaultValue)
{
    // The limit applies to the default as well as to the stored number: a stored -3 gives 0.
    return juce::jmax (0, ApplicationSettings::getInstance()->getIntValue (key, defaultValue));
}

void setInt (const juce::String& key, int value)
{
    // If nobody else holds the instance, it is loaded, changed, saved and destroyed within this
    // statement.
    ApplicationSettings::getInstance()->setValue (key, value);
}
