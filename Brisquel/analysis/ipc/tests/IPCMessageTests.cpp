#include <Brisquel/analysis/ipc/DroppedMessage.h>
#include <Brisquel/analysis/ipc/ExitProcessMessage.h>
#include <Brisquel/analysis/ipc/HeartbeatMessage.h>
#include <Brisquel/analysis/ipc/InferenceInputMessage.h>
#include <Brisquel/analysis/ipc/InferenceOutputMessage.h>

#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/misc/PageBlocks.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace
{
// Warnings are part of what these tests check; the level is read once, before main.
const bool warningsLogged = [] { return ::setenv ("QV_LOG_LEVEL", "WARN", 1) == 0; }();

class IPCMessageTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        logger = qv_util::Logger::create ("ipc_tests");
    }

    void TearDown() override
    {
        logger.reset();
        qv_test::TempHomeTest::TearDown();
    }

    static juce::String logText()
    {
        qv_util::flushLog();
        return qv_util::readLatestLogFile();
    }

    static juce::Array<juce::File> handOffFiles()
    {
        return qv_util::folders::getHandOffFolder().findChildFiles (juce::File::findFiles, false);
    }

    /** A payload written field by field, for frames the classes would never write. */
    struct Payload
    {
        juce::MemoryOutputStream out;
        Payload& str (const juce::String& s) { out.writeString (s); return *this; }
        Payload& dbl (double d) { out.writeDouble (d); return *this; }
        Payload& i32 (int v) { out.writeInt (v); return *this; }
        Payload& flag (bool b) { out.writeBool (b); return *this; }
        Payload& f32 (float f) { out.writeFloat (f); return *this; }
        juce::MemoryBlock block() const { return out.getMemoryBlock(); }
    };

    static juce::File writeHandOffWav (const juce::String& name, double rate, int channels = 1)
    {
        const auto file = qv_util::folders::getHandOffFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::sine (rate, 0.1, 440.0, 0.5f, channels), rate));
        return file;
    }

    static void expectNear (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), 2.0e-7f) << "channel " << c << " sample " << i;
    }

    std::shared_ptr<qv_util::Logger> logger;
};

TEST_F (IPCMessageTest, aHeartbeatPayloadIs59BytesEndingInTenZeros)
{
    HeartbeatMessage heartbeat;
    EXPECT_EQ (heartbeat.id.length(), 32);
    EXPECT_TRUE (heartbeat.id.containsOnly ("0123456789abcdef"));

    const auto block = heartbeat.toMemoryBlock();
    ASSERT_EQ (block.getSize(), 59u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) block.getData()), "HeartbeatMessage");
    for (size_t i = 49; i < 59; ++i)
        EXPECT_EQ (block[i], 0) << i;

    const auto read = HeartbeatMessage::fromMemoryBlock (block);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->id, heartbeat.id);
    EXPECT_EQ (ExitProcessMessage::fromMemoryBlock (block), nullptr);
    EXPECT_EQ (InferenceOutputMessage::fromMemoryBlock (block), nullptr);
    EXPECT_NE (ExitProcessMessage::fromMemoryBlock (ExitProcessMessage().toMemoryBlock()), nullptr);
}

