/*
 * Lists preset files and moves their content between disk and the subclass's stream operations.
 * Loads come either from the bytes of a background save still pending or from a checked read of
 * the file, and both go through one function that decides whether the file becomes current. Saves
 * go to disk directly or through the background writer, whose pending files also count in listing
 * and lookup. Stepping finds the current preset in a fresh listing and loads its neighbour.
 */
#include "PresetFileManager.h"

#include <qv_util/files/BackgroundFileWrite.h>
#include <qv_util/qv_util.h>

namespace qv_plugin
{
PresetFileManager::PresetFileManager (juce::File folder, juce::String extensionToUse, juce::String defaultName)
    : presetFolder (std::move (folder)),
      extension (std::move (extensionToUse)),
      defaultPresetName (std::move (defaultName))
{
}

PresetFileManager::~PresetFileManager() = default;

juce::File PresetFileManager::getDefaultPresetFile() const
{
    return presetFolder.getChildFile (defaultPresetName + extension);
}

juce::Array<juce::File> PresetFileManager::getPresetFiles() const
{
    // Links are followed, but a link back up the tree must not make the walk endless.
    juce::Array<juce::File> files;
    if (presetFolder.exists())
        files = presetFolder.findChildFiles (juce::File::findFiles, true, "*" + extension, juce::File::FollowSymlinks::noCycles);
    // A preset being overwritten is both on the disk and pending, so it is added only if the walk
    // did not find it. Pending files count even when the folder does not exist yet.
    for (const auto& pending : qv_util::getPendingFileWritesIn (presetFolder))
        if (pending.hasFileExtension (extension))
            files.addIfNotAlreadyThere (pending);
    return files;
}

bool PresetFileManager::hasPreset (const juce::File& file)
{
    return file.existsAsFile() || qv_util::getPendingFileWrite (file).has_value();
}

juce::File PresetFileManager::getCurrentPresetFile() const
{
    return currentPreset;
}

void PresetFileManager::loadPreset (const juce::File& file)
{
    // A preset saved in the background and not on the disk yet is read as it will be there.
    if (const auto pending = qv_util::getPendingFileWrite (file))
    {
        // The stream refers to the pending bytes without copying them, so they must outlive it;
        // both live until the return.
        juce::MemoryInputStream stream (*pending, false);
        readFrom (file, stream);
        return;
    }

    // Read through the descriptor that was checked: nothing can swap a pipe in between.
    juce::String fault;
    const auto bytes = qv_util::readRegularFile (file, maxPresetFileBytes, fault);
    if (! bytes.has_value())
    {
        // Without a reported fault the load ends silently. Either way the current preset stays as
        // it was.
        if (fault.isNotEmpty())
            qv_util::logError ("PresetFileManager::loadPreset - Cannot load preset " + file.getFullPathName() + ": it " + fault);
        return;
    }

    juce::MemoryInputStream stream (bytes->data(), bytes->size(), false);
    readFrom (file, stream);
}

// Shared end of both loading paths. The refusal flag is cleared before each read, so one refused
// file does not block the next, and the file being read is known to the subclass only during
// readFromStream.
void PresetFileManager::readFrom (const juce::File& file, juce::InputStream& stream)
{
    fileBeingRead = file;
    readRefused = false;
    readFromStream (stream);
    fileBeingRead = juce::File();
    if (! readRefused)
        makeCurrent (file);
}

bool PresetFileManager::savePreset (const juce::File& file, bool notify)
{
    // An empty path is refused before any folder is made, and without a log line.
    if (file == juce::File())
        return false;

    if (! qv_util::makeFolder (file.getParentDirectory()))
    {
        qv_util::logError ("PresetFileManager::savePreset - could not create the preset folder "
                           + file.getParentDirectory().getFullPathName());
        return false;
    }

    // This save is newer than one still on its way to the disk.
    qv_util::cancelFileWriteInBackground (file);

    // The subclass writes into the temporary file, not into the preset, so the old preset is still
    // whole while writeToStream runs.
    const auto result = qv_util::replaceFileWithTemporary (file, [this] (juce::OutputStream& stream) {
        writeToStream (stream);
        return true;
    });
    if (result != qv_util::FileReplaceResult::replaced)
    {
        qv_util::logError ("PresetFileManager::savePreset - could not write the preset, the previous file is kept: "
                           + file.getFullPathName());
        return false;
    }

    // Reached only after the replacement succeeded, so a failed save never changes the current
    // preset.
    if (notify)
        makeCurrent (file);

    return true;
}

void PresetFileManager::savePresetInBackground (const juce::File& file, bool notify)
{
    if (file == juce::File())
        return;

    // The state is serialised here, on the calling thread, so parameter changes made after this
    // call do not reach the file being written.
    juce::MemoryOutputStream bytes;
    writeToStream (bytes);
    qv_util::writeFileInBackground (file, bytes.getMemoryBlock());

    if (notify)
        makeCurrent (file);
}

void PresetFileManager::loadNextPreset()
{
    loadAt (1);
}

void PresetFileManager::loadPreviousPreset()
{
    loadAt (-1);
}

// Only the sign of the offset counts: above zero steps forward, otherwise back by one.
void PresetFileManager::loadAt (int offsetFromCurrent)
{
    const auto files = getPresetFiles();
    const auto count = files.size();
    if (count == 0)
        return;

    const auto index = files.indexOf (currentPreset);
    // An absent preset has index -1. With three files, next gives (-1 + 1) % 3 = 0 and previous
    // gives 2; from index 2 next wraps to 0, and from 0 previous wraps to 2. The empty listing has
    // to be ruled out first because of the modulo.
    const auto target = offsetFromCurrent > 0 ? (index + 1) % count
                                              : (index > 0 ? index - 1 : count - 1);
    loadPreset (files.getReference (target));
}

void PresetFileManager::browsePreset()
{
    juce::WeakReference<PresetFileManager> weakThis (this);
    // Held in a member because the chooser has to live on after this function returns, until the
    // user answers.
    fileChooser = std::make_unique<juce::FileChooser> ("Load Preset", presetFolder, "*" + extension, true);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weakThis] (const juce::FileChooser& chooser)
                              {
                                  const auto chosen = chooser.getResult();
                                  if (chosen == juce::File() || weakThis == nullptr)
                                      return;
                                  weakThis->loadPreset (chosen);
                              });
}

void PresetFileManager::browseSavePreset()
{
    juce::WeakReference<PresetFileManager> weakThis (this);
    fileChooser = std::make_unique<juce::FileChooser> ("Save Preset", presetFolder, "*" + extension, true);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [weakThis] (const juce::FileChooser& chooser)
                              {
                                  const auto chosen = chooser.getResult();
                                  if (chosen == juce::File() || weakThis == nullptr)
                                      return;
                                  // The extension is set here, so a name typed without one still
                                  // gives a file that the listing finds.
                                  weakThis->savePreset (chosen.withFileExtension (weakThis->extension), true);
                              });
}

void PresetFileManager::presetChanged (const juce::File&)
{
}

void PresetFileManager::makeCurrent (const juce::File& file)
{
    // Set before the hook runs, so an override that asks for the current preset gets the new one.
    currentPreset = file;
    presetChanged (file);
}
} // namespace qv_plugin
