/*
 * Starts the real worker program as a child process, talks to it through its pipe and checks its
 * exit codes, answers and log. WorkerProcessTest holds the process and a temporary home, while
 * TestClient claims the pipe, sends messages and queues the frames that come back until a test
 * takes them. Most exchanges go in that order: start, connect, send, take the answer, then send an
 * exit request and expect code 0. Request audio travels in files of a hand-off folder, which the
 * tests alter, delete or expect to find empty. Malformed input goes past the message classes, as
 * raw bytes or hand-written payloads.
 */
#include <Brisquel/analysis/ipc/ExitProcessMessage.h>
#include <Brisquel/analysis/ipc/HeartbeatMessage.h>
#include <Brisquel/analysis/ipc/InferenceInputMessage.h>
#include <Brisquel/analysis/ipc/InferenceOutputMessage.h>
#include <Brisquel/analysis/ipc/PipeConnection.h>
#include <Brisquel/analysis/ipc/PipeLocation.h>
#include <Brisquel/analysis/ipc/PipeOwnership.h>
#include <WorkerProgram.h>

#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <mutex>

namespace
{
// The worker's info lines are part of what these tests check; it inherits the level.
const bool infoLogged = [] { return ::setenv ("QV_LOG_LEVEL", "INFO", 1) == 0; }();

// Both paths are set by the build through macros. The second program takes its folder from
// QV_TEST_WORKER_FOLDER and is used where a test drops a shutdown signal file.
const juce::File workerProgram (QV_WORKER_PROGRAM);
const juce::File ownFolderWorkerProgram (QV_OWN_FOLDER_WORKER_PROGRAM);

/** The product's side of the pipe, as far as these tests need it. */
class TestClient : public PipeConnection
{
public:
    TestClient() : PipeConnection (false, IPCMessage::maxAnswerFrameBytes) {}
    // Disconnects here and not only in the base class: by the time the base destructor runs, the
    // mutex, queue and event that messageReceived uses are already destroyed.
    ~TestClient() override { disconnect(); }

    /** Claims the pipe as the product does, then connects once the worker reads it. */
    bool connect (const juce::String& name, bool claimIt = true)
    {
        const auto path = pipe_location::getPipePath (name);
        if (claimIt && ! claim.acquire (path))
            return false;

        // Up to 100 tries with 50 ms between them, so a worker has about 5 seconds to start. A
        // refused claim returns above without any try.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            // The connection is tried only once a worker is seen on the pipe; until then the
            // second call is skipped.
            if (pipe_ownership::hasWorker (path) && connectToPipe (path))
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

    // Public so that a test can give up the claim while the connection stays open.
    pipe_ownership::Claim claim;

    void connectionMade() override {}
    void connectionLost() override {}

    // Copies the frame into the queue before signalling, so a woken reader finds it there. The
    // queue is shared with the thread that calls nextFrame, hence the lock.
    void messageReceived (const juce::MemoryBlock& payload) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        frames.push_back (payload);
        arrived.signal();
    }

    // Returns the oldest queued frame, waiting up to timeoutMs for one, or nullopt if none came.
    // Frames leave in the order of their arrival, which the tests on answer order rely on.
    std::optional<juce::MemoryBlock> nextFrame (int timeoutMs)
    {
        // A fixed end time, so repeated wake-ups do not lengthen the total wait.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            {
                // The lock covers the look into the queue only. Held during the wait below, it
                // would keep messageReceived from ever adding the frame waited for.
                const std::lock_guard<std::mutex> lock (mutex);
                if (! frames.empty())
                {
                    auto f = frames.front();
                    frames.pop_front();
                    return f;
                }
            }
            const auto now = juce::Time::getMillisecondCounter();
            // Tested after the queue, so a frame that is already there is returned even when the
            // time is up.
            if (now >= end)
                return std::nullopt;
            // The event stays signalled until a wait consumes it, so a frame arriving just before
            // this call is not missed. It can also be left over from a frame taken without
            // waiting; the loop then finds the queue empty and waits for the rest of the time.
            arrived.wait ((int) (end - now));
        }
    }

private:
    std::mutex mutex;
    std::deque<juce::MemoryBlock> frames;
    juce::WaitableEvent arrived;
};

