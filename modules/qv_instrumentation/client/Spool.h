#pragma once

#include "../events/Event.h"

#include <deque>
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
    void trimToCapacity();              // lock held by the caller
    juce::String toTextLocked() const;  // lock held by the caller
    void deleteFileWhileDiscarding();   // lock held by the caller

    const juce::File file;
    const int capacity;
    juce::CriticalSection lock;
    std::deque<Event> pending;
    std::vector<Event> inFlight;
    int dropped = 0;
};
} // namespace qv_instrumentation
