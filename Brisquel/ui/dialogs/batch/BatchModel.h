#pragma once

#include <Brisquel/files/batch/BatchRunner.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Analysable;

namespace bq2::dialogs
{
/** What the editor tells the batch model about the file open in it. */
struct BatchLiveHooks
{
    std::function<std::shared_ptr<Analysable>()> getCurrentAnalysable;
};

struct BatchPreset
{
    juce::String name;
    juce::File file;
};

/** The user's choices for a run. */
struct BatchChoice
{
    /** 0: the settings of the file open in the editor; 1: the preset in presetFile. */
    int settingsSource = 0;
    juce::File presetFile;
    /** 0: next to each input; 1: all into outputFolder. */
    int saveMode = 0;
    juce::File outputFolder;
    juce::String suffix;
};

/** Everything the batch dialog reads and does. An empty callback is never called. */
struct BatchModel
{
    std::function<std::vector<batch::BatchFile>()> getFiles;
    std::function<bool()> isRunning;
    std::function<int()> getCurrentIndex;
    std::function<bool (int)> canRemove;
    std::function<void (int)> remove;
    /** Expands chosen or dropped paths (folders at every depth) into the audio files not yet
        among `listed`. Runs on a background thread: it may touch only the file system, and
        should end early once `cancelled` is set. */
    std::function<juce::Array<juce::File> (const juce::StringArray& paths, const juce::Array<juce::File>& listed, const std::atomic<bool>& cancelled)>
        collectFiles;
    /** Reads what the rows show of collected files (their lengths), in their order. Runs on
        a background thread, like collectFiles, and should end early once `cancelled` is set. */
    std::function<std::vector<batch::BatchFile> (const juce::Array<juce::File>& files, const std::atomic<bool>& cancelled)> readRows;
    /** Appends read rows, skipping files already listed; the count of rows added. */
    std::function<int (const std::vector<batch::BatchFile>&)> addRows;
    std::function<void (std::function<void (const juce::StringArray&)> done)> chooseFiles;
    std::function<void (const juce::File& current, std::function<void (const juce::File&)> done)> chooseFolder;
    std::function<bool (const BatchChoice&)> start;
    std::function<void()> stop;
    std::function<void (const juce::File&)> reveal;
    std::function<bool()> hasEditorFile;
    std::function<std::vector<BatchPreset>()> getPresets;
    std::function<juce::File()> getRememberedFolder;
    std::function<void (const juce::File&)> rememberFolder;
};

/** The model over the program's runner (which must outlive every copy) and the editor. */
BatchModel makeBatchModel (batch::BatchRunner& runner, BatchLiveHooks hooks);

/** "Default" first (listed even when missing), then the presets under the folder sorted by
    subfolder and name, named "sub/name" below the folder. */
std::vector<BatchPreset> listBatchPresets (const juce::File& presetFolder, const juce::File& defaultPresetFile);

/** Runs the chooser asynchronously and keeps it alive until its callback has run. */
std::shared_ptr<juce::FileChooser> launch (std::unique_ptr<juce::FileChooser> chooser, int flags,
                                           std::function<void (const juce::FileChooser&)> callback);

/** The remembered output folder: an absolute path stored in the user settings, else none. */
juce::File rememberedBatchFolder();

/** Shows the file's folder in the file manager; only an existing folder is opened. */
bool showFileInFolder (const juce::File& file);
} // namespace bq2::dialogs
