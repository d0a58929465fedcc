/*
 * Holds events in memory in two groups, pending and in flight, and mirrors both to a file of JSON
 * lines. A batch moves from pending to in flight, then is either completed, which removes it, or
 * requeued at the front. One mutex guards the queues and is held briefly; a second one serialises
 * file work. Where both are needed the file lock is taken first, and that order must be kept to
 * avoid a deadlock.
 */
#include "Spool.h"

#include <qv_util/qv_util.h>

namespace qv_instrumentation
{
namespace
{
    juce::String legalName (const char* text) { return juce::File::createLegalFileName (text); }

    // Each process writes its own file; the id is made once per process.
    const juce::String& processId()
    {
        static const juce::String id = makeUuid (false);
        return id;
    }

    // A spool file larger than this is not one we wrote (512 events of a few hundred
    // bytes each): it is left alone rather than read into memory.
    constexpr juce::int64 maxSpoolFileBytes = 16 * 1024 * 1024;
} // namespace

juce::File getSpoolFolder()
{
    return qv_util::folders::getUserApplicationData().getChildFile (legalName ("Quorvane")).getChildFile ("instrumentation");
}

juce::File getDefaultSpoolFile()
{
    return getSpoolFolder().getChildFile ("events_" + legalName ("Brisquel") + "_" + processId() + ".jsonl");
}

// Has to stay in step with getDefaultSpoolFile(), since restore() finds the files of other
// processes by this pattern. It matches this process's own default file too.
juce::String getSpoolFilePattern()
{
    return "events_" + legalName ("Brisquel") + "_*.jsonl";
}

Spool::Spool (juce::File fileIn, int capacityIn)
    : file (std::move (fileIn)), capacity (juce::jmax (1, capacityIn))
{
}

// When full, the oldest event goes: with capacity 3 and a, b, c pending, adding d leaves b, c, d.
// Events in flight do not count towards the capacity.
void Spool::enqueue (Event event)
{
    auto item = std::make_shared<const Item> (Item { std::move (event), {} });   // allocated outside the lock

    const std::lock_guard<std::mutex> sl (lock);
    pending.push_back (std::move (item));

    // Inline trim that hands the dropped event back, so that it is freed after the lock.
    if ((int) pending.size() > capacity)
    {
        item = std::move (pending.front());
        pending.pop_front();
        ++dropped;
        trimToCapacity();
    }
}

// The caller must hold the queue lock.
void Spool::trimToCapacity()
{
    while ((int) pending.size() > capacity)
    {
        pending.pop_front();
        ++dropped;
    }
}

// Only one batch is in flight at a time. With five events pending, takeBatch (3) moves three;
// calling it again before the batch is completed or requeued returns the same three, whatever n
// is. A negative n moves nothing.
std::vector<Event> Spool::takeBatch (int n)
{
    std::vector<ItemPtr> batch;
    {
        const std::lock_guard<std::mutex> sl (lock);

        if (inFlight.empty() && n >= 0)
        {
            const auto count = juce::jmin ((size_t) n, pending.size());
            for (size_t i = 0; i < count; ++i)
            {
                inFlight.push_back (std::move (pending.front()));
                pending.pop_front();
            }
        }

        batch = inFlight;
    }

    // The events are copied after the lock is released; the shared pointers keep the items alive
    // even if the spool is cleared meanwhile.
    std::vector<Event> copies;
    copies.reserve (batch.size());
    for (const auto& item : batch)
        copies.push_back (item->event);
    return copies;
}

bool Spool::completeBatch()
{
    {
        // The inner scope releases the lock before persist(), whose snapshot() locks the same
        // non-recursive mutex again.
        const std::lock_guard<std::mutex> sl (lock);
        inFlight.clear();
    }
    return persist();
}

// Puts the batch back ahead of newer events, then trims from the front. With capacity 4, a and b
// in flight and c, d, e pending, a is dropped.
void Spool::requeueBatch()
{
    const std::lock_guard<std::mutex> sl (lock);
    pending.insert (pending.begin(), std::make_move_iterator (inFlight.begin()), std::make_move_iterator (inFlight.end()));
    inFlight.clear();
    trimToCapacity();
}

std::vector<Spool::ItemPtr> Spool::snapshot() const
{
    const std::lock_guard<std::mutex> sl (lock);
    // Events in flight are included, and come first because they are older, so a crash during a
    // send does not remove them from the file.
    std::vector<ItemPtr> items (inFlight.begin(), inFlight.end());
    items.insert (items.end(), pending.begin(), pending.end());
    return items;
}

juce::String Spool::toText (const std::vector<ItemPtr>& items)
{
    juce::StringArray lines;
    for (const auto& item : items)
    {
        // The JSON is built once per event and cached in the shared item. Callers hold the file
        // lock, which keeps two threads from filling the same cache.
        if (item->line.isEmpty())
            item->line = item->event.toJsonLine();
        lines.add (item->line);
    }
    return lines.joinIntoString ("\r\n");
}

juce::String Spool::toText() const
{
    const std::lock_guard<std::mutex> fileGuard (fileLock);
    return toText (snapshot());
}

bool Spool::persist()
{
    // Held from the snapshot to the end of the write, so an older snapshot cannot overwrite a
    // newer one.
    const std::lock_guard<std::mutex> fileGuard (fileLock);
    const auto items = snapshot();

    if (! items.empty())
    {
        const auto folder = file.getParentDirectory();
        if (! folder.createDirectory())
        {
            qv_util::logWarning ("Instrumentation: could not create the spool folder " + folder.getFullPathName());
            return false;
        }

        // Written beside the file and renamed over it, so a crash never leaves half a file.
        const auto text = toText (items);
        const auto result = qv_util::replaceFileWithTemporary (file, [&text] (juce::OutputStream& stream) {
            return stream.writeText (text, false, false, nullptr);
        });
        if (result != qv_util::FileReplaceResult::replaced)
        {
            qv_util::logWarning ("Instrumentation: could not write the spool file " + file.getFullPathName());
            return false;
        }
        return true;
    }

    if (file.existsAsFile() && ! file.deleteFile())
    {
        qv_util::logWarning ("Instrumentation: could not remove the spool file " + file.getFullPathName());
        return false;
    }
    return true;
}

int Spool::loadFile (const juce::File& source)
{
    if (! source.existsAsFile())
        return 0;

    if (source.getSize() > maxSpoolFileBytes)
    {
        qv_util::logWarning ("Instrumentation: ignored the spool file " + source.getFullPathName() + ", it is too large");
        return 0;
    }

    // Read as bytes: each line is checked as UTF-8 on its own, so that one broken line costs
    // only itself.
    juce::MemoryBlock bytes;
    source.loadFileAsData (bytes);
    const std::string_view content (static_cast<const char*> (bytes.getData()), bytes.getSize());

    std::vector<Event> events;
    int skipped = 0;

    // The last line needs no line feed: find() then returns npos, which is cut to the content
    // size, and start moves past the end. The trimming below also removes the carriage return that
    // toText() writes.
    for (std::size_t start = 0; start < content.size();)
    {
        const auto end = std::min (content.find ('\n', start), content.size());
        auto line = content.substr (start, end - start);
        start = end + 1;

        while (! line.empty() && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) line.front()))
            line.remove_prefix (1);
        while (! line.empty() && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) line.back()))
            line.remove_suffix (1);
        if (line.empty())
            continue;

        if (auto e = Event::fromJsonBytes (line))
            events.push_back (std::move (*e));
        else
            ++skipped;
    }

    if (skipped > 0)
        qv_util::logWarning ("Instrumentation: skipped " + juce::String (skipped) + " unreadable line(s) in " + source.getFullPathName());

    std::vector<ItemPtr> items;
    for (auto& e : events)
        items.push_back (std::make_shared<const Item> (Item { std::move (e), {} }));

    const std::lock_guard<std::mutex> sl (lock);
    pending.insert (pending.end(), items.begin(), items.end());
    trimToCapacity();
    // Counts the events read, not those kept: 600 loaded into an empty spool of capacity 512
    // return 600, although the 88 oldest were trimmed.
    return (int) items.size();
}

