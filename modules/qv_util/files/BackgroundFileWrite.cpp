/*
 * Keeps the newest bytes for each target path in a map and lets queued jobs write them through a
 * temporary file. A job moves its bytes from the map into `writing` under the mutex, does the disk
 * work without it, then clears that slot and wakes whoever waits in cancel(). Lookups check both
 * places, so a target stays visible from the request until its write has ended.
 */
#include "BackgroundFileWrite.h"

#include "FileReplacement.h"

#include "../logging/Logger.h"
#include "../misc/BackgroundQueue.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace qv_util
{
namespace
{
    /** The writes not yet on the disk, by path: the newest bytes of each target, and the one
        target being written. */
    class PendingWrites
    {
    public:
        void add (const juce::File& target, juce::MemoryBlock bytes)
        {
            const auto key = target.getFullPathName();
            bool queued = false;
            {
                const std::lock_guard lock (mutex);
                auto& entry = waiting[key];
                // An entry without bytes is left by cancel() and counts as not queued, so another
                // job is added; whichever job runs second finds no entry and returns.
                queued = entry.has_value();
                entry = std::move (bytes);
            }
            // A target already waiting is written once, with its newest bytes.
            if (! queued)
                queue.add ([this, target] { write (target); });
        }

        std::optional<juce::MemoryBlock> find (const juce::File& target)
        {
            const std::lock_guard lock (mutex);
            const auto key = target.getFullPathName();
            // Waiting bytes come first because they are newer: with A being written and B waiting,
            // the caller gets B.
            if (const auto found = waiting.find (key); found != waiting.end() && found->second.has_value())
                return found->second;
            // An empty writingKey means that nothing is being written, so an empty path must not
            // match it.
            if (key.isNotEmpty() && writingKey == key)
                return writing;
            return std::nullopt;
        }

        juce::Array<juce::File> below (const juce::File& folder)
        {
            const std::lock_guard lock (mutex);
            juce::Array<juce::File> found;
            for (const auto& [key, bytes] : waiting)
                if (bytes.has_value() && juce::File (key).isAChildOf (folder))
                    found.add (juce::File (key));
            // A target can be written while newer bytes for it wait; it is still listed once.
            if (writingKey.isNotEmpty() && juce::File (writingKey).isAChildOf (folder))
                found.addIfNotAlreadyThere (juce::File (writingKey));
            return found;
        }

        void cancel (const juce::File& target)
        {
            std::unique_lock lock (mutex);
            const auto key = target.getFullPathName();
            // Only the bytes go; the entry itself stays until its job erases it.
            if (const auto found = waiting.find (key); found != waiting.end())
                found->second.reset();
            // The wait releases the mutex, which write() needs in order to clear writingKey.
            written.wait (lock, [&] { return writingKey != key; });
        }

        void finish() { queue.waitUntilDone(); }

    private:
        void write (const juce::File& target)
        {
            const auto key = target.getFullPathName();
            {
                const std::lock_guard lock (mutex);
                const auto found = waiting.find (key);
                if (found == waiting.end())
                    return;
                auto bytes = std::move (found->second);
                // Erased before the disk work, so an add() during the write makes a new entry and
                // queues another job.
                waiting.erase (found);
                if (! bytes.has_value())
                    return; // cancelled
                writingKey = key;
                writing = std::move (*bytes);
            }

            // The mutex is free from here, so add() and find() do not wait for the disk; find()
            // may copy `writing` meanwhile, as both only read it.
            const auto folderMade = makeFolder (target.getParentDirectory());
            const auto result = folderMade ? replaceFileWithTemporary (target, [this] (juce::OutputStream& stream) {
                return stream.write (writing.getData(), writing.getSize());
            })
                                           : FileReplaceResult::openFailed;
            if (result != FileReplaceResult::replaced)
                logError ("writeFileInBackground - could not write " + target.getFullPathName() + "; it stays as it was");

            {
                // Done after a failed write too, or cancel() would go on waiting for this target.
                const std::lock_guard lock (mutex);
                writingKey.clear();
                writing.reset();
            }
            written.notify_all();
        }

        std::mutex mutex;
        std::condition_variable written;
        std::map<juce::String, std::optional<juce::MemoryBlock>> waiting;
        juce::String writingKey;
        juce::MemoryBlock writing;
        // Last: its end writes what still waits, while the rest is alive.
        BackgroundQueue queue;
    };

    PendingWrites& pendingWrites()
    {
        static PendingWrites instance;
        return instance;
    }
} // namespace

void writeFileInBackground (const juce::File& target, juce::MemoryBlock bytes)
{
    pendingWrites().add (target, std::move (bytes));
}

std::optional<juce::MemoryBlock> getPendingFileWrite (const juce::File& target)
{
    return pendingWrites().find (target);
}

juce::Array<juce::File> getPendingFileWritesIn (const juce::File& folder)
{
    return pendingWrites().below (folder);
}

void cancelFileWriteInBackground (const juce::File& target)
{
    pendingWrites().cancel (target);
}

void finishFileWritesInBackground()
{
    pendingWrites().finish();
}
} // namespace qv_util
