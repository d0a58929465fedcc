/*
 * Decides what a file drag would open and, on the drop, opens a single file or a batch through
 * hooks supplied by the owner. Hover and drop calls both go through batchFiles, which collects
 * loose files at once but gives folders a short look and then a background search. The paths last
 * asked about and their collected files are cached, so repeated hover calls stay cheap. A running
 * search belongs to the hover while held in search and to a completed drop once moved to
 * droppedSearch; searchFinished uses that to either update the hint or open the files.
 */
#include "FileDropTarget.h"

#include <Brisquel/ui/theme/text/Texts.h>
#include <qv_util/files/OpenedFile.h>

namespace bq2::editor
{
namespace
{
    bool holdsFolder (const juce::StringArray& paths)
    {
        // The absolute path check comes first because juce::File expects an absolute path.
        for (const auto& path : paths)
            if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
                return true;
        return false;
    }

    bool isBatch (const juce::Array<juce::File>& collected, bool anyFolder)
    {
        // One file found in a folder is still a batch, but one file left from several loose paths
        // is not: it takes the single file route.
        return collected.size() > 1 || (anyFolder && ! collected.isEmpty());
    }

    juce::String severalFilesHint (int count)
    {
        return bq2::text::formatCount ({ bq2::text::TextId::dropProcessSeveral_one, bq2::text::TextId::dropProcessSeveral_other }, count);
    }

    /** A quick look into the dragged folders for one file that the program can open, so that a
        folder without any is refused while it is dragged. Gives up (answers "maybe") after a
        bounded number of entries: a large folder is then searched in the background. */
    enum class FolderLook
    {
        noAudio,
        audio,
        tooLarge
    };

    FolderLook lookForAudio (const juce::StringArray& paths, const std::function<bool (const juce::File&)>& isAudioFile)
    {
        constexpr int entriesToLookAt = 2000;
        // Counts entries across the dragged folders together, subfolders included, so many small
        // folders share one limit. Loose files are not counted.
        int looked = 0;
        for (const auto& path : paths)
        {
            if (! juce::File::isAbsolutePath (path))
                continue;
            const juce::File item (path);
            if (! item.isDirectory())
            {
                if (item.existsAsFile() && isAudioFile (item))
                    return FolderLook::audio;
                continue;
            }
            for (const auto& entry : juce::RangedDirectoryIterator (item, true, "*", juce::File::findFilesAndDirectories,
                                                                    juce::File::FollowSymlinks::noCycles))
            {
                if (! entry.isDirectory() && isAudioFile (entry.getFile()))
                    return FolderLook::audio;
                if (++looked >= entriesToLookAt)
                    return FolderLook::tooLarge;
            }
        }
        return FolderLook::noAudio;
    }

    bool canRead (const juce::File& file)
    {
        // Opened without waiting: a named pipe put in the file's place would hold the window.
        const auto opened = qv_util::OpenedFile::open (file);
        // An empty file counts as unreadable, so it is reported to the user instead of being
        // opened.
        return opened.isOpen() && opened.getSize() > 0;
    }
} // namespace

/** One folder search; a cancelled one never reports back. */
struct FileDropTarget::Search
{
    explicit Search (const juce::StringArray& pathsToSearch) : paths (pathsToSearch) {}

    const juce::StringArray paths;
    std::shared_ptr<qv_util::BackgroundWork::Ticket> ticket;

    void cancel() const
    {
        if (ticket != nullptr)
            ticket->cancel();
    }
};

FileDropTarget::FileDropTarget() = default;

FileDropTarget::~FileDropTarget()
{
    cancelSearches();
}

void FileDropTarget::setHooks (Hooks& newHooks)
{
    // Searches started with the old hooks are cancelled before the exchange, so their results
    // cannot reach the new ones. The caller's object is left with empty hooks.
    cancelSearches();
    hooks = std::exchange (newHooks, Hooks {});
    lastDropped.clear();
    lastCollected.clear();
    setHint ({});
}

bool FileDropTarget::isSearching() const noexcept
{
    return search != nullptr || droppedSearch != nullptr;
}

bool FileDropTarget::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // Asking is not free of effects: for new paths this may start the folder search that the later
    // hover and drop calls rely on. A search still running counts as interest, since its result is
    // not known yet.
    const auto batch = batchFiles (paths);
    return batch.searching || ! batch.files.isEmpty() || singleAudioFile (paths).has_value();
}

void FileDropTarget::fileDragEnter (const juce::StringArray& paths, int, int)
{
    hovering = true;

    if (const auto batch = batchFiles (paths); batch.searching)
        setHint (bq2::text::get (bq2::text::TextId::emptySearchingFolder));
    else if (! batch.files.isEmpty())
        setHint (severalFilesHint (batch.files.size()));
    else if (const auto file = singleAudioFile (paths))
        setHint (file->getFileName());
}

void FileDropTarget::fileDragMove (const juce::StringArray&, int, int) {}

void FileDropTarget::fileDragExit (const juce::StringArray&)
{
    // A running search is left alone. If the same paths come back, batchFiles finds it or its
    // cached result; with hovering off, searchFinished stores the files without showing a hint.
    hovering = false;
    setHint ({});
}

