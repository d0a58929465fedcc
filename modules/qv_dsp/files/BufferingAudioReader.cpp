/*
 * Reads audio ahead on a time-slice thread, so that a caller's read is a copy from memory. Each
 * slice works out which blocks are wanted at the read and loop positions, reads the absent ones
 * from the source outside the lock, and publishes a new block list through an atomic pointer. A
 * caller's read counts itself in, loads that list and copies from it; the thread frees what it
 * replaced once it has seen that count at zero. Seeking, replacing the source and marking blocks
 * stale only change shared state and wake the thread, which does the reading.
 */
#include "BufferingAudioReader.h"

#include <qv_util/qv_util.h>

#include <stdexcept>

namespace qv_dsp
{
namespace
{
    constexpr juce::uint32 firstRetryMs = 10;
    constexpr juce::uint32 longestRetryMs = 2000;
    // While the read position stands still, a complete window is looked at less and less
    // often, down to this. Seeks, stale blocks and a new source wake the thread at once;
    // a position moved by reads alone is seen within this time, far inside the window.
    constexpr int longestIdleWaitMs = 100;

    // Starts at 10 ms and doubles with each further failure: 2 failures give 20, 8 give 1280, and
    // 9 reach 2560, which is cut to 2000. The loop stops at the cap, so a long streak cannot
    // overflow the value.
    juce::uint32 retryDelayFor (int failures) noexcept
    {
        auto delay = firstRetryMs;
        for (int i = 1; i < failures && delay < longestRetryMs; ++i)
            delay *= 2;
        return juce::jmin (delay, longestRetryMs);
    }

    // Compares by signed difference, so it holds across the counter's wrap: due at 4294967290 and
    // now at 4 differ by 10, which is due. The two times must lie less than 2^31 ms (about 24
    // days) apart.
    bool isDue (juce::uint32 dueMs, juce::uint32 nowMs) noexcept
    {
        return (juce::int32) (nowMs - dueMs) >= 0; // wraps with the millisecond counter
    }

    // Needed because the constructor asks the source for its format name while it initialises the
    // base class: a null pointer has to throw before that call.
    std::shared_ptr<juce::AudioFormatReader> checkedSource (std::shared_ptr<juce::AudioFormatReader> source)
    {
        if (source == nullptr)
            throw std::invalid_argument ("sourceReader cannot be nullptr");
        return source;
    }

    void clearDestination (int* const* dest, int numChannels, int offset, int numSamples) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            if (dest[ch] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (dest[ch]) + offset, numSamples);
    }
} // namespace

// The range spans a full blockSize even where the source ends inside it. readSamples cuts its
// request at lengthInSamples, so the part past the end is not handed out as audio.
BufferingAudioReader::BufferedBlock::BufferedBlock (juce::AudioFormatReader& reader, juce::int64 start, int channels)
    : range (start, start + blockSize), buffer (channels, blockSize)
{
    allSamplesRead = reader.read (&buffer, 0, blockSize, start, true, true);
}

// The division rounds down and one block is added: 0 samples give 1 block, 32768 give 2, 100000
// give 4. The window starts at the beginning of the block that holds the position, so part of its
// first block may already be played.
BufferingAudioReader::BufferingAudioReader (std::shared_ptr<juce::AudioFormatReader> sourceReader, juce::TimeSliceThread& timeSliceThread,
                                            int samplesToBuffer)
    : juce::AudioFormatReader (nullptr, checkedSource (sourceReader)->getFormatName()),
      source (std::move (sourceReader)),
      thread (timeSliceThread),
      numBlocks (juce::jmax (0, samplesToBuffer) / blockSize + 1)
{
    sampleRate = source->sampleRate;
    lengthInSamples = source->lengthInSamples;
    numChannels = source->numChannels;
    metadataValues = source->metadataValues;
    // Blocks hold floats whatever the source's own format is, so this reader describes itself as
    // 32-bit float and its int destination arrays carry floats.
    bitsPerSample = 32;
    usesFloatingPointData = true;

    // Comes last: the thread may call useTimeSlice from here on, and needs the fields above set.
    thread.addTimeSliceClient (this);
}