// Gives each test a temporary home and one child process at a time. The child inherits the
// environment at its start, so variables meant for it must be set before start() is called.
class WorkerProcessTest : public qv_test::TempHomeTest
{
protected:
    void TearDown() override
    {
        // A worker left by a failed test is stopped before the base class tears down the home it
        // works in. The variables are cleared because they belong to the test process and would
        // reach the workers of later tests.
        if (worker.isRunning())
            worker.kill();
        ::unsetenv ("QV_PIPE_NAME");
        ::unsetenv ("QV_TEST_WORKER_FOLDER");
        qv_test::TempHomeTest::TearDown();
    }

    // Runs the program with the given arguments and returns whether it could be launched. Only its
    // standard output is captured; what it logs is read through workerLog().
    bool start (const juce::StringArray& arguments, const juce::File& program = workerProgram)
    {
        juce::StringArray command { program.getFullPathName() };
        command.addArray (arguments);
        return worker.start (command, juce::ChildProcess::wantStdOut);
    }

    int waitForExit (int timeoutMs = 10000)
    {
        // A time-out gives -1000, which no process can return as its exit code here, so it cannot
        // be mistaken for an expected code.
        if (! worker.waitForProcessToFinish (timeoutMs))
            return -1000;
        return (int) worker.getExitCode();
    }

    // Reads the whole log anew at each call. A missing file gives an empty string, so a check for
    // an absent line proves something only beside one for a line that is present.
    juce::String workerLog() const
    {
        return home().getChildFile (".config/Quorvane/Brisquel/logs/qv_inference_util.log").loadFileAsString();
    }

    // Lists the files waiting in the hand-off folder itself, without its subfolders.
    static juce::Array<juce::File> handOffFiles()
    {
        return qv_util::folders::getHandOffFolder().findChildFiles (juce::File::findFiles, false);
    }

    // Reused by tests that run several workers in turn; each waits for the last one to exit before
    // starting the next.
    juce::ChildProcess worker;
};

TEST_F (WorkerProcessTest, commandLinesEndWithTheirExitCodes)
{
    // Stops here with the path if the program was not built, instead of failing in every case
    // below.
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
        // Reads until the child closes its output, and only then waits for its exit. In the other
        // order a child with much to print could block on a full pipe and never end.
        const auto output = worker.readAllProcessOutput();
        const auto code = waitForExit();

        // A negative code in the table means that only failure matters, as the parser picks the
        // number itself.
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
    // Target of the planted link. It must stay empty, which shows that the worker did not follow
    // the link and create its pipe there.
    const auto elsewhere = home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());

    struct Case
    {
        const char* name;
        // Puts the obstacle in place and tells whether that worked. The functions hold references
        // to the local paths above, so they are good only within this test.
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
        // A file or link can only be planted if the folder around it exists.
        pipeFolder.getParentDirectory().createDirectory();
        ASSERT_TRUE (c.plant());
        ASSERT_TRUE (start ({ "--pipe=Brisquel_noPipe" }));
        EXPECT_EQ (waitForExit(), 6);
        EXPECT_TRUE (workerLog().contains ("Failed to create pipe: Brisquel_noPipe")) << workerLog();
        // Code 6 alone would not show when the worker gave up: it must do so before it begins to
        // listen.
        EXPECT_FALSE (workerLog().contains ("Listening for messages"));
        EXPECT_TRUE (elsewhere.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
        std::filesystem::remove_all (pipeFolder.getFullPathName().toStdString()); // a link itself, not where it leads
    }
}