TEST_F (IPCMessageTest, aRequestTravelsWithItsAudioAndStepsAndTheReceiverDeletesTheFile)
{
    InferenceInputMessage request (48000.0);
    request.buffer = qv_test::audio::noise (48000.0, 0.25, 0.5f, 2, 11);
    request.steps = { InferenceStep::Detection, InferenceStep::Isolation, (InferenceStep) 7 };

    const auto block = request.toMemoryBlock();
    ASSERT_EQ (handOffFiles().size(), 1);
    EXPECT_EQ (handOffFiles()[0].getFileExtension(), ".wav");
    EXPECT_EQ (handOffFiles()[0].getFileNameWithoutExtension().length(), 16);

    // A reader of another type reads only the head and leaves the file alone.
    EXPECT_EQ (HeartbeatMessage::fromMemoryBlock (block), nullptr);
    EXPECT_EQ (InferenceOutputMessage::fromMemoryBlock (block), nullptr);
    ASSERT_EQ (handOffFiles().size(), 1);

    const auto read = InferenceInputMessage::fromMemoryBlock (block);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->id, request.id);
    EXPECT_EQ (read->sampleRate, 48000.0);
    EXPECT_EQ (read->steps, request.steps);
    expectNear (read->buffer, request.buffer); // 24-bit quantisation
    EXPECT_TRUE (handOffFiles().isEmpty());

    EXPECT_EQ (read->toString(),
               "InferenceInputMessage {\n  ID: " + request.id
                   + "\n  Type: InferenceInputMessage\n  Sample Rate: 48000.0 Hz\n  Buffer: 2 channels, 12000 samples\n"
                     "  Inference Steps: [Detection, Isolation, Unknown]\n}");
    EXPECT_EQ (inferenceStepsToString (read->steps), "Detection Isolation ");
}

TEST_F (IPCMessageTest, anEmptyBufferIsOneZeroByteAndNoFile)
{
    InferenceInputMessage request (44100.0);
    const auto block = request.toMemoryBlock();
    // type + id + rate + flag + count
    EXPECT_EQ (block.getSize(), (size_t) (22 + 33 + 8 + 1 + 4));
    EXPECT_TRUE (handOffFiles().isEmpty());
    const auto read = InferenceInputMessage::fromMemoryBlock (block);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->buffer.getNumSamples(), 0);
    EXPECT_TRUE (read->toString().contains ("  Buffer: Empty\n  Inference Steps: None\n}"));
}

TEST_F (IPCMessageTest, anAnswerCarriesEveryResult)
{
    auto lane = qv_sedtools::LabelLane::create ("detection_results");
    lane->addLabel ({ "Gate", 0.0, false, 0.75f });
    lane->addLabel ({ "Dynamics", 1.5, false, std::nullopt });

    InferenceOutputMessage answer ("0123456789abcdef0123456789abcdef", 44100.0, "", "too little memory", lane,
                                   { 100.0f, 110.5f, 0.0f });
    answer.buffer = qv_test::audio::sine (44100.0, 0.05, 200.0, 0.3f, 1);
    answer.isolationBuffer = qv_test::audio::sine (44100.0, 0.05, 300.0, 0.3f, 2);
    answer.bandwidthBuffer = qv_test::audio::sine (44100.0, 0.07, 400.0, 0.3f, 2);

    const auto read = InferenceOutputMessage::fromMemoryBlock (answer.toMemoryBlock());
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->id, answer.id);
    EXPECT_EQ (read->error, "");
    EXPECT_EQ (read->warning, "too little memory");
    EXPECT_EQ (read->pitch, answer.pitch);
    ASSERT_NE (read->labels, nullptr);
    EXPECT_EQ (read->labels->toJson (true), lane->toJson (true));
    expectNear (read->buffer, answer.buffer);
    expectNear (read->isolationBuffer, answer.isolationBuffer);
    expectNear (read->bandwidthBuffer, answer.bandwidthBuffer);
    EXPECT_TRUE (handOffFiles().isEmpty());
}

