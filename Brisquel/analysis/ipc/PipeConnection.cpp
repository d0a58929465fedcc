#include "PipeConnection.h"
#include "IPCMessage.h"
#include "PipeLocation.h"

#include <qv_util/qv_util.h>

#include <cerrno>
#include <deque>
#include <utility>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int writerWaitMs = 1000;  // for the other end to have its reading end open
constexpr int frameWriteTimeoutMs = 10000;
constexpr size_t headerBytes = 8;
// Once the connection closes: how long the rest of a frame begun may take, and how long the
// frames still waiting in the pipe are read.
constexpr int closingGraceMs = 250;

juce::int64 nowMs() noexcept
{
    return (juce::int64) juce::Time::getMillisecondCounterHiRes();
}

/** Writing to a FIFO whose reader has gone raises SIGPIPE, which would end the program; the
    write's error says the same. Left alone when someone installed a handler of their own. */
void ignoreBrokenPipeSignals()
{
    static const bool done = []
    {
        struct sigaction current {};
        if (::sigaction (SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal (SIGPIPE, SIG_IGN);
        return true;
    }();
    juce::ignoreUnused (done);
}

/** Opens a FIFO, links not followed; anything else of that name is refused. */
int openFifo (const juce::String& path, int flags)
{
    const int fd = ::open (path.toRawUTF8(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISFIFO (info.st_mode))
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

bool makeFifo (const juce::String& path)
{
    if (::mkfifo (path.toRawUTF8(), 0600) == 0)
        return true;
    return errno == EEXIST && pipe_location::getPathKind (path) == pipe_location::PathKind::fifo;
}

void closeAndReset (int& fd) noexcept
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}
} // namespace

//==============================================================================
/** The owner as the posted callbacks find it: gone once the connection was closed. */
struct PipeConnection::Callbacks
{
    explicit Callbacks (PipeConnection& o) : owner (&o) {}

    template <typename Fn>
    void call (Fn&& fn)
    {
        const std::lock_guard<std::recursive_mutex> guard (mutex);
        if (owner != nullptr)
            fn (*owner);
    }

    /** Frames read but not yet delivered on the message thread, oldest first. */
    void post (juce::MemoryBlock&& payload)
    {
        const std::lock_guard<std::recursive_mutex> guard (mutex);
        inbox.push_back (std::move (payload));
    }

    void deliverOldest()
    {
        const std::lock_guard<std::recursive_mutex> guard (mutex);
        if (owner == nullptr || inbox.empty())
            return;

        const auto payload = std::move (inbox.front());
        inbox.pop_front();
        owner->messageReceived (payload);
    }

    /** Forgets the owner and returns what it was never given. */
    std::deque<juce::MemoryBlock> forget()
    {
        const std::lock_guard<std::recursive_mutex> guard (mutex);
        owner = nullptr;
        return std::exchange (inbox, {});
    }

    std::recursive_mutex mutex;
    PipeConnection* owner;
    std::deque<juce::MemoryBlock> inbox;
};

class PipeConnection::Reader : public juce::Thread
{
public:
    explicit Reader (PipeConnection& o) : juce::Thread ("Pipe reader"), owner (o) {}
    void run() override { owner.readFrames(); }

private:
    PipeConnection& owner;
};

//==============================================================================
PipeConnection::PipeConnection (bool callbacksOnMessageThread, size_t maxBytes)
    : onMessageThread (callbacksOnMessageThread), maxFrameBytes (maxBytes)
{
    ignoreBrokenPipeSignals();
}

PipeConnection::~PipeConnection()
{
    // The derived class has disconnected already: its callbacks are gone by now.
    disconnect (false);
}

bool PipeConnection::createPipe (const juce::String& path)
{
    return open (path, true);
}

bool PipeConnection::connectToPipe (const juce::String& path)
{
    return open (path, false);
}

bool PipeConnection::open (const juce::String& path, bool asServer)
{
    disconnect();

    if (path.isEmpty())
        return false;

    const auto inName = path + "_in", outName = path + "_out";

    if (asServer && ! (makeFifo (inName) && makeFifo (outName)))
    {
        qv_util::logError ("PipeConnection::createPipe - cannot make the pipe: " + path);
        return false;
    }

    // The reading end is opened for reading and writing, as JUCE does: it never sees an end
    // of file while the other side comes and goes.
    const int fd = openFifo (asServer ? inName : outName, O_RDWR);
    const int wake = fd >= 0 ? ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;

    if (fd < 0 || wake < 0)
    {
        if (fd >= 0)
            ::close (fd);
        return false;
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        pipePath = path;
        readName = asServer ? inName : outName;
        writeName = asServer ? outName : inName;
        isServer = asServer;
        readFd = fd;
        wakeFd = wake;
    }

    broken = false;
    stopping = false;
    connected = true;
    callbacks = std::make_shared<Callbacks> (*this);

    if (onMessageThread)
        juce::MessageManager::callAsync ([c = callbacks] { c->call ([] (PipeConnection& o) { o.connectionMade(); }); });
    else
        callbacks->call ([] (PipeConnection& o) { o.connectionMade(); });

    reader = std::make_unique<Reader> (*this);
    reader->startThread();
    return true;
}

void PipeConnection::disconnect (bool notify)
{
    stopping = true;

    if (const int wake = wakeFd; wake >= 0)
    {
        const juce::uint64 one = 1;
        juce::ignoreUnused (::write (wake, &one, sizeof (one)));
    }

    if (reader != nullptr)
    {
        jassert (juce::Thread::getCurrentThread() != reader.get()); // not from a callback on the reading thread
        reader->stopThread (-1);
        reader.reset();
        readingEnded();
    }

    const bool wasConnected = connected.exchange (false);
    closeDescriptors();
    broken = false;

    if (callbacks != nullptr)
    {
        if (wasConnected && notify)
            callbacks->call ([] (PipeConnection& o) { o.connectionLost(); });
        // A program that ends does not run its message loop again: posted frames would be
        // lost with the files they name.
        const auto undelivered = callbacks->forget();
        callbacks.reset();

        for (const auto& payload : undelivered)
            messageDropped (payload);
    }
}

void PipeConnection::closeDescriptors()
{
    const std::lock_guard<std::mutex> writing (writeLock);
    const std::lock_guard<std::mutex> guard (lock);
    closeAndReset (readFd);
    closeAndReset (writeFd);
    closeAndReset (wakeFd);

    // The server made the FIFOs: they go with it, so that no pipe files outlive the worker.
    if (isServer && pipePath.isNotEmpty())
        for (const auto& name : { readName, writeName })
            if (pipe_location::getPathKind (name) == pipe_location::PathKind::fifo)
                ::unlink (name.toRawUTF8());

    pipePath = {};
    isServer = false;
}

bool PipeConnection::isConnected() const noexcept
{
    return connected.load();
}

//==============================================================================
int PipeConnection::openWriteEnd()
{
    if (writeFd >= 0)
        return writeFd;

    juce::String name;
    {
        const std::lock_guard<std::mutex> guard (lock);
        name = writeName;
    }

    // Without a reader at the other end the FIFO cannot be opened for writing (ENXIO).
    for (const auto end = nowMs() + writerWaitMs; connected && ! stopping;)
    {
        if (const int fd = openFifo (name, O_WRONLY); fd >= 0)
            return writeFd = fd;

        if (errno != ENXIO || nowMs() >= end)
            break;
        juce::Thread::sleep (5);
    }
    return -1;
}

bool PipeConnection::sendMessage (const juce::MemoryBlock& payload)
{
    if (! connected || payload.getSize() > 0xffffffffu)
        return false;

    juce::MemoryBlock frame (headerBytes + payload.getSize());
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (IPCMessage::frameMagic),
                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) payload.getSize()) };
    frame.copyFrom (header, 0, headerBytes);
    frame.copyFrom (payload.getData(), headerBytes, payload.getSize());

    const std::lock_guard<std::mutex> writing (writeLock);
    const int fd = openWriteEnd();
    if (fd < 0)
        return false;

    const auto* data = static_cast<const char*> (frame.getData());
    size_t written = 0;
    const auto end = nowMs() + frameWriteTimeoutMs;

    while (written < frame.getSize())
    {
        const auto n = ::write (fd, data + written, frame.getSize() - written);
        if (n > 0)
        {
            written += (size_t) n;
            continue;
        }

        const auto remaining = end - nowMs();
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && remaining > 0 && ! stopping)
        {
            pollfd ready { fd, POLLOUT, 0 };
            ::poll (&ready, 1, (int) juce::jmin<juce::int64> (remaining, 100));
            continue;
        }

        // The reader has gone (EPIPE) or stopped reading: a later frame opens the end again.
        closeAndReset (writeFd);
        return false;
    }
    return true;
}