BufferingAudioReader::~BufferingAudioReader()
{
    // Waits for a running slice to end, so nothing publishes or replaces blocks afterwards. The
    // published list holds plain pointers; the blocks themselves belong to `blocks`. No read may
    // be in progress here.
    thread.removeTimeSliceClient (this);
    delete published.exchange (nullptr);
}

void BufferingAudioReader::setNextReadPosition (const juce::int64& position)
{
    if (nextReadPosition.load() != position)
    {
        nextReadPosition.store (position);
        wakeThread();
    }
}

void BufferingAudioReader::setLoopReadPosition (std::optional<juce::int64> position)
{
    // Negative positions become 0, because -1 is kept to mean that there is no loop window.
    const auto value = position.has_value() ? juce::jmax ((juce::int64) 0, *position) : (juce::int64) -1;
    if (loopReadPosition.exchange (value) != value)
        wakeThread();
}

void BufferingAudioReader::wakeThread()
{
    thread.moveToFrontOfQueue (this);
    thread.notify();
}

// Source and generation change under one lock, so a read pass running meanwhile can tell that its
// blocks are outdated. Null leaves the current source in place. Length, rate and channel count
// stay as the constructor took them, so the new source needs the same shape.
void BufferingAudioReader::setSourceReader (std::shared_ptr<juce::AudioFormatReader> newSource)
{
    if (newSource == nullptr)
        return;
    {
        const juce::ScopedLock sl (lock);
        source = std::move (newSource);
        ++sourceGeneration;
        for (auto* b : blocks)
            b->invalidated = true;
    }
    wakeThread();
}

// Runs without the lock. That works because a list is filled before it is published, and a block's
// range does not change after construction.
const BufferingAudioReader::BufferedBlock* BufferingAudioReader::BlockView::find (juce::int64 position) const noexcept
{
    for (auto* b : blocks)
        if (b->range.contains (position))
            return b;
    return nullptr;
}

BufferingAudioReader::BufferedBlock* BufferingAudioReader::getBlockContaining (juce::int64 position) const noexcept
{
    for (auto* b : blocks)
        if (b->range.contains (position))
            return b;
    return nullptr;
}

// The result is the wait in milliseconds before the next call. A pass that read something asks for
// another at once, since the wanted window may have moved during the read.
int BufferingAudioReader::useTimeSlice()
{
    if (readNextBufferChunk())
    {
        idleWaitMs = 1;
        return 0;
    }

    if (nextRetryDueMs != 0)
    {
        const auto now = juce::Time::getMillisecondCounter();
        const auto wait = isDue (nextRetryDueMs, now) ? 1 : (int) (nextRetryDueMs - now);
        return juce::jlimit (1, (int) longestRetryMs, wait);
    }
    return nextIdleWait();
}

int BufferingAudioReader::nextIdleWait() noexcept
{
    // Playback moves the position with every block it reads: then the window is looked at
    // every millisecond, as before.
    const auto position = nextReadPosition.load();
    if (position != positionAtLastSlice)
    {
        positionAtLastSlice = position;
        idleWaitMs = 1;
    }
    else
    {
        // While the position rests, the waits after 1 ms run 2, 4, 8, 16, 32, 64 and then stay at
        // 100.
        idleWaitMs = juce::jmin (longestIdleWaitMs, idleWaitMs * 2);
    }
    return idleWaitMs;
}

juce::Array<juce::int64> BufferingAudioReader::getWantedBlockStarts() const
{
    // The window at the read position comes first: a read may be waiting for its block.
    // A window cut short by the end of the source holds fewer blocks than numBlocks.
    juce::Array<juce::int64> starts;
    const auto addWindow = [this, &starts] (juce::int64 position)
    {
        // Rounds down to a block boundary: position 40000 with 3 blocks wants 32768, 65536 and
        // 98304. If the source is 70000 samples long, only the first two remain.
        const auto start = (position / blockSize) * blockSize;
        const auto end = juce::jmin (lengthInSamples, start + (juce::int64) numBlocks * blockSize);
        for (auto p = start; p < end; p += blockSize)
            starts.addIfNotAlreadyThere (p);
    };
    addWindow (juce::jmax ((juce::int64) 0, nextReadPosition.load()));
    if (const auto loop = loopReadPosition.load(); loop >= 0)
        addWindow (loop);
    return starts;
}