// A message that nobody will read (one waiting as the pipe closes) takes its audio files with it.
TEST_F (IPCMessageTest, aDroppedMessageRemovesEveryHandOffFileItNames)
{
    InferenceOutputMessage answer ("0123456789abcdef0123456789abcdef", 44100.0, "", "", nullptr, {});
    answer.buffer = qv_test::audio::sine (44100.0, 0.05, 200.0, 0.3f, 1);
    answer.isolationBuffer = qv_test::audio::sine (44100.0, 0.05, 300.0, 0.3f, 2);
    answer.bandwidthBuffer = qv_test::audio::sine (44100.0, 0.05, 400.0, 0.3f, 2);
    InferenceInputMessage request (48000.0);
    request.buffer = qv_test::audio::noise (48000.0, 0.05, 0.5f, 2, 3);

    const std::tuple<const char*, std::function<juce::MemoryBlock()>, int> cases[] = {
        { "answer", [&] { return answer.toMemoryBlock(); }, 3 },
        { "request", [&] { return request.toMemoryBlock(); }, 1 },
    };
    for (const auto& [name, write, files] : cases)
    {
        SCOPED_TRACE (name);
        const auto payload = write();
        ASSERT_EQ (handOffFiles().size(), files);
        removeHandOffFilesOf (payload);
        EXPECT_TRUE (handOffFiles().isEmpty());
    }
}

TEST_F (IPCMessageTest, chunkLongAnswersAreReadIntoTheBlocksTheLastOneGaveBack)
{
    // Each buffer of 6 s of stereo is over a megabyte: on a page block of the message's own.
    InferenceOutputMessage answer ("0123456789abcdef0123456789abcdef", 48000.0, "", "", nullptr, {});
    answer.buffer = qv_test::audio::noise (48000.0, 6.0, 0.3f, 2, 1);
    answer.isolationBuffer = qv_test::audio::sine (48000.0, 6.0, 300.0, 0.3f, 2);
    answer.bandwidthBuffer = qv_test::audio::noise (48000.0, 6.5, 0.2f, 2, 2);

    std::size_t mappedAfterFirst = 0, reusedAfterFirst = 0;
    juce::AudioBuffer<float> copied;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto read = InferenceOutputMessage::fromMemoryBlock (answer.toMemoryBlock());
        ASSERT_NE (read, nullptr);
        expectNear (read->buffer, answer.buffer);
        expectNear (read->isolationBuffer, answer.isolationBuffer);
        expectNear (read->bandwidthBuffer, answer.bandwidthBuffer);
        if (round == 0)
            copied = read->isolationBuffer;
        read.reset();
        if (round == 0)
        {
            mappedAfterFirst = qv_util::pageBlocks::getCounts().mapped;
            reusedAfterFirst = qv_util::pageBlocks::getCounts().reused;
        }
    }
    EXPECT_EQ (qv_util::pageBlocks::getCounts().mapped, mappedAfterFirst);
    EXPECT_GE (qv_util::pageBlocks::getCounts().reused, reusedAfterFirst + 6); // three buffers, two rounds
    expectNear (copied, answer.isolationBuffer); // a copy is the caller's own
    EXPECT_TRUE (handOffFiles().isEmpty());
}

TEST_F (IPCMessageTest, labelsTextIsParsedUnderTheDefaultNameOrDroppedWhenInvalid)
{
    struct Case
    {
        const char* name;
        const char* json;
        bool expectLabels;
    } cases[] = {
        { "empty lane", R"({"name":"x","labels":[]})", true },
        { "not JSON", "{{{", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto band = writeHandOffWav ("bandwidth.wav", 44100.0);
        Payload p;
        p.str ("InferenceOutputMessage").str ("id1").dbl (44100.0).flag (false).str ("").str ("");
        p.flag (true).str (c.json).i32 (1).f32 (5.0f).flag (false).flag (true).str (band.getFullPathName());

        const auto read = InferenceOutputMessage::fromMemoryBlock (p.block());
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->labels != nullptr, c.expectLabels);
        EXPECT_EQ (read->pitch, juce::Array<float> ({ 5.0f }));
        EXPECT_GT (read->bandwidthBuffer.getNumSamples(), 0); // the rest is still read

        if (c.expectLabels)
        {
            EXPECT_EQ (read->labels->getLabel (0).name, "Dynamics");
            EXPECT_EQ (read->labels->getLabel (0).startSec, 0.0);
        }
        else
        {
            EXPECT_TRUE (logText().contains ("Failed to deserialize LabelLane from JSON: ")) << logText();
        }
    }
}

