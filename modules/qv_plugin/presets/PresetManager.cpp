/*
 * Steps through the preset files of a folder by index and keeps the chosen file's path as a
 * property of the state tree. The load functions set the index and leave wrapping, reading and
 * applying to loadCurrent; loads and saves both end by storing the location and sending an event.
 * The tree listener turns changes of that property into onPresetLocationChanged, whoever made
 * them, undo included. An index is only a position in one scan of the folder, so it is looked up
 * again after each successful load or save.
 */
#include "PresetManager.h"

#include <qv_instrumentation/qv_instrumentation.h>

#include <filesystem>
#include <qv_util/files/ProductFolders.h>

namespace qv_plugin
{
const juce::Identifier PresetManager::lastPresetLocationId ("LAST_PRESET_LOCATION");

namespace
{
// Inside the folder at any depth once "..", "." and links are resolved.
bool liesInside (const juce::File& folder, const juce::File& file)
{
    std::error_code error;
    const auto base = std::filesystem::weakly_canonical (folder.getFullPathName().toStdString(), error);
    if (error)
        return false;
    const auto path = std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), error);
    if (error)
        return false;
    // For folder /p, /p/a/b.QV gives "a/b.QV" and passes, /q/b.QV gives "../q/b.QV" and fails, and
    // /p itself gives "." and fails. Comparing path elements rather than text keeps /p2 from
    // passing as part of /p.
    const auto relative = path.lexically_relative (base);
    return ! relative.empty() && *relative.begin() != ".." && relative != ".";
}
} // namespace

PresetManager::PresetManager (juce::File folder, juce::ValueTree tree, juce::UndoManager* undo, juce::String ext)
    : trackEvent ([] (const juce::String& name, const juce::StringPairArray& properties)
                  { qv_instrumentation::trackEvent (name, properties); }),
      undoManager (undo), presetFolder (std::move (folder)), extension (std::move (ext)), stateTree (std::move (tree))
{
    // The folder has to be there before the index is looked up in it below.
    if (! presetFolder.isDirectory())
        presetFolder.createDirectory();
    // Registered on the member, since JUCE ties listeners to the ValueTree object and not to the
    // data it shares. That object still hears changes made through other handles to the same tree.
    stateTree.addListener (this);
    refreshCurrentIndex();
}

PresetManager::~PresetManager()
{
    stateTree.removeListener (this);
}

juce::Array<juce::File> PresetManager::getPresetFiles() const
{
    return presetFolder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*" + extension,
                                        juce::File::FollowSymlinks::yes);
}

// Scans the folder on each call. Answers -1 for an empty path, without a scan, and for a file not
// in the listing.
int PresetManager::indexOf (const juce::File& file) const
{
    return file == juce::File() ? -1 : getPresetFiles().indexOf (file);
}

// Not const, because a stored path that fails the checks is removed. The removal calls
// onPresetLocationChanged; a callback that asks for the location again finds no property and gets
// an empty file, so this does not recurse further.
juce::File PresetManager::getLastPresetLocation()
{
    if (! stateTree.hasProperty (lastPresetLocationId))
        return {};

    const auto path = stateTree[lastPresetLocationId].toString();
    // Tested as text first, because juce::File expects an absolute path.
    if (qv_util::folders::isFullPathFromOutside (path))
    {
        const juce::File file (path);
        if (liesInside (presetFolder, file))
            return file;
    }
    stateTree.removeProperty (lastPresetLocationId, undoManager);
    return {};
}

juce::String PresetManager::getCurrentPresetName()
{
    const auto location = getLastPresetLocation();
    return location == juce::File() ? juce::String ("Default") : location.getFileNameWithoutExtension();
}

void PresetManager::refreshCurrentIndex()
{
    currentIndex = indexOf (getLastPresetLocation());
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    currentIndex = indexOf (file);
    return loadCurrent();
}

bool PresetManager::loadNextPreset()
{
    // May go one past the end; loadCurrent brings it back into range. With three files, 2 becomes
    // 3 and then 0.
    ++currentIndex;
    return loadCurrent();
}

bool PresetManager::loadPreviousPreset()
{
    // From 0 this gives -1, and without a current preset -2; loadCurrent turns both into the last
    // file.
    --currentIndex;
    return loadCurrent();
}

bool PresetManager::loadRandomPreset()
{
    // A single file is handled apart because the range from 0 to 0 would be empty. The file
    // already loaded may be picked again.
    const int count = getPresetFiles().size();
    if (count == 0)
        return false;
    // JUCE ranges exclude their end: with several files the last is never picked.
    currentIndex = count == 1 ? 0 : juce::Random().nextInt (juce::Range<int> (0, count - 1));
    return loadCurrent();
}