// Works in three steps: choose under the lock, read without it, swap under it again. Returns false
// only when there was nothing to read; a pass whose reads failed still returns true.
bool BufferingAudioReader::readNextBufferChunk()
{
    const auto wanted = getWantedBlockStarts();
    const auto now = juce::Time::getMillisecondCounter();

    juce::Array<BufferedBlock*> kept;
    juce::Array<juce::int64> toRead;
    juce::Array<int> failuresSoFar;
    std::shared_ptr<juce::AudioFormatReader> sourceCopy;
    juce::uint64 generation = 0;

    {
        const juce::ScopedLock sl (lock);

        for (auto* b : blocks)
        {
            if (! wanted.contains (b->range.getStart()) || b->invalidated || b->generation != sourceGeneration)
                continue;
            // A failed block stays until its back-off has passed, so it is not re-read in a loop.
            if (b->allSamplesRead || ! isDue (b->retryAtMs, now))
                kept.add (b);
        }

        // Kept blocks have distinct wanted starts, so equal counts mean the window is covered.
        // Blocks no longer wanted then stay in memory until a later pass reads something.
        if (kept.size() >= wanted.size())
        {
            nextRetryDueMs = 0;
            for (auto* b : kept)
                if (! b->allSamplesRead && (nextRetryDueMs == 0 || isDue (nextRetryDueMs, b->retryAtMs)))
                    nextRetryDueMs = b->retryAtMs;
            return false;
        }

        for (const auto p : wanted)
        {
            auto keptHere = false;
            for (auto* b : kept)
                keptHere = keptHere || b->range.contains (p);
            if (keptHere)
                continue;

            // A failed block whose back-off has passed is not kept but is still in the list, so
            // its count carries on and the delay grows. A new source generation starts again from
            // 0.
            auto failures = 0;
            if (auto* existing = getBlockContaining (p); existing != nullptr && ! existing->allSamplesRead
                                                          && existing->generation == sourceGeneration)
                failures = existing->failures;
            toRead.add (p);
            failuresSoFar.add (failures);
        }

        // The shared copy keeps this source alive if setSourceReader swaps it during the reads
        // below.
        sourceCopy = source;
        generation = sourceGeneration;
    }

    // Read outside the lock; stale blocks keep serving reads until their fresh copy is in.
    juce::OwnedArray<BufferedBlock> fresh;
    juce::uint32 earliestRetry = 0;
    for (int i = 0; i < toRead.size(); ++i)
    {
        const auto p = toRead[i];
        if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
            qv_util::logDebug ("buffer filled/refreshed at position: " + juce::String (p));

        auto* block = fresh.add (new BufferedBlock (*sourceCopy, p, (int) numChannels));
        block->generation = generation;
        if (! block->allSamplesRead)
        {
            block->failures = failuresSoFar[i] + 1;
            block->retryAtMs = juce::Time::getMillisecondCounter() + retryDelayFor (block->failures);
            // Once per failure streak, not once per retry.
            if (block->failures == 1)
                qv_util::logError ("buffering reader: failed to read block at position: " + juce::String (p)
                                   + " num channel: " + juce::String (sourceCopy->numChannels));
            if (earliestRetry == 0 || isDue (earliestRetry, block->retryAtMs))
                earliestRetry = block->retryAtMs;
        }
    }

    juce::OwnedArray<BufferedBlock> old;
    auto view = std::make_unique<BlockView>();
    {
        const juce::ScopedLock sl (lock);
        // Blocks read from a source that was replaced meanwhile would pass old audio as valid.
        if (generation != sourceGeneration)
            fresh.clear();

        juce::OwnedArray<BufferedBlock> next;
        // Taking from the end reverses the order, which is harmless: blocks are looked up by
        // range, and the ranges do not overlap.
        while (! blocks.isEmpty())
        {
            auto* b = blocks.removeAndReturn (blocks.size() - 1);
            if (kept.contains (b))
                next.add (b);
            else
                old.add (b);
        }
        while (! fresh.isEmpty())
            next.add (fresh.removeAndReturn (fresh.size() - 1));
        blocks.swapWith (next);
        view->blocks.addArray (blocks);
        // After the exchange `view` owns the previous list, which must outlive the wait below
        // because a read may still be walking it.
        view.reset (published.exchange (view.release()));
    }
    // The dropped blocks and the list readers saw go once no read can still be copying from
    // them; `old` deletes the blocks here, outside the lock.
    while (readersInside.load() != 0)
        juce::Thread::yield();

    nextRetryDueMs = earliestRetry;
    return true;
}