void FileDropTarget::filesDropped (const juce::StringArray& paths, int, int)
{
    hovering = false;
    setHint ({});

    if (const auto batch = batchFiles (paths); ! batch.files.isEmpty())
        hooks.openBatch (paths);
    else if (batch.searching)
        droppedSearch = std::exchange (search, nullptr); // decided when the search ends
    else if (const auto file = singleAudioFile (paths))
        openSingle (*file);

    // Forgets the cache so that dropping the same paths again looks at the disk afresh.
    lastDropped.clear();
    lastCollected.clear();
}

FileDropTarget::BatchCheck FileDropTarget::batchFiles (const juce::StringArray& paths)
{
    if (paths.isEmpty() || ! hooks.collectAudioFiles || ! hooks.openBatch)
        return {};

    const auto anyFolder = holdsFolder (paths);

    // A single loose path is never a batch, so it skips the cache and is left to singleAudioFile.
    if (paths.size() <= 1 && ! anyFolder)
        return {};

    // A hovering drag calls in many times; its files are collected once.
    if (paths != lastDropped)
    {
        lastDropped = paths;
        lastCollected.clear();

        if (anyFolder)
        {
            // Folders with nothing to open are refused at once; only a large one is searched
            // while the drag goes on.
            const auto look = hooks.isAudioFile != nullptr ? lookForAudio (paths, hooks.isAudioFile) : FolderLook::tooLarge;
            if (look != FolderLook::noAudio)
                startSearch (paths);
        }
        else
        {
            // Loose files only need a look at each: quick enough to do here.
            const std::atomic<bool> never { false };
            lastCollected = hooks.collectAudioFiles (paths, never);
        }
    }

    if (search != nullptr)
        return { {}, true };
    if (isBatch (lastCollected, anyFolder))
        return { lastCollected, false };
    return {};
}

void FileDropTarget::startSearch (const juce::StringArray& paths)
{
    if (search != nullptr)
        search->cancel();

    // Created before the work starts because the completion callback carries this pointer, and
    // searchFinished compares it to tell which search has ended. The work itself captures copies
    // of the hook and the paths, so it does not touch this object.
    search = std::make_shared<Search> (paths);
    search->ticket = searches.start ([collect = hooks.collectAudioFiles, paths] (const std::atomic<bool>& cancelled)
                                     { return collect (paths, cancelled); },
                                     [this, job = search] (juce::Array<juce::File> files) { searchFinished (job, files); });
}

void FileDropTarget::searchFinished (const std::shared_ptr<Search>& finished, const juce::Array<juce::File>& files)
{
    // Checked first: a dropped search opens files even if a new drag is hovering by now, and
    // leaves that drag's cache and hint alone.
    if (finished == droppedSearch)
    {
        droppedSearch.reset();
        openDropped (finished->paths, files);
        return;
    }

    // A search that has been replaced matches neither slot, and its files must not overwrite the
    // cache of the current drag.
    if (finished != search)
        return;

    search.reset();
    lastCollected = files;

    if (hovering)
    {
        // Passes true because searches are started only for paths that hold a folder, so one file
        // found is enough for a batch.
        if (isBatch (lastCollected, true))
            setHint (severalFilesHint (lastCollected.size()));
        else if (const auto file = singleAudioFile (lastDropped))
            setHint (file->getFileName());
        else
            setHint ({});
    }
}

void FileDropTarget::openDropped (const juce::StringArray& paths, const juce::Array<juce::File>& collected)
{
    if (! hooks.openBatch)
        return;

    if (isBatch (collected, true))
        hooks.openBatch (paths);
    else if (const auto file = singleAudioFile (paths))
        openSingle (*file);
    else
        tellProblem (bq2::text::get (bq2::text::TextId::dropNothingToOpen));
}

// Call with a file from singleAudioFile, which has already made sure that the openFile hook is
// set; it is not checked again here.
void FileDropTarget::openSingle (const juce::File& file)
{
    if (canRead (file))
        hooks.openFile (file);
    else
        tellProblem (bq2::text::format (bq2::text::TextId::dropCouldNotRead, { { "name", file.getFileName() } }));
}

std::optional<juce::File> FileDropTarget::singleAudioFile (const juce::StringArray& paths) const
{
    // Only the first path is considered, even when several were dragged.
    if (paths.isEmpty() || ! hooks.isAudioFile || ! hooks.openFile || ! juce::File::isAbsolutePath (paths[0]))
        return std::nullopt;
    const juce::File file (paths[0]);
    if (! hooks.isAudioFile (file))
        return std::nullopt;
    return file;
}

void FileDropTarget::cancelSearches()
{
    // Both slots are emptied as well as cancelled, so isSearching turns false at once.
    for (auto* running : { &search, &droppedSearch })
        if (*running != nullptr)
        {
            (*running)->cancel();
            running->reset();
        }
}

void FileDropTarget::setHint (const juce::String& text)
{
    // Repeated hover updates with the same text do not reach the hook; an empty text clears the
    // hint.
    if (text == hint)
        return;
    hint = text;
    if (hooks.showHint)
        hooks.showHint (hint);
}

void FileDropTarget::tellProblem (const juce::String& text)
{
    if (hooks.showProblem)
        hooks.showProblem (text);
}
} // namespace bq2::editor