// Common end of all loads. When reading or applying fails, the stored location keeps naming the
// previous preset while the index stays on the failed file, so the next step moves past it.
bool PresetManager::loadCurrent()
{
    const auto files = getPresetFiles();
    if (files.isEmpty())
        return false;
    if (currentIndex < 0)
        currentIndex = files.size() - 1;
    else if (currentIndex > files.size() - 1)
        currentIndex = 0;

    const auto file = files[currentIndex];
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return false;

    // Stays true until this function returns, on every path, so onPresetLocationChanged raised by
    // storeLocation still sees a load in progress. The onPresetLoaded call in browseLoad comes
    // after it has been reset.
    const juce::ScopedValueSetter<bool> loading (isLoadingPreset, true);
    if (! loadStateData (data.getData(), data.getSize()))
        return false;

    // Stored after the state is applied, so this file's path replaces whatever the load put into
    // that property.
    storeLocation (file);
    sendEvent ("preset_loaded", file);
    return true;
}

void PresetManager::storeLocation (const juce::File& file)
{
    if (file.existsAsFile())
    {
        // Updated before the property, so a listener called by the change already sees the
        // matching index. Storing the same path again changes nothing and notifies nobody.
        currentIndex = indexOf (file);
        stateTree.setProperty (lastPresetLocationId, file.getFullPathName(), undoManager);
        return;
    }
    // The file is gone by now. The callback is called directly as well, because removing a
    // property that was not set sends no change.
    stateTree.removeProperty (lastPresetLocationId, undoManager);
    currentIndex = -1;
    onPresetLocationChanged();
}

bool PresetManager::savePresetAs (const juce::File& chosen)
{
    // The name becomes a file name: made legal, and refused when nothing usable is left.
    const auto name = juce::File::createLegalFileName (chosen.getFileNameWithoutExtension()).trim();
    if (name.isEmpty() || name.containsOnly ("."))
        return false;

    // The chosen name loses its own extension and gets the manager's: with ".QV", both "Bass" and
    // "Bass.txt" become "Bass.QV".
    const auto file = chosen.getParentDirectory().getChildFile (name + extension);
    // Checked before any folder is created, so a refused place is left untouched.
    if (file.isDirectory() || ! liesInside (presetFolder, file))
        return false;

    // The state is fetched before the temporary file exists, so a subclass that cannot deliver it
    // leaves no file behind.
    juce::MemoryBlock data;
    if (! file.getParentDirectory().createDirectory() || ! getStateData (data))
        return false;

    // Written beside the target and renamed over it, so an existing preset (the default one
    // included) is replaced whole or not at all.
    juce::TemporaryFile temporary (file);
    if (! temporary.getFile().replaceWithData (data.getData(), data.getSize())
        || ! temporary.overwriteTargetFileWithTemporary())
        return false;

    // A new file can shift the positions in the listing, so the index is looked up again here.
    storeLocation (file);
    sendEvent ("preset_saved", file);
    return true;
}

void PresetManager::resetToDefault()
{
    // When a location was stored, onPresetLocationChanged runs here, before the default state is
    // restored.
    stateTree.removeProperty (lastPresetLocationId, undoManager);
    restoreDefaultState();
}

void PresetManager::sendEvent (const juce::String& name, const juce::File& file)
{
    // The function is a public member and may be set to an empty one; calling that would throw.
    if (! trackEvent)
        return;
    juce::StringPairArray properties;
    properties.set ("preset_name", file.getFileNameWithoutExtension());
    const auto folder = file.getParentDirectory();
    // Only the nearest folder is named: Presets/Bass/Deep/x.QV reports "Deep", and a file directly
    // in the preset folder reports "None".
    properties.set ("preset_category", folder == presetFolder ? juce::String ("None") : folder.getFileName());
    trackEvent (name, properties);
}

void PresetManager::browseLoad()
{
    fileChooser = std::make_shared<juce::FileChooser> ("Select the preset you want to load", presetFolder, "*" + extension, true);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::filenameBoxIsReadOnly,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  const auto result = chooser.getResult();
                                  if (result == juce::File())
                                      return;
                                  currentIndex = indexOf (result);
                                  // Only this dialog path calls onPresetLoaded; loadPresetFile and
                                  // the stepping functions just return their result.
                                  if (loadCurrent())
                                      onPresetLoaded();
                              });
}

void PresetManager::browseSave()
{
    // The filter shows all files; savePresetAs puts the extension on and refuses places outside
    // the preset folder.
    fileChooser = std::make_shared<juce::FileChooser> ("Please enter preset location and name", presetFolder, "*", true);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  const auto result = chooser.getResult();
                                  if (result != juce::File() && savePresetAs (result))
                                      onPresetSaved();
                              });
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // JUCE also reports changes in child trees here. The tree is not compared, so the property
    // counts wherever it changes below the state tree.
    if (property == lastPresetLocationId)
        onPresetLocationChanged();
}
} // namespace qv_plugin
