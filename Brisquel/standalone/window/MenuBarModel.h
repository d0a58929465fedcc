#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ApplicationSettings;
class AudioProcessorEditor;
class FileExporter;
class StandaloneFileImporter;

/** The standalone window's menu bar: one "File" menu to import audio, open and save
    sessions, export results and, while the editor is open, process several files. It owns
    an importer and an exporter of its own below it in the model tree and sends the session
    commands to the tree's session manager. [message thread] */
class MenuBarModel : public juce::MenuBarModel,
                     public PluginModelObject
{
public:
    enum ItemId
    {
        importItem = 1,
        openItem = 2,
        saveItem = 3,
        saveAsItem = 4,
        exportProcessedVoice = 5,
        exportAutomationMidi = 6,
        exportIsolatedNoise = 7,
        firstRecentItem = 8,
        lastRecentItem = 12,
        processSeveralFilesItem = 20
    };

    explicit MenuBarModel (PluginModelObject* processorNode);
    ~MenuBarModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;

    /** Saved sessions that still exist, the most recently saved first. */
    juce::StringArray getRecentFiles() const;

    StandaloneFileImporter& getImporter() noexcept { return *importer; }

private:
    AudioProcessorEditor* findEditor();

    std::shared_ptr<ApplicationSettings> settings;
    std::unique_ptr<FileExporter> exporter;
    std::unique_ptr<StandaloneFileImporter> importer;
    bool isolatedNoiseExportable = false;
};
