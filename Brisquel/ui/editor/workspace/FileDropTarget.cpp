#include "FileDropTarget.h"

#include <Brisquel/ui/theme/text/Texts.h>

namespace bq2::editor
{
namespace
{
    bool holdsFolder (const juce::StringArray& paths)
    {
        for (const auto& path : paths)
            if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
                return true;
        return false;
    }

    bool isBatch (const juce::Array<juce::File>& collected, bool anyFolder)
    {
        return collected.size() > 1 || (anyFolder && ! collected.isEmpty());
    }

    juce::String severalFilesHint (int count)
    {
        return bq2::text::formatCount ({ bq2::text::TextId::dropProcessSeveral_one, bq2::text::TextId::dropProcessSeveral_other }, count);
    }

    bool canRead (const juce::File& file)
    {
        if (! file.existsAsFile() || file.getSize() <= 0)
            return false;
        juce::FileInputStream stream (file);
        return stream.openedOk();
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
    const auto batch = batchFiles (paths);
    return batch.searching || ! batch.files.isEmpty() || singleAudioFile (paths).has_value() || singleOtherFile (paths).has_value();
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
    else if (const auto other = singleOtherFile (paths))
        setHint ("Can't open " + other->getFileName());
}

void FileDropTarget::fileDragMove (const juce::StringArray&, int, int) {}

void FileDropTarget::fileDragExit (const juce::StringArray&)
{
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
    else if (const auto other = singleOtherFile (paths))
        tellProblem (other->getFileName() + " is not an audio file that Brisquel can open.");

    lastDropped.clear();
    lastCollected.clear();
}

FileDropTarget::BatchCheck FileDropTarget::batchFiles (const juce::StringArray& paths)
{
    if (paths.isEmpty() || ! hooks.collectAudioFiles || ! hooks.openBatch)
        return {};

    const auto anyFolder = holdsFolder (paths);

    if (paths.size() <= 1 && ! anyFolder)
        return {};

    // A hovering drag calls in many times; its files are collected once.
    if (paths != lastDropped)
    {
        lastDropped = paths;
        lastCollected.clear();

        if (anyFolder)
        {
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

    search = std::make_shared<Search> (paths);
    search->ticket = searches.start ([collect = hooks.collectAudioFiles, paths] (const std::atomic<bool>& cancelled)
                                     { return collect (paths, cancelled); },
                                     [this, job = search] (juce::Array<juce::File> files) { searchFinished (job, files); });
}

void FileDropTarget::searchFinished (const std::shared_ptr<Search>& finished, const juce::Array<juce::File>& files)
{
    if (finished == droppedSearch)
    {
        droppedSearch.reset();
        openDropped (finished->paths, files);
        return;
    }

    if (finished != search)
        return;

    search.reset();
    lastCollected = files;

    if (hovering)
    {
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
        tellProblem ("No audio files that Brisquel can open were found in what you dropped.");
}

void FileDropTarget::openSingle (const juce::File& file)
{
    if (canRead (file))
        hooks.openFile (file);
    else
        tellProblem (file.getFileName() + " could not be read. Check that the file is there, not empty, and that you may open it.");
}

std::optional<juce::File> FileDropTarget::singleAudioFile (const juce::StringArray& paths) const
{
    if (paths.isEmpty() || ! hooks.isAudioFile || ! hooks.openFile || ! juce::File::isAbsolutePath (paths[0]))
        return std::nullopt;
    const juce::File file (paths[0]);
    if (! hooks.isAudioFile (file))
        return std::nullopt;
    return file;
}

std::optional<juce::File> FileDropTarget::singleOtherFile (const juce::StringArray& paths) const
{
    if (paths.size() != 1 || ! hooks.isAudioFile || ! hooks.openFile || ! juce::File::isAbsolutePath (paths[0]))
        return std::nullopt;
    const juce::File file (paths[0]);
    if (! file.existsAsFile() || hooks.isAudioFile (file))
        return std::nullopt;
    return file;
}

void FileDropTarget::cancelSearches()
{
    for (auto* running : { &search, &droppedSearch })
        if (*running != nullptr)
        {
            (*running)->cancel();
            running->reset();
        }
}

void FileDropTarget::setHint (const juce::String& text)
{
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
