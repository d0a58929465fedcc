#pragma once

#include "../events/Event.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace qv_instrumentation
{
/** The spool folder: <user application data>/Quorvane/instrumentation. */
juce::File getSpoolFolder();

/** This process's spool file: "events_Brisquel_<process id>.jsonl" in the spool folder. */
juce::File getDefaultSpoolFile();

/** "events_Brisquel_*.jsonl": the spool files of every process. */
juce::String getSpoolFilePattern();

/** The events a client has not sent yet, in memory and in a JSON-lines file.

    Callers on any thread append; the client's worker takes batches, completes or requeues
    them and writes the file. Every operation takes the spool's lock itself. The file lists
    the in-flight batch, then the pending queue, oldest first; a spool without events has
    no file.
*/
class Spool
{
public:
    Spool (juce::File file, int capacity);

    void enqueue (Event event);
    std::vector<Event> takeBatch (int n);
    bool completeBatch();
    void requeueBatch();

    bool persist();
    int restore();
    int loadFile (const juce::File& file);
    void discardAll();

    int getPendingCount() const;
    int getInFlightCount() const;
    int getDroppedCount() const;
    int takeDroppedCount();
    juce::String toText() const;

    const juce::File& getFile() const noexcept { return file; }

private:
    /** A spooled event. The JSON line is made once, by whoever writes the file first;
        it is touched only under fileLock. Events are shared between the queue and a
        file snapshot, so the snapshot never copies them. */
    struct Item
    {
        Event event;
        mutable juce::String line;
    };
    using ItemPtr = std::shared_ptr<const Item>;

    void trimToCapacity();                          // lock held by the caller
    std::vector<ItemPtr> snapshot() const;          // takes the lock
    static juce::String toText (const std::vector<ItemPtr>& items);   // fileLock held by the caller
    void deleteFileWhileDiscarding();

    const juce::File file;
    const int capacity;
    mutable std::mutex lock;   // a plain mutex: the framework's lock inherits priority and always enters the kernel when contended
    std::deque<ItemPtr> pending;
    std::vector<ItemPtr> inFlight;
    int dropped = 0;

    // Serialises writers of the file. It is separate from `lock`, so that callers of
    // enqueue() never wait while the file is written.
    mutable std::mutex fileLock;
};
} // namespace qv_instrumentation