TEST_F (WorkerProcessTest, theWorkerFolderMustExistAndHoldItsLibraryAsAFile)
{
    // checkWorkerFolder is called in the test process, not in a worker, so the test provides the
    // log that its error lines go to.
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
        // Each case builds on an empty place; a file or folder left by the one before would change
        // the result.
        place.deleteRecursively();
        const auto logFile = qv_util::getLogFolder().getChildFile ("WorkerFolderChecks.log");
        // The log grows from case to case. Its length before the call marks where this case's
        // lines begin, so an earlier error with the same text cannot satisfy the check.
        const auto before = logFile.loadFileAsString().length();
        c.make();

        EXPECT_EQ (checkWorkerFolder (place), c.code);
        // Lines may still be waiting to be written; without the flush the file could lack the one
        // looked for.
        qv_util::flushLog();
        const auto logged = logFile.loadFileAsString().substring (before);
        // With no message expected, no error line at all may appear. Otherwise the text must run
        // up to the line end, so a line that goes on after the expected path does not match.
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
        // Compared as the beginning of the answer's error, so the NaN case need not state how the
        // number is printed.
        const char* error;
        bool audioFileLost = false;
    } cases[] = {
        { "isolation, detection, pitch", { InferenceStep::Isolation, InferenceStep::Detection, InferenceStep::Pitch }, 44100.0, "" },
        { "no steps", {}, 44100.0, "Inference failed with exception: No inference steps specified in the input message" },
        { "rate of 0", { InferenceStep::Isolation }, 0.0, "Inference failed with exception: Invalid sample rate: 0" },
        { "rate NaN", { InferenceStep::Isolation }, std::nan (""), "Inference failed with exception: Invalid sample rate" },
        // A sender withdraws a request by deleting its file: it is answered as unreadable, not run.
        { "audio file gone", { InferenceStep::Detection }, 44100.0,
          "Inference failed with exception: The request could not be read: its audio file is missing or cannot be read", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only the announced rate varies. The audio is always made at 44100 Hz, so the cases with
        // a rate of 0 or NaN test the check of that number and nothing else.
        InferenceInputMessage request (c.rate);
        request.buffer = qv_test::audio::sine (44100.0, 0.5, 220.0, 0.5f, 2);
        request.steps = c.steps;
        // This call also writes the audio into the hand-off folder. That is why the file can be
        // deleted between here and the sending of the payload that refers to it.
        const auto payload = request.toMemoryBlock();

        if (c.audioFileLost)
            for (auto& f : handOffFiles())
                f.deleteFile();

        ASSERT_TRUE (client.sendMessage (payload));

        // The heartbeat before got no answer: the first frame is this request's.
        const auto frame = client.nextFrame (20000);
        // Stops the test on a time-out; the frame is dereferenced next.
        ASSERT_TRUE (frame.has_value());
        const auto answer = InferenceOutputMessage::fromMemoryBlock (*frame);
        ASSERT_NE (answer, nullptr);
        EXPECT_EQ (answer->id, request.id);
        EXPECT_TRUE (answer->error.startsWith (c.error)) << answer->error;

        if (juce::String (c.error).isEmpty())
        {
            // Has to stop the test on a mismatch, since sample 1000 of the second channel is read
            // next.
            ASSERT_EQ (answer->isolationBuffer.getNumSamples(), request.buffer.getNumSamples());
            EXPECT_NEAR (answer->isolationBuffer.getSample (1, 1000), request.buffer.getSample (1, 1000), 1.0e-2f);
            EXPECT_NE (answer->labels, nullptr);
            // The bandwidth step is in none of these lists, so its buffer comes back empty.
            EXPECT_EQ (answer->bandwidthBuffer.getNumSamples(), 0);
            EXPECT_EQ (answer->buffer.getNumSamples(), request.buffer.getNumSamples()); // the request's audio back
        }
        else
        {
            // A failed request must not carry a partial or earlier result.
            EXPECT_EQ (answer->isolationBuffer.getNumSamples(), 0);
        }
    }

    // Checked while the worker still runs: request and reply files must go as they are used, not
    // by a clean-up at its exit.
    EXPECT_TRUE (handOffFiles().isEmpty());
    ASSERT_TRUE (client.sendMessage (ExitProcessMessage().toMemoryBlock()));
    EXPECT_EQ (waitForExit(), 0);
    // An exit request is not answered, and no second answer to an earlier request may be left in
    // the queue.
    EXPECT_FALSE (client.nextFrame (200).has_value());
    EXPECT_TRUE (workerLog().contains ("Exit request received from host: ")) << workerLog();

    // The models ran, and ONNX Runtime's usage reporting left nothing in the user's cache.
    if (std::getenv ("XDG_CACHE_HOME") == nullptr)
        EXPECT_FALSE (home().getChildFile (".cache/Microsoft").exists());
}

