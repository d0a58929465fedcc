/*
 * Feeds payloads straight into an InferenceIPCConnection and checks what can be seen from outside:
 * the exit flag, the idle time and the files left in the hand-off folder. Each connection opens
 * its pipe before it is given a message. A separate table test covers convertToOriginalLayout,
 * which turns processed channels into the channel count asked for.
 */
#include "InferenceIPCConnection.h"

#include <Brisquel/analysis/ipc/PipeLocation.h>
#include <Brisquel/analysis/ipc/PipeOwnership.h>

#include <Brisquel/analysis/ipc/ExitProcessMessage.h>
#include <Brisquel/analysis/ipc/HeartbeatMessage.h>
#include <Brisquel/analysis/ipc/InferenceInputMessage.h>
#include <Brisquel/analysis/ipc/InferenceOutputMessage.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>
#include <future>
#include <thread>

namespace
{
class ConnectionTest : public qv_test::TempHomeTest
{
protected:
    static juce::Array<juce::File> handOffFiles()
    {
        return qv_util::folders::getHandOffFolder().findChildFiles (juce::File::findFiles, false);
    }
};

TEST_F (ConnectionTest, aRequestWhoseClientIsGoneEndsTheWorkerAndLeavesNoFiles)
{
    InferenceIPCConnection connection ("Brisquel_noClient");
    ASSERT_TRUE (connection.openPipe());
    EXPECT_FALSE (connection.hasClient());

    // A client claimed the pipe and then went away without reading.
    pipe_ownership::Claim claim;
    ASSERT_TRUE (claim.acquire (pipe_location::getPipePath ("Brisquel_noClient")));

    InferenceInputMessage request (44100.0);
    request.buffer = qv_test::audio::sine (44100.0, 0.1, 440.0, 0.5f, 2);
    request.steps = { InferenceStep::Isolation, InferenceStep::Bandwidth };
    const auto payload = request.toMemoryBlock();

    // Served off the test thread, so that a hang fails the test instead of blocking it.
    auto served = std::async (std::launch::async, [&] { connection.messageReceived (payload); });
    ASSERT_EQ (served.wait_for (std::chrono::seconds (10)), std::future_status::ready);

    // The answer is sent on a thread of its own, which tells the main loop to end once it fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Polls until the flag is set or ten seconds have passed; the check after the loop tells the
    // two apart.
    while (! connection.shouldExit() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    EXPECT_TRUE (connection.shouldExit());
    EXPECT_TRUE (handOffFiles().isEmpty()); // the request's file and the reply's three
}

// Only the exit message may set the exit flag; an unknown type and an empty frame have to be taken
// without it. Each case has its own connection, so a flag set by one cannot reach the next.
TEST_F (ConnectionTest, framesThatAreNoRequestAreAnsweredWithNothing)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock payload;
        bool exits;
    };

    // Built field by field: a type name, then another string, a number and a flag, so the frame
    // does not end right after the unknown name.
    juce::MemoryOutputStream unknown;
    unknown.writeString ("SomethingElse");
    unknown.writeString ("id");
    unknown.writeDouble (0.0);
    unknown.writeBool (false);

    const Case cases[] = {
        { "heartbeat", HeartbeatMessage().toMemoryBlock(), false },
        { "an answer", InferenceOutputMessage ("x", 44100.0, "e", "", nullptr, {}).toMemoryBlock(), false },
        { "unknown type", unknown.getMemoryBlock(), false },
        { "empty frame", juce::MemoryBlock(), false },
        { "exit", ExitProcessMessage().toMemoryBlock(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InferenceIPCConnection connection ("Brisquel_frames");
        ASSERT_TRUE (connection.openPipe());
        // Five milliseconds without traffic make the connection idle for more than 1 ms. The
        // message then has to restart that time, and the later limit of 1000 ms leaves room for a
        // slow machine.
        juce::Thread::sleep (5);
        EXPECT_TRUE (connection.isIdleFor (1.0));
        connection.messageReceived (c.payload);
        EXPECT_FALSE (connection.isIdleFor (1000.0)); // every frame counts as activity
        EXPECT_EQ (connection.shouldExit(), c.exits);
    }
}

// One output channel is the mean of the first two, so 1 and 2 give 1.5. Otherwise channels are
// copied in order and outputs beyond the source stay silent. A single processed channel gives
// silence.
TEST (ChannelLayout, buildsTheRequestedChannelCountFromTheVoiceChannels)
{
    struct Case
    {
        const char* name;
        int processedChannels, wanted;
        std::vector<float> expectedFirstSamples; // sample 0 of each output channel
    } cases[] = {
        { "stereo to mono", 2, 1, { 1.5f } },
        { "stereo to stereo", 2, 2, { 1.0f, 2.0f } },
        { "four to three", 4, 3, { 1.0f, 2.0f, 3.0f } },
        { "stereo to six", 2, 6, { 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { "mono gives silence", 1, 2, { 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> processed (c.processedChannels, 8);
        // Channel ch holds the constant ch + 1, so an output value tells which channel it came
        // from.
        for (int ch = 0; ch < c.processedChannels; ++ch)
            juce::FloatVectorOperations::fill (processed.getWritePointer (ch), (float) (ch + 1), 8);

        // The output starts with the wrong size and a stray 99, so the conversion has to resize it
        // and overwrite old content.
        juce::AudioBuffer<float> out (1, 3);
        out.setSample (0, 0, 99.0f);
        convertToOriginalLayout (processed, out, c.wanted);
        ASSERT_EQ (out.getNumChannels(), c.wanted);
        ASSERT_EQ (out.getNumSamples(), 8);

        for (int ch = 0; ch < c.wanted; ++ch)
        {
            // The first and the last sample are checked, which catches a channel filled only in
            // part.
            EXPECT_EQ (out.getSample (ch, 0), c.expectedFirstSamples[(size_t) ch]) << "channel " << ch;
            EXPECT_EQ (out.getSample (ch, 7), c.expectedFirstSamples[(size_t) ch]) << "channel " << ch;
        }
    }
}
} // namespace