TEST_F (IPCMessageTest, aMissingIsolationFileLeavesOnlyThatBufferEmpty)
{
    const auto isolation = writeHandOffWav ("isolation.wav", 44100.0, 2);
    const auto bandwidth = writeHandOffWav ("bandwidth.wav", 44100.0, 2);
    Payload p;
    p.str ("InferenceOutputMessage").str ("id").dbl (44100.0).flag (false).str ("").str ("").flag (false).i32 (0);
    p.flag (true).str (isolation.getFullPathName()).flag (true).str (bandwidth.getFullPathName());
    isolation.deleteFile();

    const auto read = InferenceOutputMessage::fromMemoryBlock (p.block());
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->isolationBuffer.getNumSamples(), 0);
    EXPECT_EQ (read->bandwidthBuffer.getNumSamples(), 4410);
    EXPECT_FALSE (bandwidth.exists());
    EXPECT_TRUE (logText().contains ("IPCMessage::deserialize - audio file missing: " + isolation.getFullPathName())) << logText();
}

TEST_F (IPCMessageTest, sampleRateMismatchIsReportedAboveOneHertzAndTheAudioKept)
{
    struct Case
    {
        const char* name;
        double fileRate, messageRate;
        bool warns;
        const char* warning;
    } cases[] = {
        { "48000 for 44100", 48000.0, 44100.0, true, "Expected: 44100.00 Hz, Got: 48000.00 Hz" },
        { "44100 for 44100.5", 44100.0, 44100.5, false, "Expected: 44100.50 Hz, Got: 44100.00 Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeHandOffWav (juce::String ("rate") + juce::String (c.fileRate) + ".wav", c.fileRate);
        Payload p;
        p.str ("InferenceInputMessage").str ("id").dbl (c.messageRate).flag (true).str (file.getFullPathName()).i32 (0);
        const auto read = InferenceInputMessage::fromMemoryBlock (p.block());
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->buffer.getNumSamples(), (int) (c.fileRate * 0.1));
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (logText().contains (juce::String ("IPCMessage::deserialize - sample rate mismatch. ") + c.warning), c.warns);
    }
}

TEST_F (IPCMessageTest, pathsOutsideTheHandOffFolderAreNeitherReadNorDeleted)
{
    const auto outside = home().getChildFile ("precious.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (outside, qv_test::audio::sine (44100.0, 0.1, 440.0), 44100.0));
    qv_util::folders::getHandOffFolder().createDirectory();

    const juce::String paths[] = {
        outside.getFullPathName(),
        qv_util::folders::getHandOffFolder().getFullPathName() + "/../../../../precious.wav",
        "precious.wav",
        qv_util::folders::getHandOffFolder().getFullPathName(),
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        Payload p;
        p.str ("InferenceInputMessage").str ("id").dbl (44100.0).flag (true).str (path).i32 (1).i32 (0);
        const auto read = InferenceInputMessage::fromMemoryBlock (p.block());
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->buffer.getNumSamples(), 0);
        EXPECT_TRUE (outside.existsAsFile());
        EXPECT_TRUE (qv_util::folders::getHandOffFolder().isDirectory());
    }

    EXPECT_TRUE (logText().contains ("outside the hand-off folder")) << logText();
}