TEST_F (WorkerProcessTest, requestsSentTogetherAreAnsweredInTheirOrderAsEachAloneIs)
{
    // The worker starts on the next request while the last one's reading steps and answer are
    // still under way: neither may take the other's audio or results.
    ASSERT_TRUE (start ({ "--pipe=Brisquel_together" }));
    TestClient client;
    ASSERT_TRUE (client.connect ("Brisquel_together"));

    struct Case
    {
        const char* name;
        juce::Array<InferenceStep> steps;
        // Differs in each case, so audio or results swapped between two requests change the
        // comparison.
        double frequency;
    } cases[] = {
        { "isolation, detection, pitch", { InferenceStep::Isolation, InferenceStep::Detection, InferenceStep::Pitch }, 220.0 },
        { "the same on other audio", { InferenceStep::Isolation, InferenceStep::Detection, InferenceStep::Pitch }, 1320.0 },
        { "only reading steps", { InferenceStep::Pitch, InferenceStep::Detection }, 440.0 },
        { "a reading step before isolation", { InferenceStep::Detection, InferenceStep::Isolation }, 880.0 },
    };

    // Builds the request afresh for each pass, with the same audio and steps, so any difference
    // between the passes comes from how the requests were sent.
    const auto requestFor = [] (const Case& c)
    {
        auto request = std::make_unique<InferenceInputMessage> (44100.0);
        request->buffer = qv_test::audio::sine (44100.0, 0.5, c.frequency, 0.4f, 2);
        request->steps = c.steps;
        return request;
    };

    // The parts of an answer that are compared, held apart from the message they came in. The
    // labels are kept as JSON text, because two equal lanes from separate answers are still
    // different objects.
    struct Answer
    {
        juce::String id, error, labels;
        juce::Array<float> pitch;
        juce::AudioBuffer<float> isolation;
    };

    // Takes the next answer, whichever request it belongs to; the caller compares the id. Gives
    // nullopt if nothing came within 20 seconds or the frame could not be parsed.
    const auto answerOf = [&client] () -> std::optional<Answer>
    {
        const auto frame = client.nextFrame (20000);
        if (! frame.has_value())
            return std::nullopt;
        const auto message = InferenceOutputMessage::fromMemoryBlock (*frame);
        if (message == nullptr)
            return std::nullopt;
        Answer answer { message->id, message->error, message->labels != nullptr ? message->labels->toJson (true) : juce::String(),
                        message->pitch, {} };
        answer.isolation.makeCopyOf (message->isolationBuffer); // the message's buffer lies in its own pages
        return answer;
    };

    // First pass: each request is sent only after the answer to the one before, so these results
    // cannot be mixed with another's. They must be free of errors to serve as the reference.
    std::vector<Answer> alone;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto request = requestFor (c);
        ASSERT_TRUE (client.sendMessage (request->toMemoryBlock()));
        auto answer = answerOf();
        ASSERT_TRUE (answer.has_value());
        ASSERT_EQ (answer->id, request->id);
        ASSERT_TRUE (answer->error.isEmpty()) << answer->error;
        alone.push_back (std::move (*answer));
    }

    // Second pass: all four requests are sent before any answer is read, so the worker has later
    // ones waiting while it handles the first.
    std::vector<juce::String> ids;
    for (const auto& c : cases)
    {
        const auto request = requestFor (c);
        ids.push_back (request->id);
        ASSERT_TRUE (client.sendMessage (request->toMemoryBlock()));
    }

    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        const auto answer = answerOf();
        ASSERT_TRUE (answer.has_value());
        // Answers are taken in arrival order, so a matching id at each index shows that none
        // overtook another.
        EXPECT_EQ (answer->id, ids[i]);
        EXPECT_EQ (answer->error, alone[i].error);
        EXPECT_EQ (answer->labels, alone[i].labels);
        EXPECT_EQ (answer->pitch, alone[i].pitch);
        // Both sizes must match before the samples are compared: std::equal takes its count from
        // the new answer and would read past the end of a shorter reference.
        ASSERT_EQ (answer->isolation.getNumChannels(), alone[i].isolation.getNumChannels());
        ASSERT_EQ (answer->isolation.getNumSamples(), alone[i].isolation.getNumSamples());
        // Samples must be identical, with no tolerance: the same request has to give the same
        // result whether or not others are in progress.
        for (int ch = 0; ch < answer->isolation.getNumChannels(); ++ch)
            EXPECT_TRUE (std::equal (answer->isolation.getReadPointer (ch), answer->isolation.getReadPointer (ch) + answer->isolation.getNumSamples(),
                                     alone[i].isolation.getReadPointer (ch)))
                << "channel " << ch;
    }

    ASSERT_TRUE (client.sendMessage (ExitProcessMessage().toMemoryBlock()));
    EXPECT_EQ (waitForExit(), 0);
    EXPECT_TRUE (handOffFiles().isEmpty());
}

