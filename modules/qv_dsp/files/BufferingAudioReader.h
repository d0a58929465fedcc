#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <optional>

namespace qv_dsp
{
/** An audio format reader that reads ahead of the play position.

    A time-slice thread (supplied and started by the owner) copies the blocks of 32768 samples
    around the current read position from the source into memory, and as many around a second
    position where one is set (where a loop returns to, so the jump back finds its samples
    there); readSamples serves the
    caller from those blocks without taking a lock, and waits for a missing block only as long
    as the read time-out allows (0, the default: never). The source can be replaced while it
    runs, and blocks can be marked stale so they are read again. A block whose read fails is retried with a growing
    back-off and logged once per failure streak, not once per retry.
*/
class BufferingAudioReader : public juce::AudioFormatReader,
                             private juce::TimeSliceClient
{
public:
    static constexpr int blockSize = 32768;

    struct BufferedBlock
    {
        BufferedBlock (juce::AudioFormatReader& source, juce::int64 start, int numChannels);

        juce::Range<juce::int64> range;
        juce::AudioBuffer<float> buffer;
        bool allSamplesRead = false;
        bool invalidated = false;
        juce::uint64 generation = 0; // source generation the samples came from
        juce::uint32 retryAtMs = 0;  // failed blocks only: when to read again
        int failures = 0;
    };

    /** Throws std::invalid_argument for a null source. */
    BufferingAudioReader (std::shared_ptr<juce::AudioFormatReader> sourceReader, juce::TimeSliceThread& thread, int samplesToBuffer);
    ~BufferingAudioReader() override;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override;

    int useTimeSlice() override;
    bool readNextBufferChunk();

    void invalidateBuffer (std::optional<juce::Range<juce::int64>> range);
    void setSourceReader (std::shared_ptr<juce::AudioFormatReader> newSource);
    void setNextReadPosition (const juce::int64& position);
    /** A second window kept in memory beside the one at the read position; none drops it. */
    void setLoopReadPosition (std::optional<juce::int64> position);
    void setReadTimeout (int milliseconds) noexcept { timeoutMs.store (milliseconds); }

    [[nodiscard]] int getNumBlocks() const noexcept { return numBlocks; }

    /** The caller holds `lock`. */
    BufferedBlock* getBlockContaining (juce::int64 position) const noexcept;

    juce::CriticalSection lock;

private:
    std::shared_ptr<juce::AudioFormatReader> source;
    juce::TimeSliceThread& thread;
    std::atomic<juce::int64> nextReadPosition { 0 };
    std::atomic<juce::int64> loopReadPosition { -1 }; // -1: none
    const int numBlocks;
    std::atomic<int> timeoutMs { 0 };
    juce::OwnedArray<BufferedBlock> blocks; // the thread's, changed under lock
    // What readers copy from: the blocks as last published by the thread, and how many reads
    // are copying now (the thread frees what it replaced only when none is).
    struct BlockView
    {
        juce::Array<BufferedBlock*> blocks;
        const BufferedBlock* find (juce::int64 position) const noexcept;
    };
    std::atomic<BlockView*> published { nullptr };
    std::atomic<int> readersInside { 0 };
    juce::uint64 sourceGeneration = 0; // guarded by lock
    juce::uint32 nextRetryDueMs = 0;   // thread only: earliest retry of a failed block, 0 = none
    // Thread only: the wait after a slice with nothing to do, and the read position it saw.
    int idleWaitMs = 1;
    juce::int64 positionAtLastSlice = -1;

    int nextIdleWait() noexcept;
    [[nodiscard]] juce::Array<juce::int64> getWantedBlockStarts() const;
    void wakeThread();

    JUCE_DECLARE_NON_COPYABLE (BufferingAudioReader)
};
} // namespace qv_dsp
