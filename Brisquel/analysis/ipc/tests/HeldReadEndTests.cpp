// The receiving end a client holds past its connection, read while its quitting worker may
// still send: however much the peer writes, one read takes at most one longest frame's bytes
// (it read until the pipe was empty, for as long as a peer kept writing).
#include <Brisquel/analysis/ipc/IPCMessage.h>
#include <Brisquel/analysis/ipc/PipeConnection.h>
#include <Brisquel/analysis/ipc/PipeLocation.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace
{
class Endpoint : public PipeConnection
{
public:
    explicit Endpoint (size_t maxFrameBytes) : PipeConnection (false, maxFrameBytes) {}
    ~Endpoint() override { disconnect (false); }
    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock&) override {}
};

/** One frame as the worker writes it: magic number, length, payload. */
std::string frame (size_t payloadBytes, char fill)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) IPCMessage::frameMagic);
    out.writeInt ((int) payloadBytes);
    return std::string (static_cast<const char*> (out.getData()), 8)
           + std::string (payloadBytes, fill);
}

size_t bytesOf (const std::vector<juce::MemoryBlock>& frames)
{
    size_t all = 0;
    for (const auto& f : frames)
        all += f.getSize();
    return all;
}

class HeldReadEndTest : public qv_test::TempHomeTest
{
protected:
    static constexpr size_t longestFrame = 1000;
    // A read takes at most one longest frame's bytes; with the part of a frame an earlier read
    // left, it completes at most two.
    static constexpr size_t mostPerRead = 2 * (8 + longestFrame);

    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        path = pipe_location::getPipePath ("held_read_end");
        ASSERT_TRUE (path.isNotEmpty());
        ASSERT_TRUE (worker.createPipe (path));
        ASSERT_TRUE (client.connectToPipe (path));
        held = client.holdReadEnd();
        ASSERT_NE (held, nullptr);
        client.disconnect (false);
        // The worker's end of the client's FIFO, written to as a peer that sends on would.
        peer = ::open ((path + "_out").toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE (peer, 0);
    }

    void TearDown() override
    {
        if (peer >= 0)
            ::close (peer);
        held.reset();
        worker.disconnect (false);
        qv_test::TempHomeTest::TearDown();
    }

    juce::String path;
    Endpoint worker { longestFrame }, client { longestFrame };
    std::unique_ptr<PipeConnection::HeldReadEnd> held;
    int peer = -1;
};
} // namespace

TEST_F (HeldReadEndTest, aReadTakesAtMostOneLongestFrameAndTheRestComesWithTheNextReadsInOrder)
{
    // Sixty frames wait: the first read took all of them, as it would take anything the pipe held.
    std::string waiting;
    for (int i = 0; i < 60; ++i)
        waiting += frame (900, (char) ('a' + i % 26));
    ASSERT_EQ (::write (peer, waiting.data(), waiting.size()), (ssize_t) waiting.size());

    std::vector<juce::MemoryBlock> all;
    for (int read = 0; read < 200 && all.size() < 60; ++read)
    {
        const auto frames = held->takeWaitingFrames();
        EXPECT_LE (bytesOf (frames), mostPerRead) << "read " << read;
        all.insert (all.end(), frames.begin(), frames.end());
    }

    ASSERT_EQ (all.size(), 60u);
    for (size_t i = 0; i < all.size(); ++i)
    {
        ASSERT_EQ (all[i].getSize(), 900u);
        EXPECT_EQ (static_cast<const char*> (all[i].getData())[0], (char) ('a' + i % 26)) << "frame " << i;
    }
    EXPECT_TRUE (held->takeWaitingFrames().empty());
}

TEST_F (HeldReadEndTest, aPeerThatNeverStopsWritingDoesNotHoldTheRead)
{
    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        const auto bytes = frame (500, 'x');
        while (! stop)
            if (::write (peer, bytes.data(), bytes.size()) < 0)
                std::this_thread::yield();
    });

    // Each read ends, whatever the writer does meanwhile, and keeps no more than its bound.
    size_t largest = 0;
    for (int read = 0; read < 50; ++read)
        largest = std::max (largest, bytesOf (held->takeWaitingFrames()));
    stop = true;
    writer.join();

    EXPECT_LE (largest, mostPerRead);
}