TEST_F (WorkerProcessTest, endsWhenItsClientHasGone)
{
    ASSERT_TRUE (start ({ "--pipe=Brisquel_clientGone" }));
    {
        // Lives only in this block. Its destructor disconnects, which is the event under test; no
        // exit request is sent.
        TestClient client;
        ASSERT_TRUE (client.connect ("Brisquel_clientGone"));
        ASSERT_TRUE (client.sendMessage (HeartbeatMessage().toMemoryBlock()));
        // Gives the worker time to take in the heartbeat before its client goes.
        juce::Thread::sleep (300);
    }

    EXPECT_EQ (waitForExit (5000), 0);
    EXPECT_TRUE (workerLog().contains ("IPC client has gone")) << workerLog();
}

TEST_F (WorkerProcessTest, aFreshShutdownSignalEndsTheWorkerAndAStaleOneIsRemoved)
{
    // A worker folder of this test's own, holding the runtime library its start-up check asks
    // for: the signal dropped here reaches no other worker of the build, and theirs not this one.
    const auto folder = home().getChildFile ("worker");
    ASSERT_TRUE (folder.createDirectory());
    const auto library = qv_util::folders::getProgramDataFolder().getChildFile ("libonnxruntime.so.1");
    ASSERT_TRUE (library.createSymbolicLink (folder.getChildFile (library.getFileName()), true));
    ::setenv ("QV_TEST_WORKER_FOLDER", folder.getFullPathName().toRawUTF8(), 1);

    const auto signalFile = folder.getChildFile ("shutdown.signal");
    ASSERT_TRUE (signalFile.replaceWithText ("old"));
    // Dates the file one hour back, so the worker finds a signal that was there long before its
    // start and must not obey it.
    ASSERT_TRUE (signalFile.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    // From the environment: no idle time-out and no ending when the client goes.
    ::setenv ("QV_PIPE_NAME", "Brisquel_signal", 1);
    // The name from the environment takes precedence over the one given here, as the client
    // connects to Brisquel_signal and the log names that pipe.
    ASSERT_TRUE (start ({ "--pipe=ignored" }, ownFolderWorkerProgram));
    TestClient client;
    ASSERT_TRUE (client.connect ("Brisquel_signal"));

    // Waits up to 2.5 seconds for the stale file to go, and stops as soon as it has.
    for (int i = 0; i < 50 && signalFile.exists(); ++i)
        juce::Thread::sleep (50);

    EXPECT_FALSE (signalFile.exists());
    EXPECT_TRUE (worker.isRunning());

    // The same file written again while the worker runs now carries a current time. It has to end
    // the worker although the client is still connected.
    ASSERT_TRUE (signalFile.replaceWithText ("now"));
    EXPECT_EQ (waitForExit (20000), 0) << workerLog() << signalFile.getLastModificationTime().toString (true, true, true, true);
    // The worker removes the signal it obeyed too, so it is not there for the next start.
    EXPECT_FALSE (signalFile.exists());
    EXPECT_TRUE (workerLog().contains ("Ignoring stale shutdown signal file from ")) << workerLog();
    EXPECT_TRUE (workerLog().contains ("(deleted)"));
    EXPECT_TRUE (workerLog().contains ("Starting IPC server with pipe: Brisquel_signal"));
}
} // namespace

namespace
{
/** Bytes straight into the worker's FIFO, as a peer that does not keep to the framing would
    write them. */
bool writeRaw (const juce::String& pipeName, const juce::MemoryBlock& bytes)
{
    // The suffix names the FIFO that the worker reads its requests from.
    const auto path = pipe_location::getPipePath (pipeName) + "_in";
    // With O_NONBLOCK the open fails at once if no process reads the FIFO; without it the test
    // would hang there.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const auto written = ::write (fd, bytes.getData(), bytes.getSize());
    ::close (fd);
    // A failed write gives -1 and a partial one a smaller count. Both are reported as false, as
    // the test depends on exactly these bytes arriving.
    return written == (ssize_t) bytes.getSize();
}

// Builds the eight bytes before a payload: magic number, then length, both little-endian as
// writeInt stores them. The length is taken as given, so it can disagree with what follows.
juce::MemoryBlock frameHeader (juce::uint32 magic, juce::uint32 length)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) length);
    return out.getMemoryBlock();
}

