#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/** One end of the pipe between the product and the inference worker: two FIFOs named after
    the pipe path ("_in" read by the worker, "_out" read by the client), as JUCE's NamedPipe
    lays them out, and frames as JUCE's InterprocessConnection writes them (magic number,
    32-bit little-endian length, payload), so that either end also speaks to a JUCE peer.

    Unlike JUCE's connection it reads the frames of a peer it does not trust: a frame longer
    than the largest message that end can receive is refused before anything is reserved for
    it, a frame whose rest has not arrived a few seconds after its start counts as cut short,
    and every framing error (wrong magic number, length out of bounds, frame cut short) drops
    the connection at once with one log line: past such an error the stream is out of step and
    nothing read from it could be trusted. The owner then hears connectionLost followed by
    streamBroken.

    Callbacks arrive on the message thread, or on the reading thread when asked for.
    Derived classes call disconnect() in their destructor. Messages still on their way to the
    message thread when the connection closes, and the whole frames still waiting in the pipe
    then, are handed to messageDropped instead. */
class PipeConnection
{
public:
    /** Seconds a frame's rest may take to arrive after its first byte. */
    static constexpr int frameCompletionTimeoutMs = 5000;

    PipeConnection (bool callbacksOnMessageThread, size_t maxFrameBytes);
    virtual ~PipeConnection();

    /** The server's end: makes the two FIFOs at `path` (existing FIFOs of those names are
        reused) and reads "_in". The FIFOs go again when the connection is closed. */
    bool createPipe (const juce::String& path);

    /** The client's end of a pipe that exists: reads "_out", writes "_in". */
    bool connectToPipe (const juce::String& path);

    /** Stops reading and closes the pipe; connectionLost follows when it was connected and
        `notify` is true. */
    void disconnect (bool notify = true);

    [[nodiscard]] bool isConnected() const noexcept;
    /** True after a framing error dropped the connection, until disconnect() or the next
        connect. */
    [[nodiscard]] bool hasBrokenStream() const noexcept { return broken.load(); }

    /** Sends one frame. False when nobody reads the other FIFO within a short wait, or the
        frame could not be written whole. */
    bool sendMessage (const juce::MemoryBlock& payload);

    virtual void connectionMade() = 0;
    virtual void connectionLost() = 0;
    virtual void messageReceived (const juce::MemoryBlock& payload) = 0;
    /** A framing error dropped the connection (after connectionLost). */
    virtual void streamBroken() {}
    /** A message that had arrived but was still waiting for the message thread when the
        connection was closed; called from disconnect(), on its thread. The audio files it
        names are the receiver's to remove. */
    virtual void messageDropped (const juce::MemoryBlock& payload) { juce::ignoreUnused (payload); }
    /** Called by disconnect(), on its thread, once nothing reads the pipe any more and before
        it is closed. */
    virtual void readingEnded() {}

    /** A second hold on the receiving end of the pipe, which outlives the connection: frames
        the peer still sends after the connection closed wait in the pipe (the peer sees a
        reader) instead of going with it, to be read once the peer has gone. */
    class HeldReadEnd
    {
    public:
        ~HeldReadEnd();
        /** Reads what waits in the pipe, without waiting, and returns the payloads of the whole
            frames; a frame's part waits for its rest. One call reads at most the bytes of one
            longest frame and its header; the rest waits for the next call. Nothing is read
            past a framing error. */
        std::vector<juce::MemoryBlock> takeWaitingFrames();

    private:
        friend class PipeConnection;
        HeldReadEnd (int descriptor, size_t maxFrameBytes) noexcept;

        int fd = -1;
        const size_t maxFrameBytes;
        juce::MemoryBlock unread;
        bool outOfStep = false;

        JUCE_DECLARE_NON_COPYABLE (HeldReadEnd)
    };

    /** Holds the receiving end of the connected pipe; null when not connected. Taken before
        disconnect(), read after it. */
    [[nodiscard]] std::unique_ptr<HeldReadEnd> holdReadEnd() const;

private:
    class Reader;
    struct Callbacks;

    bool open (const juce::String& path, bool asServer);
    void readFrames();
    void breakStream (const juce::String& reason);
    void closeDescriptors();
    int openWriteEnd();

    const bool onMessageThread;
    const size_t maxFrameBytes;
    std::shared_ptr<Callbacks> callbacks;
    std::unique_ptr<Reader> reader;

    mutable std::mutex lock; // the descriptors and the names
    std::mutex writeLock;    // one frame at a time
    juce::String pipePath, readName, writeName;
    bool isServer = false;
    int readFd = -1, writeFd = -1, wakeFd = -1;
    std::atomic<bool> connected { false }, broken { false }, stopping { false };

    JUCE_DECLARE_NON_COPYABLE (PipeConnection)
};
