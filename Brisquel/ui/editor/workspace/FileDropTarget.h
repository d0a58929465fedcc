#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace bq2::editor
{
/** Decides what a drag of files over the editor does: one audio file opens for editing,
    several audio files or a folder go to the batch dialog. The editor supplies the hooks
    that know about files; without them (inside a host) nothing is accepted.
    [message thread] */
class FileDropTarget : public juce::FileDragAndDropTarget
{
public:
    struct Hooks
    {
        std::function<bool (const juce::File&)> isAudioFile;
        std::function<void (const juce::File&)> openFile;
        std::function<void (const juce::String&)> showHint;
        std::function<juce::Array<juce::File> (const juce::StringArray&)> collectAudioFiles;
        std::function<void (const juce::StringArray&)> openBatch;
    };

    ~FileDropTarget() override = default;

    /** Takes the hooks over (the record is emptied) and forgets the last collected drag. */
    void setHooks (Hooks& newHooks);

    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray& paths, int x, int y) override;
    void fileDragMove (const juce::StringArray& paths, int x, int y) override;
    void fileDragExit (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    const juce::String& getHint() const noexcept { return hint; }

private:
    juce::Array<juce::File> batchFiles (const juce::StringArray& paths);
    std::optional<juce::File> singleAudioFile (const juce::StringArray& paths) const;
    void setHint (const juce::String& text);

    Hooks hooks;
    juce::String hint;
    juce::StringArray lastDropped;
    juce::Array<juce::File> lastCollected;
};
} // namespace bq2::editor