/** A payload written field by field, for requests the classes would never write. */
struct Payload
{
    juce::MemoryOutputStream out;
    // Writes the text as UTF-8 with a closing zero byte. Like the other writers it returns the
    // object, so a payload reads as one chain in field order.
    Payload& str (const juce::String& s) { out.writeString (s); return *this; }
    // Writes the bytes unchanged, with their closing zero. Needed for text that is not valid
    // UTF-8, which should not pass through a juce::String first.
    Payload& raw (const char* bytes) { out.write (bytes, std::strlen (bytes) + 1); return *this; }
    Payload& dbl (double d) { out.writeDouble (d); return *this; }
    Payload& i32 (int v) { out.writeInt (v); return *this; }
    Payload& flag (bool b) { out.writeBool (b); return *this; }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};

// Counts the occurrences of part. The search resumes one character after each hit, so overlapping
// ones count: "aa" is found twice in "aaa".
int countOf (const juce::String& text, const juce::String& part)
{
    int n = 0;
    for (auto i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
        ++n;
    return n;
}
} // namespace

TEST_F (WorkerProcessTest, aFramingErrorDropsTheConnectionAndEndsTheWorkerAtOnce)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* logged;
    };

    // Announces 100 bytes but brings 24, so the worker is left waiting for 76 more.
    auto cutShort = frameHeader (IPCMessage::frameMagic, 100);
    cutShort.append ("only part of the payload", 24);

    const Case cases[] = {
        { "wrong magic number", frameHeader (0x12345678, 10), "wrong magic number" },
        { "a length far beyond any request", frameHeader (IPCMessage::frameMagic, 0x7ffffff0), "more than the" },
        { "a header cut short", juce::MemoryBlock ("\x2c\x9e\xb4", 3), "frame header cut short" },
        { "a payload cut short", cutShort, "frame cut short (100 bytes announced)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The same name serves every case, so each worker must have removed its pipe before the
        // next one starts.
        const juce::String name ("Brisquel_framing");
        ASSERT_TRUE (start ({ "--pipe=" + name }));
        TestClient client;
        ASSERT_TRUE (client.connect (name));
        // Goes into the FIFO beside the client's own connection, which stays open.
        ASSERT_TRUE (writeRaw (name, c.bytes));

        // The cut-short cases wait out the frame's completion time, and no more.
        EXPECT_EQ (waitForExit (PipeConnection::frameCompletionTimeoutMs + 3000), 6);
        const auto logged = workerLog();
        EXPECT_EQ (countOf (logged, "connection dropped"), 1) << logged;
        EXPECT_EQ (countOf (logged, "[:error:]"), 1) << logged; // one line for the one fault
        EXPECT_TRUE (logged.contains (c.logged)) << logged;
        // The worker has to remove its FIFO even when it ends because of an error.
        EXPECT_EQ (pipe_location::getPathKind (pipe_location::getPipePath (name) + "_in"), pipe_location::PathKind::nothing);
        // The counts above are taken over the whole log, so the next case needs a new one.
        home().getChildFile (".config/Quorvane/Brisquel/logs/qv_inference_util.log").deleteFile();
    }
}

