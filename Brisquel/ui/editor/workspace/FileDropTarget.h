#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_util/misc/BackgroundWork.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace bq2::editor
{
/** Decides what a drag of files over the editor does: one audio file opens for editing,
    several audio files or a folder go to the batch dialog. The editor supplies the hooks
    that know about files; without them (inside a host) nothing is accepted.

    A file the program cannot open, and a folder without any file it can open, are refused
    while they are dragged. A drag holding a large folder is searched on a background
    thread, so a large or slow folder never holds up the window: while the search runs the
    drag is accepted and the hint says so, and a folder dropped before the search ends goes
    to the batch dialog when it does (or nowhere, when this target is gone by then). A
    dropped audio file that cannot be read is answered with a word to the user.
    [message thread] */
class FileDropTarget : public juce::FileDragAndDropTarget
{
public:
    struct Hooks
    {
        std::function<bool (const juce::File&)> isAudioFile;
        std::function<void (const juce::File&)> openFile;
        std::function<void (const juce::String&)> showHint;
        /** Expands the dropped paths (folders at every depth) into the audio files a batch
            would process. Runs on a background thread whenever a folder is among the paths,
            so it may touch only the file system; it should end early once `cancelled` is
            set (a newer drag, new hooks or the target's end). */
        std::function<juce::Array<juce::File> (const juce::StringArray& paths, const std::atomic<bool>& cancelled)> collectAudioFiles;
        std::function<void (const juce::StringArray&)> openBatch;
        /** Tells the user why a drop did nothing (a warning box, say). */
        std::function<void (const juce::String&)> showProblem;
    };

    FileDropTarget();
    ~FileDropTarget() override;

    /** Takes the hooks over (the record is emptied) and forgets the last collected drag,
        cancelling its search. */
    void setHooks (Hooks& newHooks);

    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray& paths, int x, int y) override;
    void fileDragMove (const juce::StringArray& paths, int x, int y) override;
    void fileDragExit (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    const juce::String& getHint() const noexcept { return hint; }
    /** True while a folder search runs for the drag that hovers or was dropped. */
    bool isSearching() const noexcept;

private:
    struct Search;
    struct BatchCheck
    {
        juce::Array<juce::File> files;
        bool searching = false;
    };

    BatchCheck batchFiles (const juce::StringArray& paths);
    std::optional<juce::File> singleAudioFile (const juce::StringArray& paths) const;
    void startSearch (const juce::StringArray& paths);
    void searchFinished (const std::shared_ptr<Search>& finished, const juce::Array<juce::File>& files);
    void openDropped (const juce::StringArray& paths, const juce::Array<juce::File>& collected);
    void openSingle (const juce::File& file);
    void cancelSearches();
    void setHint (const juce::String& text);
    void tellProblem (const juce::String& text);

    Hooks hooks;
    juce::String hint;
    juce::StringArray lastDropped;
    juce::Array<juce::File> lastCollected;
    std::shared_ptr<Search> search;        // the search for lastDropped, while it runs
    std::shared_ptr<Search> droppedSearch; // a drop that waits for its search
    bool hovering = false;
    qv_util::BackgroundWork searches; // last: its end waits for a search before the rest goes
    JUCE_DECLARE_NON_COPYABLE (FileDropTarget)
};
} // namespace bq2::editor
