#include <Brisquel/analysis/ipc/ExitProcessMessage.h>
#include <Brisquel/analysis/ipc/HeartbeatMessage.h>
#include <Brisquel/analysis/ipc/InferenceInputMessage.h>
#include <Brisquel/analysis/ipc/InferenceOutputMessage.h>
#include <Brisquel/analysis/ipc/PipeLocation.h>
#include <WorkerProgram.h>

#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>

namespace
{
// The worker's info lines are part of what these tests check; it inherits the level.
const bool infoLogged = [] { return ::setenv ("QV_LOG_LEVEL", "INFO", 1) == 0; }();

const juce::File workerProgram (QV_WORKER_PROGRAM);

/** The product's side of the pipe, as far as these tests need it. */
class TestClient : public juce::InterprocessConnection
{
public:
    TestClient() : juce::InterprocessConnection (false, IPCMessage::frameMagic) {}
    ~TestClient() override { disconnect(); }

    bool connect (const juce::String& name)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (connectToPipe (pipe_location::getPipePath (name), -1))
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

    void connectionMade() override {}
    void connectionLost() override {}

    void messageReceived (const juce::MemoryBlock& payload) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        frames.push_back (payload);
        arrived.signal();
    }

    std::optional<juce::MemoryBlock> nextFrame (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                if (! frames.empty())
                {
                    auto f = frames.front();
                    frames.pop_front();
                    return f;
                }
            }
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= end)
                return std::nullopt;
            arrived.wait ((int) (end - now));
        }
    }

private:
    std::mutex mutex;
    std::deque<juce::MemoryBlock> frames;
    juce::WaitableEvent arrived;
};

class WorkerProcessTest : public qv_test::TempHomeTest
{
protected:
    void TearDown() override
    {
        if (worker.isRunning())
            worker.kill();
        ::unsetenv ("QV_PIPE_NAME");
        qv_util::folders::getProgramDataFolder().getChildFile ("shutdown.signal").deleteFile();
        qv_test::TempHomeTest::TearDown();
    }

    bool start (const juce::StringArray& arguments)
    {
        juce::StringArray command { workerProgram.getFullPathName() };
        command.addArray (arguments);
        return worker.start (command, juce::ChildProcess::wantStdOut);
    }

    int waitForExit (int timeoutMs = 10000)
    {
        if (! worker.waitForProcessToFinish (timeoutMs))
            return -1000;
        return (int) worker.getExitCode();
    }

    juce::String workerLog() const
    {
        return home().getChildFile (".config/Quorvane/Brisquel/logs/qv_inference_util.log").loadFileAsString();
    }

    static juce::Array<juce::File> handOffFiles()
    {
        return qv_util::folders::getHandOffFolder().findChildFiles (juce::File::findFiles, false);
    }

    juce::ChildProcess worker;
};

TEST_F (WorkerProcessTest, commandLinesEndWithTheirExitCodes)
{
    ASSERT_TRUE (workerProgram.existsAsFile()) << workerProgram.getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        int exitCode; // -1: any non-zero code of the parser
        const char* output;
    } cases[] = {
        { "nothing", {}, 5, "" },
        { "empty pipe name", { "--pipe=" }, 5, "" },
        { "a name that leaves the pipe folder", { "--pipe=../elsewhere" }, 5, "" },
        { "help", { "-h" }, 0, "Start IPC server with specified pipe name" },
        { "unknown option", { "--bogus" }, -1, "" },
        { "extra argument", { "--pipe=x", "extra" }, -1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (start (c.arguments));
        const auto output = worker.readAllProcessOutput();
        const auto code = waitForExit();

        if (c.exitCode >= 0)
            EXPECT_EQ (code, c.exitCode);
        else
            EXPECT_NE (code, 0);

        EXPECT_TRUE (output.contains (c.output)) << output;
    }

    EXPECT_TRUE (workerLog().contains ("No arguments provided. Use --pipe for IPC mode or provide an audio file path with inference flags."));
}