TEST_F (WorkerProcessTest, everyRequestWhoseIdCanBeReadGetsOneAnswer)
{
    const juce::String name ("Brisquel_shortRequests");
    ASSERT_TRUE (start ({ "--pipe=" + name }));
    TestClient client;
    ASSERT_TRUE (client.connect (name));

    const auto handOff = qv_util::folders::getHandOffFolder();
    // No request has been written yet, so the folder may not exist.
    handOff.createDirectory();
    // Lies inside the hand-off folder, so that the unreadable name is the only thing wrong with
    // it. It is a std::string because the bytes must reach the payload as they are.
    const auto brokenPath = handOff.getFullPathName().toStdString() + "/\xe0\xe0\xe0\xff.wav";

    struct Case
    {
        const char* id;
        juce::MemoryBlock payload;
        const char* error;
    };
    // The fields follow the order of a request: type, id, rate, a flag for an audio path, the path
    // if the flag is set, the number of steps, the steps. Thus a4 announces 0x7fffffff steps and
    // holds one, while a5 announces a negative number; both must be refused without trusting the
    // count.
    const Case cases[] = {
        { "a1", Payload().str ("InferenceInputMessage").str ("a1").block(), "frame cut short" }, // ends after the id
        { "a2", Payload().str ("InferenceInputMessage").str ("a2").i32 (7).block(), "frame cut short" }, // inside the rate
        { "a3", Payload().str ("InferenceInputMessage").str ("a3").dbl (44100.0).flag (false).block(), "frame cut short" }, // no step count
        { "a4", Payload().str ("InferenceInputMessage").str ("a4").dbl (44100.0).flag (false).i32 (0x7fffffff).i32 (2).block(), "frame cut short" },
        { "a5", Payload().str ("InferenceInputMessage").str ("a5").dbl (44100.0).flag (false).i32 (-5).block(), "frame cut short" },
        { "a6", Payload().str ("InferenceInputMessage").str ("a6").dbl (44100.0).flag (true).raw (brokenPath.c_str()).i32 (1).i32 (2).block(), "text that is not UTF-8" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ASSERT_TRUE (client.sendMessage (c.payload));
        const auto frame = client.nextFrame (5000);
        ASSERT_TRUE (frame.has_value());
        const auto answer = InferenceOutputMessage::fromMemoryBlock (*frame);
        ASSERT_NE (answer, nullptr);
        EXPECT_EQ (answer->id, c.id);
        EXPECT_TRUE (answer->error.contains ("The request could not be read: " + juce::String (c.error))) << answer->error;
    }

    // Without a readable id there is nobody to answer: one line, no answer, no echo.
    const juce::MemoryBlock unreadable[] = {
        Payload().raw ("InferenceInputMessage").raw ("\xc3\x28 id").dbl (44100.0).flag (false).i32 (0).block(),
        Payload().raw ("HeartbeatMessage").raw ("\xf3 id").dbl (0.0).flag (false).block(),
        Payload().raw ("Inference\xffMessage").raw ("id").block(),
        juce::MemoryBlock ("InferenceInputMes", 17), // the type itself cut short
    };
    for (const auto& payload : unreadable)
        ASSERT_TRUE (client.sendMessage (payload));
    // One second of silence after all four, as an answer to any of them would be the next frame.
    EXPECT_FALSE (client.nextFrame (1000).has_value());

    ASSERT_TRUE (client.sendMessage (ExitProcessMessage().toMemoryBlock()));
    EXPECT_EQ (waitForExit(), 0);
    const auto logged = workerLog();
    // The ten bad messages are told apart here: six with a readable id, two with a broken id and
    // two with a broken type. Each count is exact, so a message logged twice or under the wrong
    // heading fails.
    EXPECT_EQ (countOf (logged, "could not be read"), 6) << logged;
    EXPECT_EQ (countOf (logged, "text that is not UTF-8, message dropped"), 2) << logged;
    EXPECT_EQ (countOf (logged, "a message whose type cannot be read"), 2) << logged;
    EXPECT_FALSE (logged.contains ("Unknown message type received")) << logged;
}

TEST_F (WorkerProcessTest, aHandOffFileIsReadOnlyAsFarAsItReallyGoes)
{
    const juce::String name ("Brisquel_lyingWav");
    ASSERT_TRUE (start ({ "--pipe=" + name }));
    TestClient client;
    ASSERT_TRUE (client.connect (name));

    struct Case
    {
        const char* name;
        // Three meanings: 0 leaves the file as it was written, 1 is replaced below by one byte
        // more than the file holds, and any other value is written as it stands.
        juce::uint32 claimedDataBytes; // 0: as written
        double seconds;
        // Whether the request should succeed. The 33 second file is honest about its size and is
        // still refused, for its length.
        bool loaded;
    } cases[] = {
        { "claims 4 GB in a 144 KB file", 0xfffffff0u, 1.0, false },
        { "claims 268 MB", 0x10000000u, 1.0, false },
        { "longer than a chunk with its overlap", 0, 33.0, false },
        { "short of its claim by part of a frame", 1, 0.5, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InferenceInputMessage request (48000.0);
        request.buffer = qv_test::audio::sine (48000.0, c.seconds, 220.0, 0.5f, 1);
        request.steps = { InferenceStep::Detection };
        const auto payload = request.toMemoryBlock();
        // The folder holds this request's file alone, because each case ends by checking that it
        // is empty.
        const auto file = handOffFiles().getFirst();

        if (c.claimedDataBytes != 0)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            const char tag[] = "data";
            const auto* begin = static_cast<const char*> (bytes.getData());
            // Finds the tag of the data chunk instead of assuming a fixed header size. If it is
            // missing, the search gives the end of the file and the check below stops the test.
            const auto dataAt = (int) (std::search (begin, begin + bytes.getSize(), tag, tag + 4) - begin);
            ASSERT_LT (dataAt, (int) bytes.getSize());
            // A claim of 1 stands for: one byte more than the file holds.
            const auto claim = juce::ByteOrder::swapIfBigEndian (
                c.claimedDataBytes == 1 ? (juce::uint32) (bytes.getSize() - (size_t) dataAt - 8 + 1) : c.claimedDataBytes);
            // Overwrites the four size bytes that follow the four of the tag. With the tag at byte
            // 36 of a 72044 byte file, the data is 72044 - 36 - 8 = 72000 bytes long, and the
            // claim of one more is 72001.
            std::memcpy (static_cast<char*> (bytes.getData()) + dataAt + 4, &claim, 4);
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        // The payload was made before the file was changed and only refers to it, so the worker
        // meets the altered file.
        ASSERT_TRUE (client.sendMessage (payload));
        const auto frame = client.nextFrame (20000);
        ASSERT_TRUE (frame.has_value());
        const auto answer = InferenceOutputMessage::fromMemoryBlock (*frame);
        ASSERT_NE (answer, nullptr);
        EXPECT_EQ (answer->error.isEmpty(), c.loaded) << answer->error;
        // For the claim that is one byte too long, all samples must still come back: the missing
        // byte is no whole frame, so no audio is lost.
        EXPECT_EQ (answer->buffer.getNumSamples(), c.loaded ? request.buffer.getNumSamples() : 0);
        EXPECT_TRUE (handOffFiles().isEmpty()); // the refused file went too, and no reply file is left
    }

    ASSERT_TRUE (client.sendMessage (ExitProcessMessage().toMemoryBlock()));
    EXPECT_EQ (waitForExit(), 0);
}

TEST_F (WorkerProcessTest, onlyTheClientThatClaimedThePipeIsAnswered)
{
    const juce::String name ("Brisquel_owned");
    const auto path = pipe_location::getPipePath (name);
    ASSERT_TRUE (start ({ "--pipe=" + name }));

    TestClient owner;
    ASSERT_TRUE (owner.connect (name));
    EXPECT_TRUE (pipe_ownership::isClaimed (path));

    // A second client finds the pipe taken.
    pipe_ownership::Claim second;
    // A claim is exclusive: it fails while the owner holds the pipe, even though the second client
    // never tried to connect.
    EXPECT_FALSE (second.acquire (path));

    InferenceInputMessage request (44100.0);
    // Without steps no model runs. The answer reports an error, but here it only matters that one
    // comes.
    request.steps = {};
    ASSERT_TRUE (owner.sendMessage (request.toMemoryBlock()));
    ASSERT_TRUE (owner.nextFrame (5000).has_value());

    // Once nobody claims it, requests go unanswered.
    owner.claim.release();
    EXPECT_FALSE (pipe_ownership::isClaimed (path));
    ASSERT_TRUE (owner.sendMessage (InferenceInputMessage (44100.0).toMemoryBlock()));
    EXPECT_FALSE (owner.nextFrame (1000).has_value());
    EXPECT_TRUE (workerLog().contains ("while no client claims the pipe")) << workerLog();

    // An exit request is still obeyed when nobody claims the pipe; only answers depend on the
    // claim.
    ASSERT_TRUE (owner.sendMessage (ExitProcessMessage().toMemoryBlock()));
    EXPECT_EQ (waitForExit(), 0);
}