TEST_F (IPCMessageTest, framesCutShortAnywhereAreRefused)
{
    InferenceInputMessage request (44100.0);
    request.steps = { InferenceStep::Pitch, InferenceStep::Bandwidth };
    InferenceOutputMessage answer (request.id, 44100.0, "an error", "a warning", nullptr, { 1.0f, 2.0f });

    for (const auto& block : { request.toMemoryBlock(), answer.toMemoryBlock(), HeartbeatMessage().toMemoryBlock() })
    {
        for (size_t length = 1; length < block.getSize(); ++length)
        {
            SCOPED_TRACE (length);
            const juce::MemoryBlock cut (block.getData(), length);
            EXPECT_EQ (InferenceOutputMessage::fromMemoryBlock (cut), nullptr);
            EXPECT_EQ (HeartbeatMessage::fromMemoryBlock (cut), nullptr);

            // A request whose id was read comes back marked, so that it can still be answered.
            const auto input = InferenceInputMessage::fromMemoryBlock (cut);
            const auto idEnd = sizeof ("InferenceInputMessage") + (size_t) request.id.length() + 1;
            if (block.getSize() == request.toMemoryBlock().getSize() && length >= idEnd)
            {
                ASSERT_NE (input, nullptr);
                EXPECT_EQ (input->id, request.id);
                EXPECT_EQ (input->readFailure, "frame cut short");
                EXPECT_TRUE (input->steps.isEmpty());
            }
            else
            {
                EXPECT_EQ (input, nullptr);
            }
        }
    }

    const auto whole = InferenceInputMessage::fromMemoryBlock (request.toMemoryBlock());
    ASSERT_NE (whole, nullptr);
    EXPECT_TRUE (whole->readFailure.isEmpty());
    EXPECT_TRUE (logText().contains ("frame cut short")) << logText();
}

TEST_F (IPCMessageTest, countsLargerThanThePayloadAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        int count;
        int valuesPresent;
        bool accepted;
    } cases[] = {
        { "exact", 2, 2, true },
        { "one more than present", 3, 2, false },
        { "huge", 1000000000, 2, false },
        { "negative", -1, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Payload in, out;
        in.str ("InferenceInputMessage").str ("id").dbl (44100.0).flag (false).i32 (c.count);
        out.str ("InferenceOutputMessage").str ("id").dbl (44100.0).flag (false).str ("").str ("").flag (false).i32 (c.count);
        for (int i = 0; i < c.valuesPresent; ++i)
        {
            in.i32 (2);
            out.f32 (1.0f);
        }
        out.flag (false).flag (false);
        const auto request = InferenceInputMessage::fromMemoryBlock (in.block());
        ASSERT_NE (request, nullptr); // answered with an error when refused
        EXPECT_EQ (request->readFailure.isEmpty(), c.accepted);
        EXPECT_EQ (InferenceOutputMessage::fromMemoryBlock (out.block()) != nullptr, c.accepted);
    }
}