bool BufferingAudioReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                        juce::int64 startSampleInFile, int numSamples)
{
    const auto startTime = juce::Time::getMillisecondCounter();
    const auto timeout = timeoutMs.load();

    if (numSamples <= 0)
        return true;

    // Clears the whole request, then shortens it: with length 100000, 4000 samples from 99000
    // become 1000 read and 3000 silent. A request wholly past the end succeeds as silence.
    if (lengthInSamples - startSampleInFile < numSamples)
    {
        clearDestination (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
        numSamples = (int) juce::jmax ((juce::int64) 0, lengthInSamples - startSampleInFile);
        if (numSamples <= 0)
            return true;
    }

    // The reader never takes the lock: it copies from the published list of blocks, which
    // the thread replaces and frees only once no read is inside.
    nextReadPosition.store (startSampleInFile);
    // Must come before the load below. The thread publishes first and checks the count afterwards,
    // so either it sees this read and waits, or this read gets the new list.
    readersInside.fetch_add (1);
    const auto* view = published.load();

    bool result = true;
    auto position = startSampleInFile;
    auto offset = startOffsetInDestBuffer;
    auto remaining = numSamples;

    while (remaining > 0)
    {
        if (auto* block = view != nullptr ? view->find (position) : nullptr)
        {
            const auto offsetInBlock = (int) (position - block->range.getStart());
            // A request may cross blocks: 1000 samples from 32000 take 768 from the first block
            // and 232 from the next.
            const auto count = (int) juce::jmin ((juce::int64) remaining, block->range.getEnd() - position);
            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (destSamples[ch] == nullptr)
                    continue;
                auto* dest = reinterpret_cast<float*> (destSamples[ch]) + offset;
                if (ch < block->buffer.getNumChannels())
                    juce::FloatVectorOperations::copy (dest, block->buffer.getReadPointer (ch, offsetInBlock), count);
                else
                    juce::FloatVectorOperations::clear (dest, count);
            }
            // A block that failed to read is still copied, but the caller gets false.
            if (! block->allSamplesRead)
                result = false;
            position += count;
            offset += count;
            remaining -= count;
            continue;
        }

        const auto elapsed = juce::Time::getMillisecondCounter() - startTime;
        // A time-out of 0 gives up at the first missing block, and a negative one waits without
        // limit. Samples copied so far stay; only the rest is cleared.
        if (timeout >= 0 && elapsed >= (juce::uint32) timeout)
        {
            clearDestination (destSamples, numDestChannels, offset, remaining);
            result = false;
            break;
        }

        // Waiting for the thread (a time-out was given): step out so it can replace the list.
        readersInside.fetch_sub (1);
        juce::Thread::yield();
        readersInside.fetch_add (1);
        // The earlier list may have been freed while this read was counted out, so the old pointer
        // must not be used again.
        view = published.load();
    }

    readersInside.fetch_sub (1);
    return result;
}

void BufferingAudioReader::invalidateBuffer (std::optional<juce::Range<juce::int64>> range)
{
    {
        const juce::ScopedLock sl (lock);
        for (auto* b : blocks)
        {
            // Both ranges exclude their end: 32768 to 40000 leaves the block 0 to 32768 alone.
            // Without a range, every block is marked. Marked blocks keep serving reads until the
            // thread replaces them.
            if (range.has_value() && ! (range->getStart() < b->range.getEnd() && b->range.getStart() < range->getEnd()))
                continue;
            if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
            {
                const auto text = juce::String (b->range.getStart()) + " - " + juce::String (b->range.getEnd());
                qv_util::logDebug ("BufferingAudioReader::invalidateBuffer - invalidating block at position: " + text);
                qv_util::logDebug ("buffer invalidated at position: " + text);
            }
            b->invalidated = true;
        }
    }
    wakeThread();
}
} // namespace qv_dsp