int Spool::restore()
{
    auto total = loadFile (file);

    const auto folder = file.getParentDirectory();
    juce::Array<juce::File> adopted;

    for (const auto& other : folder.findChildFiles (juce::File::findFiles, false, getSpoolFilePattern(), juce::File::FollowSymlinks::yes))
    {
        if (other == file)
            continue;

        // Moved away first, so that two starting processes never read the same file.
        const auto moved = folder.getChildFile ("adopting_" + makeUuid (false) + ".jsonl");
        // A file that cannot be moved, for instance because another process took it first, is
        // skipped.
        if (other.moveFileTo (moved))
        {
            total += loadFile (moved);
            adopted.add (moved);
        }
    }

    if (! adopted.isEmpty())
    {
        persist();
        for (const auto& f : adopted)
            f.deleteFile();
        qv_util::logInfo ("Instrumentation: adopted " + juce::String (adopted.size()) + " orphaned spool file(s)");
    }

    return total;
}

void Spool::deleteFileWhileDiscarding()
{
    if (file.existsAsFile() && ! file.deleteFile())
        qv_util::logWarning ("Instrumentation: could not delete the spool file " + file.getFullPathName() + " while discarding events");
}

void Spool::discardAll()
{
    // Covers both the clearing and the deletion. A concurrent persist() either finishes before,
    // and its file is deleted, or starts after and no longer sees the discarded events.
    const std::lock_guard<std::mutex> fileGuard (fileLock);
    {
        const std::lock_guard<std::mutex> sl (lock);
        pending.clear();
        inFlight.clear();
    }
    deleteFileWhileDiscarding();
}

// Excludes the batch in flight.
int Spool::getPendingCount() const { const std::lock_guard<std::mutex> sl (lock); return (int) pending.size(); }
int Spool::getInFlightCount() const { const std::lock_guard<std::mutex> sl (lock); return (int) inFlight.size(); }
int Spool::getDroppedCount() const { const std::lock_guard<std::mutex> sl (lock); return dropped; }

int Spool::takeDroppedCount()
{
    const std::lock_guard<std::mutex> sl (lock);
    // Reads and resets under one lock, so a drop from another thread is not lost in between.
    return std::exchange (dropped, 0);
}
} // namespace qv_instrumentation