//==============================================================================
namespace
{
enum class ReadOutcome
{
    ok,
    timedOut,
    failed
};

/** Reads exactly `count` bytes before the deadline. Once the wake descriptor fires (the
    connection closes), what is missing has closingGraceMs left to come. */
ReadOutcome readExactly (int fd, int wakeFd, char* destination, size_t count, juce::int64 deadline)
{
    while (count > 0)
    {
        const auto remaining = deadline - nowMs();
        if (remaining <= 0)
            return ReadOutcome::timedOut;

        pollfd ready[2] = { { fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        const auto polled = ::poll (ready, 2, (int) remaining);

        if (polled < 0 && errno != EINTR)
            return ReadOutcome::failed;
        if (polled <= 0)
            continue;
        if (ready[1].revents != 0)
        {
            deadline = juce::jmin (deadline, nowMs() + closingGraceMs);
            wakeFd = -1; // poll leaves it out from now on
        }
        if ((ready[0].revents & (POLLERR | POLLNVAL)) != 0)
            return ReadOutcome::failed;
        if ((ready[0].revents & (POLLIN | POLLHUP)) == 0)
            continue;

        const auto n = ::read (fd, destination, count);
        if (n > 0)
        {
            destination += n;
            count -= (size_t) n;
        }
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        {
            return ReadOutcome::failed;
        }
    }
    return ReadOutcome::ok;
}

enum class Waited
{
    data,
    woken,
    failed
};

/** Waits without limit for a byte to read or the wake; bytes that are there come first. */
Waited waitForData (int fd, int wakeFd)
{
    for (;;)
    {
        pollfd ready[2] = { { fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        if (::poll (ready, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return Waited::failed;
        }
        if ((ready[0].revents & (POLLERR | POLLNVAL)) != 0)
            return Waited::failed;
        if ((ready[0].revents & POLLIN) != 0)
            return Waited::data;
        if (ready[1].revents != 0)
            return Waited::woken;
    }
}

bool hasBytesWaiting (int fd)
{
    pollfd ready { fd, POLLIN, 0 };
    return ::poll (&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}
} // namespace

void PipeConnection::readFrames()
{
    const int fd = readFd, wake = wakeFd; // fixed while this thread runs

    // Once the connection closes, the whole frames still waiting in the pipe are read too, for
    // a short while: an answer left there would be lost with the files it names. A frame begun
    // is read to its end.
    juce::int64 closingEnd = 0;
    const auto failure = [this] (const juce::String& reason)
    {
        if (! stopping)
            breakStream (reason);
    };

    for (;;)
    {
        if (stopping)
        {
            if (closingEnd == 0)
                closingEnd = nowMs() + closingGraceMs;
            if (nowMs() >= closingEnd || ! hasBytesWaiting (fd))
                return;
        }
        else if (const auto waited = waitForData (fd, wake); waited != Waited::data)
        {
            if (waited == Waited::woken)
                continue;
            return failure ("the pipe failed");
        }

        // A frame may be long in coming; once it has begun, the rest is on its way at once.
        unsigned char header[headerBytes];
        const auto deadline = nowMs() + frameCompletionTimeoutMs;
        auto outcome = readExactly (fd, wake, reinterpret_cast<char*> (header), headerBytes, deadline);
        if (outcome != ReadOutcome::ok)
            return failure (outcome == ReadOutcome::timedOut ? "frame header cut short" : "the pipe failed");

        const auto magic = juce::ByteOrder::littleEndianInt (header);
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (header + 4);

        if (magic != IPCMessage::frameMagic)
            return failure ("wrong magic number 0x" + juce::String::toHexString ((juce::int64) magic));
        if (length > maxFrameBytes)
            return failure ("frame of " + juce::String ((juce::uint64) length) + " bytes, more than the "
                            + juce::String ((juce::uint64) maxFrameBytes) + " allowed");
        if (length == 0)
            continue; // an empty frame carries nothing, as JUCE's reader has it

        juce::MemoryBlock payload (length);
        outcome = readExactly (fd, wake, static_cast<char*> (payload.getData()), length, deadline);

        if (outcome != ReadOutcome::ok)
            return failure (outcome == ReadOutcome::timedOut
                                ? "frame cut short (" + juce::String ((juce::uint64) length) + " bytes announced)"
                                : juce::String ("the pipe failed"));

        // Read as the connection closes: handed to messageDropped with what was not delivered.
        if (stopping)
        {
            callbacks->post (std::move (payload));
        }
        else if (onMessageThread)
        {
            callbacks->post (std::move (payload));
            juce::MessageManager::callAsync ([c = callbacks] { c->deliverOldest(); });
        }
        else
        {
            callbacks->call ([&payload] (PipeConnection& o) { o.messageReceived (payload); });
        }
    }
}

//==============================================================================
PipeConnection::HeldReadEnd::HeldReadEnd (int descriptor, size_t maxBytes) noexcept
    : fd (descriptor), maxFrameBytes (maxBytes)
{
}

PipeConnection::HeldReadEnd::~HeldReadEnd()
{
    closeAndReset (fd);
}

std::vector<juce::MemoryBlock> PipeConnection::HeldReadEnd::takeWaitingFrames()
{
    std::vector<juce::MemoryBlock> frames;
    if (outOfStep)
        return frames;

    // A peer that keeps writing would hold the caller (the wait for a quitting worker, which
    // ends it when it takes too long) for as long as it writes, all of it in memory: a call
    // reads at most the bytes of one longest frame, and what is left waits for the next.
    const auto budget = headerBytes + maxFrameBytes;
    char block[65536];
    for (size_t taken = 0; taken < budget;)
    {
        const auto n = ::read (fd, block, juce::jmin (sizeof (block), budget - taken));
        if (n > 0)
        {
            unread.append (block, (size_t) n);
            taken += (size_t) n;
        }
        else if (n < 0 && errno == EINTR)
        {
            continue;
        }
        else
        {
            break;
        }
    }

    while (unread.getSize() >= headerBytes)
    {
        const auto* bytes = static_cast<const unsigned char*> (unread.getData());
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (juce::ByteOrder::littleEndianInt (bytes) != IPCMessage::frameMagic || length > maxFrameBytes)
        {
            outOfStep = true;
            unread.reset();
            break;
        }
        if (unread.getSize() < headerBytes + length)
            break;
        if (length > 0)
            frames.emplace_back (bytes + headerBytes, length);
        unread.removeSection (0, headerBytes + length);
    }
    return frames;
}

std::unique_ptr<PipeConnection::HeldReadEnd> PipeConnection::holdReadEnd() const
{
    juce::String name;
    {
        const std::lock_guard<std::mutex> guard (lock);
        name = readName;
    }
    if (! connected || name.isEmpty())
        return {};

    const int fd = openFifo (name, O_RDONLY);
    if (fd < 0)
        return {};
    return std::unique_ptr<HeldReadEnd> (new HeldReadEnd (fd, maxFrameBytes));
}

void PipeConnection::breakStream (const juce::String& reason)
{
    juce::String path;
    {
        const std::lock_guard<std::mutex> guard (lock);
        path = pipePath;
    }
    qv_util::logError ("PipeConnection - " + reason + ", connection dropped: " + path);

    broken = true;
    connected = false;

    // The reading end is left open until disconnect, which this thread must not wait for;
    // nothing reads it any more.
    {
        const std::lock_guard<std::mutex> writing (writeLock);
        closeAndReset (writeFd);
    }

    const auto tell = [] (PipeConnection& o)
    {
        o.connectionLost();
        o.streamBroken();
    };

    if (onMessageThread)
        juce::MessageManager::callAsync ([c = callbacks, tell] { c->call (tell); });
    else
        callbacks->call (tell);
}