TEST_F (WorkerProcessTest, aPipeThatCannotBeMadeEndsWithCode6)
{
    // The pipe folder must be a real folder of this user, and the pipe's names free or pipes.
    const auto pipeFolder = pipe_location::getPipeFolder();
    const auto elsewhere = home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());

    struct Case
    {
        const char* name;
        std::function<bool()> plant;
    } cases[] = {
        { "a file in the pipe folder's place", [&] { return pipeFolder.replaceWithText ("not a folder"); } },
        { "a link in the pipe folder's place", [&] { return elsewhere.createSymbolicLink (pipeFolder, true); } },
        { "a plain file where the pipe goes",
          [&] { return pipeFolder.createDirectory() && pipeFolder.getChildFile ("Brisquel_noPipe_in").replaceWithText ("x"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv_util::folders::getLogFolder().deleteRecursively(); // each case reads the log of its own worker
        pipeFolder.getParentDirectory().createDirectory();
        ASSERT_TRUE (c.plant());
        ASSERT_TRUE (start ({ "--pipe=Brisquel_noPipe" }));
        EXPECT_EQ (waitForExit(), 6);
        EXPECT_TRUE (workerLog().contains ("Failed to create pipe: Brisquel_noPipe")) << workerLog();
        EXPECT_FALSE (workerLog().contains ("Listening for messages"));
        EXPECT_TRUE (elsewhere.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
        std::filesystem::remove_all (pipeFolder.getFullPathName().toStdString()); // a link itself, not where it leads
    }
}

TEST_F (WorkerProcessTest, theWorkerFolderMustExistAndHoldItsLibraryAsAFile)
{
    const auto logger = qv_util::Logger::create ("WorkerFolderChecks");
    const auto place = home().getChildFile ("worker");

    struct Case
    {
        const char* name;
        std::function<void()> make;
        int code;
        juce::String logged;
    } cases[] = {
        { "nothing there", [] {}, 3, "Inference folder does not exist: " + place.getFullPathName() },
        { "an empty folder", [&] { place.createDirectory(); }, 4,
          "Required file not found: " + place.getChildFile ("libonnxruntime.so.1").getFullPathName() },
        { "the library as a folder", [&] { place.getChildFile ("libonnxruntime.so.1").createDirectory(); }, 4,
          "Required file not found: " + place.getChildFile ("libonnxruntime.so.1").getFullPathName() },
        // Only existence is asked of the folder itself; a file there has no library in it.
        { "a file in the folder's place", [&] { place.replaceWithText ("x"); }, 4,
          "Required file not found: " + place.getChildFile ("libonnxruntime.so.1").getFullPathName() },
        { "the library beside it",
          [&] { place.createDirectory(); place.getChildFile ("libonnxruntime.so.1").replaceWithText ("x"); }, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        place.deleteRecursively();
        const auto logFile = qv_util::getLogFolder().getChildFile ("WorkerFolderChecks.log");
        const auto before = logFile.loadFileAsString().length();
        c.make();

        EXPECT_EQ (checkWorkerFolder (place), c.code);
        qv_util::flushLog();
        const auto logged = logFile.loadFileAsString().substring (before);
        if (c.logged.isEmpty())
            EXPECT_FALSE (logged.contains ("[:error:]")) << logged;
        else
            EXPECT_TRUE (logged.contains ("[:error:] " + c.logged + "\r\n")) << logged;
    }
}

TEST_F (WorkerProcessTest, answersRequestsUnderTheirIdsAndEndsOnAnExitRequest)
{
    ASSERT_TRUE (start ({ "--pipe=Brisquel_endToEnd" }));
    TestClient client;
    ASSERT_TRUE (client.connect ("Brisquel_endToEnd"));

    ASSERT_TRUE (client.sendMessage (HeartbeatMessage().toMemoryBlock()));

    struct Case
    {
        const char* name;
        juce::Array<InferenceStep> steps;
        double rate;
        const char* error;
        bool audioFileLost = false;
    } cases[] = {
        { "isolation, detection, pitch", { InferenceStep::Isolation, InferenceStep::Detection, InferenceStep::Pitch }, 44100.0, "" },
        { "no steps", {}, 44100.0, "Inference failed with exception: No inference steps specified in the input message" },
        { "rate of 0", { InferenceStep::Isolation }, 0.0, "Inference failed with exception: Invalid sample rate: 0" },
        { "rate NaN", { InferenceStep::Isolation }, std::nan (""), "Inference failed with exception: Invalid sample rate" },
        { "audio file gone", { InferenceStep::Detection }, 44100.0, "Inference failed with exception: Input buffer is empty", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InferenceInputMessage request (c.rate);
        request.buffer = qv_test::audio::sine (44100.0, 0.5, 220.0, 0.5f, 2);
        request.steps = c.steps;
        const auto payload = request.toMemoryBlock();

        if (c.audioFileLost)
            for (auto& f : handOffFiles())
                f.deleteFile();

        ASSERT_TRUE (client.sendMessage (payload));

        // The heartbeat before got no answer: the first frame is this request's.
        const auto frame = client.nextFrame (20000);
        ASSERT_TRUE (frame.has_value());
        const auto answer = InferenceOutputMessage::fromMemoryBlock (*frame);
        ASSERT_NE (answer, nullptr);
        EXPECT_EQ (answer->id, request.id);
        EXPECT_TRUE (answer->error.startsWith (c.error)) << answer->error;

        if (juce::String (c.error).isEmpty())
        {
            ASSERT_EQ (answer->isolationBuffer.getNumSamples(), request.buffer.getNumSamples());
            EXPECT_NEAR (answer->isolationBuffer.getSample (1, 1000), request.buffer.getSample (1, 1000), 1.0e-2f);
            EXPECT_NE (answer->labels, nullptr);
            EXPECT_EQ (answer->bandwidthBuffer.getNumSamples(), 0);
            EXPECT_EQ (answer->buffer.getNumSamples(), request.buffer.getNumSamples()); // the request's audio back
        }
        else
        {
            EXPECT_EQ (answer->isolationBuffer.getNumSamples(), 0);
        }
    }

    EXPECT_TRUE (handOffFiles().isEmpty());
    ASSERT_TRUE (client.sendMessage (ExitProcessMessage().toMemoryBlock()));
    EXPECT_EQ (waitForExit(), 0);
    EXPECT_FALSE (client.nextFrame (200).has_value());
    EXPECT_TRUE (workerLog().contains ("Exit request received from host: ")) << workerLog();
}

TEST_F (WorkerProcessTest, endsWhenItsClientHasGone)
{
    ASSERT_TRUE (start ({ "--pipe=Brisquel_clientGone" }));
    {
        TestClient client;
        ASSERT_TRUE (client.connect ("Brisquel_clientGone"));
        ASSERT_TRUE (client.sendMessage (HeartbeatMessage().toMemoryBlock()));
        juce::Thread::sleep (300);
    }

    EXPECT_EQ (waitForExit (5000), 0);
    EXPECT_TRUE (workerLog().contains ("IPC client has gone")) << workerLog();
}

TEST_F (WorkerProcessTest, aFreshShutdownSignalEndsTheWorkerAndAStaleOneIsRemoved)
{
    // From the environment: no idle time-out and no ending when the client goes.
    const auto signalFile = qv_util::folders::getProgramDataFolder().getChildFile ("shutdown.signal");
    ASSERT_TRUE (signalFile.replaceWithText ("old"));
    ASSERT_TRUE (signalFile.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    ::setenv ("QV_PIPE_NAME", "Brisquel_signal", 1);
    ASSERT_TRUE (start ({ "--pipe=ignored" }));
    TestClient client;
    ASSERT_TRUE (client.connect ("Brisquel_signal"));

    for (int i = 0; i < 50 && signalFile.exists(); ++i)
        juce::Thread::sleep (50);

    EXPECT_FALSE (signalFile.exists());
    EXPECT_TRUE (worker.isRunning());

    ASSERT_TRUE (signalFile.replaceWithText ("now"));
    EXPECT_EQ (waitForExit (5000), 0) << workerLog() << signalFile.getLastModificationTime().toString (true, true, true, true);
    EXPECT_FALSE (signalFile.exists());
    EXPECT_TRUE (workerLog().contains ("Ignoring stale shutdown signal file from ")) << workerLog();
    EXPECT_TRUE (workerLog().contains ("(deleted)"));
    EXPECT_TRUE (workerLog().contains ("Starting IPC server with pipe: Brisquel_signal"));
}
} // namespace
