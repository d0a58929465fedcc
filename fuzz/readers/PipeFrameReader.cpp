#include "FuzzReaders.h"

#include <Brisquel/analysis/ipc/IPCMessage.h>
#include <Brisquel/analysis/ipc/InferenceInputMessage.h>
#include <Brisquel/analysis/ipc/PipeConnection.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qv_fuzz
{
namespace
{
/** The worker's end of the pipe: frames are read on the reading thread and every payload is
    taken as the worker takes a request. */
struct WorkerEnd : PipeConnection
{
    WorkerEnd() : PipeConnection (false, IPCMessage::maxRequestFrameBytes) {}
    ~WorkerEnd() override { disconnect (false); }

    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock& payload) override
    {
        juce::ignoreUnused (InferenceInputMessage::fromMemoryBlock (payload));
    }
};
} // namespace

// Bytes arriving on the worker's end of the pipe, as a peer writes them: the frame reader
// takes them until they are used up or it drops the connection.
void readPipeFrames (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile ("pipe").getFullPathName();

    WorkerEnd worker;
    if (! worker.createPipe (path))
        return;

    const int fd = ::open ((path + "_in").toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;

    for (std::size_t written = 0; written < size && ! worker.hasBrokenStream();)
    {
        const auto n = ::write (fd, data + written, size - written);
        if (n > 0)
            written += (std::size_t) n;
        else
            juce::Thread::sleep (1);
    }

    // Done when the reader has taken every byte (it may then wait for the rest of a frame,
    // which never comes) or has dropped the connection.
    for (int pending = 1; pending > 0 && ! worker.hasBrokenStream();)
    {
        if (::ioctl (fd, FIONREAD, &pending) != 0)
            break;
        if (pending > 0)
            juce::Thread::sleep (1);
    }
    ::close (fd);
}
} // namespace qv_fuzz
