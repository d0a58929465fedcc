/*
 * Takes one audio file from a chooser or a drop, checks that it exists and is not too large, and
 * passes it to a controller looked up anew for that import. Both routes meet in importFile, which
 * also stores the file's folder in the settings. The drag callbacks maintain the hovered file, and
 * updateDropState derives the drop state from it and from the active analysables.
 */
#include "StandaloneFileImporter.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <qv_util/files/ProductFolders.h>

namespace
{
constexpr const char* lastImportFolderKey = "lastSelectedImportFolder";

const juce::StringArray& supportedExtensions()
{
    static const juce::StringArray extensions { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".m4a", ".mp3", ".mp4" };
    return extensions;
}
} // namespace

StandaloneFileImporter::StandaloneFileImporter (PluginModelObject* owner, ControllerLookup lookup)
    : PluginModelObject (owner),
      settings (ApplicationSettings::getInstance()),
      hoveredFile (std::make_shared<juce::File>()),
      findController (std::move (lookup))
{
    showWarning = [] (const juce::String& title, const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text);
    };

    const auto stored = settings != nullptr ? settings->getValue (lastImportFolderKey, {}) : juce::String();

    // A stored value that fails this check leaves lastImportFolder empty, so browsing starts in
    // the general dialog folder instead.
    if (qv_util::folders::isFullPathFromOutside (stored))
        lastImportFolder = juce::File (stored);

    updateDropState();
}

StandaloneFileImporter::~StandaloneFileImporter() = default;

bool StandaloneFileImporter::isSupportedAudioFile (const juce::String& path)
{
    // Only the end of the name counts, in either case: "take.WAV" passes, and the content is not
    // looked at here.
    for (const auto& extension : supportedExtensions())
        if (path.endsWithIgnoreCase (extension))
            return true;

    return false;
}

juce::String StandaloneFileImporter::getSupportedWildcard()
{
    // Each extension holds exactly one dot, so ".wav;.aiff" becomes "*.wav;*.aiff".
    return supportedExtensions().joinIntoString (";").replace (".", "*.");
}

void StandaloneFileImporter::browseForAudioFile()
{
    const auto start = lastImportFolder.exists() ? lastImportFolder
                                                 : qv_util::folders::getDialogStartFolder();
    juce::FileChooser chooser ("Please select the audio file to import..", start, getSupportedWildcard(), true);

    // Modal: the import runs inside this call, once the user has chosen.
    if (chooser.browseForFileToOpen())
        importFile (chooser.getResult());
}

bool StandaloneFileImporter::importFile (const juce::File& file)
{
    if (! file.exists())
        return false;

    // A file of exactly 2147483648 bytes still passes; one byte more is refused.
    if (file.getSize() > maxFileSize)
    {
        if (showWarning)
            showWarning ("File Too Large", "The selected file exceeds the 2GB size limit and cannot be imported.");

        return false;
    }

    auto controller = findController ? findController() : nullptr;

    if (controller == nullptr)
        return false;

    // A failed open warns but does not return: the folder is still remembered and the result is
    // still true.
    if (const auto opened = controller->initFromAudioFile (file); opened.failed() && showWarning)
        showWarning ("File Not Opened", opened.getErrorMessage());

    lastImportFolder = file.getParentDirectory();

    if (settings != nullptr)
        settings->setValue (lastImportFolderKey, lastImportFolder.getFullPathName());

    return true;
}

bool StandaloneFileImporter::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! files.isEmpty() && isSupportedAudioFile (files[0]);
}

void StandaloneFileImporter::fileDragEnter (const juce::StringArray& files, int, int)
{
    // juce::File expects an absolute path, so any other dropped text counts as no hovered file.
    if (! files.isEmpty())
        *hoveredFile = juce::File::isAbsolutePath (files[0]) ? juce::File (files[0]) : juce::File();

    updateDropState();
}

void StandaloneFileImporter::fileDragExit (const juce::StringArray& files)
{
    if (! files.isEmpty())
        *hoveredFile = juce::File();

    updateDropState();
}

void StandaloneFileImporter::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return;

    if (importFile (juce::File (files[0])))
    {
        *hoveredFile = juce::File();
        updateDropState();
    }
}

void StandaloneFileImporter::analysablePlaybackRegionChanged()
{
    updateDropState();
}

void StandaloneFileImporter::updateDropState()
{
    // A hovering file takes precedence over a loaded analysable, so state 2 shows only once the
    // hover has been cleared.
    if (*hoveredFile != juce::File())
    {
        dropState = 1;
        return;
    }

    const auto active = getActiveAnalysables();
    dropState = ! active.isEmpty() && active.getFirst() != nullptr ? 2 : 0;
}
