#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ApplicationSettings;

/** What the importer hands an accepted file to: the standalone controller, which transcodes
    it when needed and builds its Analysable. A failed result ("Error: ..." text) means the
    file was not opened and nothing changed. */
class StandaloneAudioFileTarget
{
public:
    virtual ~StandaloneAudioFileTarget() = default;
    virtual juce::Result initFromAudioFile (const juce::File& file) = 0;
};

/** Brings one audio file into the standalone program, from a file chooser or a drop that
    its owner forwards. Files larger than 2 GiB are refused with a warning, and so is a file
    the controller could not open ("File Not Opened", its text). Owns the list of
    importable extensions (`isSupportedAudioFile`, `getSupportedWildcard`).
    [message thread] */
class StandaloneFileImporter : public juce::FileDragAndDropTarget,
                               public PluginModelObject
{
public:
    /** Finds the controller for the duration of one import; null when there is none. */
    using ControllerLookup = std::function<std::shared_ptr<StandaloneAudioFileTarget>()>;
    /** Shows a warning box (title, text); JUCE's asynchronous alert window by default. */
    using WarningPresenter = std::function<void (const juce::String& title, const juce::String& text)>;

    static constexpr juce::int64 maxFileSize = (juce::int64) 1 << 31;

    StandaloneFileImporter (PluginModelObject* owner, ControllerLookup findController);
    ~StandaloneFileImporter() override;

    void browseForAudioFile();
    /** True when the file was handed to the controller (also when it could not open it). */
    bool importFile (const juce::File& file);

    [[nodiscard]] static bool isSupportedAudioFile (const juce::String& path);
    [[nodiscard]] static juce::String getSupportedWildcard();

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void analysablePlaybackRegionChanged() override;

    /** 0 idle, 1 a file is dragged over, 2 an analysable is loaded. */
    [[nodiscard]] int getDropState() const noexcept { return dropState; }
    [[nodiscard]] const juce::File& getLastImportFolder() const noexcept { return lastImportFolder; }

    void setWarningPresenter (WarningPresenter presenter) { showWarning = std::move (presenter); }

private:
    void updateDropState();

    std::shared_ptr<ApplicationSettings> settings;
    int dropState = 0;
    std::shared_ptr<juce::File> hoveredFile;
    juce::File lastImportFolder;
    ControllerLookup findController;
    WarningPresenter showWarning;

    JUCE_DECLARE_NON_COPYABLE (StandaloneFileImporter)
};