TEST_F (IPCMessageTest, theAnswerSummaryShortensLongPitchLists)
{
    struct Case
    {
        const char* name;
        juce::Array<float> pitch;
        const char* line;
    } cases[] = {
        { "none", {}, "  Pitch Results: None\n" },
        { "five", { 1, 2, 3, 4, 5.126f }, "  Pitch Results: 5 values [1.00, 2.00, 3.00, 4.00, 5.13]\n" },
        { "seven", { 1, 2, 3, 4, 5, 6, 7 }, "  Pitch Results: 7 values [1.00, 2.00, ..., 7.00]\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InferenceOutputMessage answer ("abc", 44100.0, "", "", nullptr, c.pitch);
        EXPECT_TRUE (answer.toString().contains (c.line)) << answer.toString();
    }

    InferenceOutputMessage failed ("abc", 16000.0, "boom", "careful", nullptr, {});
    failed.isolationBuffer.setSize (2, 10);
    EXPECT_EQ (failed.toString(), "InferenceOutputMessage {\n  ID: abc\n  Type: InferenceOutputMessage\n  Sample Rate: 16000.0 Hz\n"
                                  "  Error: boom\n  Warning: careful\n  Isolation Buffer: 2 channels, 10 samples\n"
                                  "  Detection Results: None\n  Pitch Results: None\n}");
}

TEST (IPCSampleRates, onlyFiniteAudioRatesAreUsable)
{
    for (double bad : { 0.0, -44100.0, std::nan (""), (double) INFINITY, 0.5, 1.0e7 })
        EXPECT_FALSE (IPCMessage::isValidSampleRate (bad)) << bad;

    for (double good : { 8000.0, 44100.0, 192000.0 })
        EXPECT_TRUE (IPCMessage::isValidSampleRate (good)) << good;
}

TEST_F (IPCMessageTest, textThatIsNotUtf8AndLabelsNestedTooDeeplyAreRefused)
{
    const auto handOff = qv_util::folders::getHandOffFolder().getFullPathName().toStdString();

    // An answer as a hostile worker would write it: the labels 100,000 arrays deep.
    {
        Payload deep;
        deep.str (InferenceOutputMessage::typeName).str ("0123456789abcdef0123456789abcdef").dbl (48000.0).flag (false);
        deep.str ("").str ("").flag (true).str (juce::String::repeatedString ("[", 100000)).i32 (0).flag (false).flag (false);
        const auto answer = InferenceOutputMessage::fromMemoryBlock (deep.block());
        ASSERT_NE (answer, nullptr);
        EXPECT_EQ (answer->labels, nullptr);
        EXPECT_TRUE (logText().contains ("Failed to deserialize LabelLane from JSON: nested too deeply")) << logText();
    }

    // Broken UTF-8 in each text field of each kind: refused whole, with one line each.
    const auto broken = [] (juce::MemoryOutputStream& out, const std::string& prefix = {})
    { out.write ((prefix + "\xe0\xe0\xe0\xff").c_str(), prefix.size() + 5); };
    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryOutputStream&)> write;
        std::function<bool (const juce::MemoryBlock&)> refused;
    };
    const auto answerRefused = [] (const juce::MemoryBlock& b) { return InferenceOutputMessage::fromMemoryBlock (b) == nullptr; };
    const Case cases[] = {
        { "answer id", [&] (auto& o) { o.writeString (InferenceOutputMessage::typeName); broken (o); o.writeDouble (1.0); }, answerRefused },
        { "answer path", [&] (auto& o) { o.writeString (InferenceOutputMessage::typeName); o.writeString ("id"); o.writeDouble (48000.0); o.writeBool (true); broken (o, handOff + "/"); }, answerRefused },
        { "answer error", [&] (auto& o) { o.writeString (InferenceOutputMessage::typeName); o.writeString ("id"); o.writeDouble (48000.0); o.writeBool (false); broken (o); o.writeString (""); o.writeBool (false); o.writeInt (0); o.writeBool (false); o.writeBool (false); }, answerRefused },
        { "answer labels", [&] (auto& o) { o.writeString (InferenceOutputMessage::typeName); o.writeString ("id"); o.writeDouble (48000.0); o.writeBool (false); o.writeString (""); o.writeString (""); o.writeBool (true); broken (o, "{\"name\":\""); o.writeInt (0); o.writeBool (false); o.writeBool (false); }, answerRefused },
        { "heartbeat id", [&] (auto& o) { o.writeString (HeartbeatMessage::typeName); broken (o); o.writeDouble (0.0); o.writeBool (false); },
          [] (const juce::MemoryBlock& b) { return HeartbeatMessage::fromMemoryBlock (b) == nullptr; } },
        { "request path", [&] (auto& o) { o.writeString (InferenceInputMessage::typeName); o.writeString ("id"); o.writeDouble (48000.0); o.writeBool (true); broken (o, handOff + "/"); o.writeInt (0); },
          [] (const juce::MemoryBlock& b) { return InferenceInputMessage::fromMemoryBlock (b)->readFailure == "text that is not UTF-8"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream out;
        c.write (out);
        EXPECT_TRUE (c.refused (out.getMemoryBlock()));
    }

    EXPECT_FALSE (IPCMessage::readType (juce::MemoryBlock ("Inference\xffMessage", 18)).has_value());
    EXPECT_GE (logText().indexOf ("text that is not UTF-8, message dropped"), 0) << logText();
}
} // namespace
