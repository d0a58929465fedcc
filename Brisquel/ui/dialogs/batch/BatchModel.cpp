/*
 * Fills a BatchModel with callbacks that connect the batch dialog to a BatchRunner, the editor,
 * the stored settings and the system's file choosers. Files arrive in steps: paths are searched
 * for supported audio files, the files found are read into rows, and the rows go to the runner.
 * Starting a run turns the user's choice into BatchSettings that name a preset file, either a
 * listed one or a temporary one made from the editor. The choosers return at once and deliver
 * their result later through a callback.
 */
#include "BatchModel.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/files/batch/AnalysableBatchFileJob.h>
#include <Brisquel/files/batch/BatchInputFiles.h>
#include <Brisquel/files/import/StandaloneFileImporter.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <qv_plugin/presets/PresetFileManager.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/qv_util.h>
#include <qv_util/web/WebLink.h>

#include <algorithm>

namespace bq2::dialogs
{
using text::TextId;

namespace
{
/** Lists preset files; it never reads or writes one. */
class PresetLister : public qv_plugin::PresetFileManager
{
public:
    explicit PresetLister (const juce::File& folder) : PresetFileManager (folder, ".QV", "Default") {}

protected:
    // Both overrides stay empty because only the folder listing of the base class is used here.
    void writeToStream (juce::OutputStream&) override {}
    void readFromStream (juce::InputStream&) override {}
};

void chooseFiles (std::function<void (const juce::StringArray&)> done)
{
    auto chooser = std::make_unique<juce::FileChooser> (text::get (TextId::batchChooseFilesTitle),
                                                        juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                        StandaloneFileImporter::getSupportedWildcard(), true, false,
                                                        nullptr);
    launch (std::move (chooser),
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                | juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::canSelectMultipleItems,
            [done = std::move (done)] (const juce::FileChooser& fc)
            {
                // A cancelled dialog gives no results, so the list stays empty and `done` is not
                // called: the caller hears only of a real choice.
                juce::StringArray paths;
                for (const auto& f : fc.getResults())
                    if (f != juce::File())
                        paths.add (f.getFullPathName());
                if (! paths.isEmpty() && done)
                    done (paths);
            });
}

void chooseFolder (const juce::File& current, std::function<void (const juce::File&)> done)
{
    // A remembered folder may be gone, for example on an unplugged drive; the chooser then opens
    // at the general start folder instead.
    const auto startAt = current.isDirectory() ? current : qv_util::folders::getDialogStartFolder();
    auto chooser = std::make_unique<juce::FileChooser> (text::get (TextId::batchChooseFolderTitle), startAt, juce::String(),
                                                        true, false, nullptr);
    launch (std::move (chooser), juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
            [done = std::move (done)] (const juce::FileChooser& fc)
            {
                const auto result = fc.getResult();
                if (result != juce::File() && done)
                    done (result);
            });
}

// Builds the run's settings and starts the runner. Returns false when the editor has nothing to
// analyse, its preset cannot be written, or the runner refuses to start.
bool startRun (batch::BatchRunner& runner, const BatchLiveHooks& hooks, const BatchChoice& choice)
{
    batch::BatchSettings settings;
    settings.presetFile = juce::File();
    settings.deletePresetWhenDone = false;
    settings.outputFolderMode = choice.saveMode;
    settings.outputFolder = choice.outputFolder.getFullPathName();
    settings.suffix = choice.suffix;

    // Any source but 0 uses the user's own preset file. `deletePresetWhenDone` must stay false on
    // this path, or the run's clean-up would take that file away.
    if (choice.settingsSource != 0)
    {
        settings.presetFile = choice.presetFile;
    }
    else
    {
        const auto analysable = hooks.getCurrentAnalysable ? hooks.getCurrentAnalysable() : nullptr;
        if (analysable == nullptr)
            return false;
        // The editor's settings as they are now: later edits do not reach the running batch.
        settings.presetFile = AnalysableBatchFileJob::makeBatchSettingsPreset (*analysable);
        // This preset exists only for the run, so it is marked for deletion; an empty File below
        // means that none was written.
        settings.deletePresetWhenDone = true;
        if (settings.presetFile == juce::File())
        {
            qv_util::logWarning ("Process several files: the editor's settings could not be written as a preset");
            return false;
        }
    }

    const bool started = runner.start (settings);
    // A run that did not start will not clean up after itself, so the temporary preset is deleted
    // here. The flag check keeps a preset chosen by the user out of this.
    if (! started && settings.deletePresetWhenDone)
        settings.presetFile.deleteFile();
    return started;
}
} // namespace

std::shared_ptr<juce::FileChooser> launch (std::unique_ptr<juce::FileChooser> chooser, int flags,
                                           std::function<void (const juce::FileChooser&)> callback)
{
    // The callback holds a share of the chooser, which keeps it alive while the dialog is open
    // even if the caller drops the returned pointer, as both callers above do. Destroying the
    // chooser early would lose the result.
    std::shared_ptr<juce::FileChooser> shared (std::move (chooser));
    shared->launchAsync (flags,
                         [shared, callback = std::move (callback)] (const juce::FileChooser& fc)
                         {
                             if (callback)
                                 callback (fc);
                         });
    return shared;
}

juce::File rememberedBatchFolder()
{
    const auto text = ApplicationSettings::getInstance()->getValue (SettingsKeys::batchOutputFolder, {});
    // juce::File expects an absolute path, so other text, such as "exports", gives an empty File,
    // which stands for no remembered folder.
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

bool showFileInFolder (const juce::File& file)
{
    // Only the parent folder is passed on, so the file itself is not singled out in the window
    // that opens.
    return qv_util::openFolderInFileManager (file.getParentDirectory());
}

std::vector<BatchPreset> listBatchPresets (const juce::File& presetFolder, const juce::File& defaultPresetFile)
{
    // The default preset goes in before the sorting, so it is always index 0 and the list is never
    // empty, even without a preset folder.
    std::vector<BatchPreset> result { { defaultPresetFile.getFileNameWithoutExtension(), defaultPresetFile } };

    struct Entry
    {
        juce::String folder, name;
        juce::File file;
    };
    std::vector<Entry> entries;
    for (const auto& file : PresetLister (presetFolder).getPresetFiles())
    {
        // Already listed first; without this, a default preset stored inside the folder would
        // appear twice.
        if (file == defaultPresetFile)
            continue;
        // The relative path is "." for a preset directly in the preset folder; clearing it keeps
        // "./" out of the shown name.
        auto folder = file.getParentDirectory().getRelativePathFrom (presetFolder);
        if (folder == ".")
            folder = {};
        entries.push_back ({ folder, file.getFileNameWithoutExtension(), file });
    }
    // Sorts by folder, then by name, ignoring case and comparing digits as numbers: "Pad 2" comes
    // before "Pad 10". Top-level presets have an empty folder and so come before those in
    // subfolders.
    std::sort (entries.begin(), entries.end(),
               [] (const Entry& a, const Entry& b)
               {
                   if (const int c = a.folder.compareNatural (b.folder, false); c != 0)
                       return c < 0;
                   return a.name.compareNatural (b.name, false) < 0;
               });
    // "Kick" in the subfolder "Drums" is shown as "Drums/Kick", while a top-level "Kick" stays
    // "Kick".
    for (const auto& e : entries)
        result.push_back ({ e.folder.isEmpty() ? e.name : e.folder + "/" + e.name, e.file });
    return result;
}

// The callbacks capture the runner by reference, so it must outlive the model and any copy of it.
BatchModel makeBatchModel (batch::BatchRunner& runner, BatchLiveHooks hooksToUse)
{
    // The hooks are shared, so the two callbacks that use them, and copies of the model, work on
    // one set.
    const auto hooks = std::make_shared<BatchLiveHooks> (std::move (hooksToUse));
    BatchModel m;
    m.getFiles = [&runner] { return runner.getRows(); };
    m.isRunning = [&runner] { return runner.isRunning(); };
    m.getCurrentIndex = [&runner] { return runner.getCurrentIndex(); };
    m.canRemove = [&runner] (int index) { return runner.canRemoveRow (index); };
    m.remove = [&runner] (int index) { (void) runner.removeRow (index); };
    m.collectFiles = [] (const juce::StringArray& paths, const juce::Array<juce::File>& listed,
                         const std::atomic<bool>& cancelled)
    {
        batch::CollectLimits limits;
        // Only the address of the caller's flag is stored, so setting it from another thread can
        // reach a search under way.
        limits.cancelled = &cancelled;
        return batch::collectInputFiles (
            paths, [] (const juce::File& f) { return StandaloneFileImporter::isSupportedAudioFile (f.getFullPathName()); },
            listed, limits);
    };
    // The provider is fetched once, here, so that reading on a background thread does not touch
    // the runner object.
    m.readRows = [provider = runner.getDurationProvider()] (const juce::Array<juce::File>& files, const std::atomic<bool>& cancelled)
    { return batch::BatchRunner::readRows (files, provider, &cancelled); };
    m.addRows = [&runner] (const std::vector<batch::BatchFile>& rows) { return runner.addRows (rows); };
    m.chooseFiles = [] (std::function<void (const juce::StringArray&)> done) { chooseFiles (std::move (done)); };
    m.chooseFolder = [] (const juce::File& current, std::function<void (const juce::File&)> done)
    { chooseFolder (current, std::move (done)); };
    m.start = [&runner, hooks] (const BatchChoice& choice) { return startRun (runner, *hooks, choice); };
    m.stop = [&runner] { runner.stop(); };
    m.reveal = [] (const juce::File& file) { showFileInFolder (file); };
    // Asks the editor anew on each call, with the same two checks as `startRun`; the editor's file
    // may still go away between the two, which is why `startRun` checks again.
    m.hasEditorFile = [hooks] { return hooks->getCurrentAnalysable && hooks->getCurrentAnalysable() != nullptr; };
    m.getPresets = []
    { return listBatchPresets (qv_util::folders::getPresetsFolder(), qv_util::folders::getDefaultPresetFile()); };
    m.getRememberedFolder = [] { return rememberedBatchFolder(); };
    m.rememberFolder = [] (const juce::File& folder)
    { ApplicationSettings::getInstance()->setValue (SettingsKeys::batchOutputFolder, folder.getFullPathName()); };
    return m;
}
} // namespace bq2::dialogs
