// A stand-in for the inference worker: it speaks the pipe protocol and answers with fixed,
// predictable results, so that the client can be tested without models.
//
// Command line: --pipe=<name>. Behaviour from the environment (inherited from the test):
//   FAKE_WORKER_MODE   echo (default): isolation and bandwidth are the request's audio,
//                      fixed labels and pitch values;
//                      no-bandwidth: as echo, but bandwidth skipped with a warning;
//                      error: every answer carries an error; slow: answers after
//                      FAKE_WORKER_DELAY_MS (default 1500); silent: never answers;
//                      die: ends without answer on every request; die-once: only on the
//                      first request of a log (marker file beside the log);
//                      garble-once: on the first request of a log, bytes that are no frame
//                      instead of an answer; ignore-exit: stays after an exit request;
//                      in-pairs: as echo, but each odd request is answered only once the
//                      request after it has arrived (a client that sends one request at a
//                      time never hears back).
//   FAKE_WORKER_HOLD   n: request n (counted from 1 for each worker) is answered only once the
//                      next request has come; the worker reads nothing meanwhile, so that one
//                      waits unread in the pipe. With FAKE_WORKER_RELEASE set, request n is
//                      answered once that file exists instead.
//   FAKE_WORKER_FAIL   n: request n is answered at once with an error and no audio.
//   FAKE_WORKER_PAUSE_MS  after each request served, reads nothing for this long.
//   FAKE_WORKER_STDERR_BYTES  writes this many bytes to standard error at the start.
//   FAKE_WORKER_LOG    a file that gets one line per event ("start <pid>", "heartbeat",
//                      "request <steps> audio <fingerprint of the request's audio>", "exit").
//   FAKE_WORKER_IDLE_MS  ends after this long without a message (default 60000).

#include <Brisquel/analysis/ipc/DroppedMessage.h>
#include <Brisquel/analysis/ipc/ExitProcessMessage.h>
#include <Brisquel/analysis/ipc/HeartbeatMessage.h>
#include <Brisquel/analysis/ipc/InferenceInputMessage.h>
#include <Brisquel/analysis/ipc/InferenceOutputMessage.h>
#include <Brisquel/analysis/ipc/PipeConnection.h>
#include <Brisquel/analysis/ipc/PipeLocation.h>

#include <qv_sedtools/lanes/LabelLane.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <utility>
#include <unistd.h>

namespace
{
juce::String environment (const char* name, const juce::String& fallback = {})
{
    return juce::SystemStats::getEnvironmentVariable (name, fallback);
}

void logEvent (const juce::String& line)
{
    const auto path = environment ("FAKE_WORKER_LOG");
    if (path.isNotEmpty())
        juce::File (path).appendText (line + "\n", false, false, "\n");
}

/** Tells the requests of different chunks apart in the log: a hash of the audio's first channel. */
juce::String fingerprint (const juce::AudioBuffer<float>& audio)
{
    if (audio.getNumChannels() == 0 || audio.getNumSamples() == 0)
        return "-";
    const std::string_view bytes (reinterpret_cast<const char*> (audio.getReadPointer (0)), sizeof (float) * (size_t) audio.getNumSamples());
    return juce::String::toHexString ((juce::int64) std::hash<std::string_view> {} (bytes));
}

bool isRequestNumber (const char* variable, int request)
{
    return environment (variable).getIntValue() == request;
}

class FakeWorker : public PipeConnection
{
public:
    FakeWorker() : PipeConnection (false, IPCMessage::maxRequestFrameBytes) {}
    ~FakeWorker() override { disconnect(); }

    void connectionMade() override {}
    void connectionLost() override {}

    void messageReceived (const juce::MemoryBlock& block) override
    {
        lastActivity = juce::Time::getMillisecondCounter();

        if (auto request = InferenceInputMessage::fromMemoryBlock (block))
        {
            serve (std::move (request));
            // Nothing is read meanwhile: what the client sends next waits in the pipe.
            if (const auto pauseMs = environment ("FAKE_WORKER_PAUSE_MS").getIntValue(); pauseMs > 0)
                juce::Thread::sleep (pauseMs);
            return;
        }

        if (HeartbeatMessage::fromMemoryBlock (block) != nullptr)
            return logEvent ("heartbeat");

        if (ExitProcessMessage::fromMemoryBlock (block) != nullptr)
        {
            logEvent ("exit");
            if (environment ("FAKE_WORKER_MODE") != "ignore-exit")
                done.signal();
        }
    }

    /** The replies' FIFO opens for writing without blocking only while the client reads it. */
    bool hasClient() const
    {
        const int fd = ::open ((pipePath + "_out").toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        ::close (fd);
        return true;
    }

    std::atomic<juce::uint32> lastActivity { juce::Time::getMillisecondCounter() };
    juce::String pipePath;
    juce::WaitableEvent done;

private:
    std::unique_ptr<InferenceInputMessage> heldRequest; // [in-pairs mode]
    int requestsRead = 0;

    void serve (std::unique_ptr<InferenceInputMessage> request)
    {
        const int number = ++requestsRead;
        if (environment ("FAKE_WORKER_LOG").isNotEmpty())
            logEvent ("request " + inferenceStepsToString (request->steps).trim() + " audio " + fingerprint (request->buffer));
        if (isRequestNumber ("FAKE_WORKER_HOLD", number))
            holdUntilReleased();
        if (isRequestNumber ("FAKE_WORKER_FAIL", number))
            return answer (*request, true);
        if (environment ("FAKE_WORKER_MODE") != "in-pairs")
            return answer (*request);

        if (heldRequest == nullptr)
        {
            heldRequest = std::move (request);
            return;
        }
        answer (*std::exchange (heldRequest, nullptr));
        answer (*request);
    }

    /** Waits on the reading thread, so nothing else is read meanwhile, until a frame waits in
        the worker's end of the pipe (another reader of a FIFO sees the bytes it holds) or the
        release file exists; at most until the idle limit. */
    void holdUntilReleased()
    {
        const auto release = environment ("FAKE_WORKER_RELEASE");
        const int fd = ::open ((pipePath + "_in").toRawUTF8(), O_RDONLY | O_NONBLOCK);
        const auto limit = juce::Time::getMillisecondCounter() + (juce::uint32) environment ("FAKE_WORKER_IDLE_MS", "60000").getIntValue();
        for (;;)
        {
            int waiting = 0;
            if (release.isNotEmpty() ? juce::File (release).exists() : (fd >= 0 && ::ioctl (fd, FIONREAD, &waiting) == 0 && waiting > 0))
                break;
            if (juce::Time::getMillisecondCounter() > limit)
                break;
            juce::Thread::sleep (2);
        }
        if (fd >= 0)
            ::close (fd);
        lastActivity = juce::Time::getMillisecondCounter();
    }

    void answer (const InferenceInputMessage& request, bool failThisOne = false)
    {
        const auto mode = failThisOne ? juce::String ("error") : environment ("FAKE_WORKER_MODE", "echo");

        if (mode == "die")
            std::_Exit (3);

        if (mode == "die-once")
        {
            const auto marker = juce::File (environment ("FAKE_WORKER_LOG") + ".died");
            if (! marker.existsAsFile())
            {
                marker.create();
                std::_Exit (3);
            }
        }

        if (mode == "silent")
            return;

        if (mode == "garble-once")
        {
            const auto marker = juce::File (environment ("FAKE_WORKER_LOG") + ".garbled");
            if (! marker.existsAsFile())
            {
                marker.create();
                const int fd = ::open ((pipePath + "_out").toRawUTF8(), O_WRONLY | O_NONBLOCK);
                const char notAFrame[] = "not a frame at all";
                juce::ignoreUnused (::write (fd, notAFrame, sizeof (notAFrame)));
                ::close (fd);
                return;
            }
        }

        if (mode == "slow")
            juce::Thread::sleep (environment ("FAKE_WORKER_DELAY_MS", "1500").getIntValue());

        const bool failing = mode == "error";
        const bool skipBandwidth = mode == "no-bandwidth";

        std::shared_ptr<qv_sedtools::LabelLane> labels;
        juce::Array<float> pitch;
        if (! failing && request.steps.contains (InferenceStep::Detection))
            labels = qv_sedtools::LabelLane::fromJsonString (
                R"({"name":"Detection","labels":[{"name":"Speech","start_sec":0.0},{"name":"Breath","start_sec":1.5}]})", "Dynamics");
        if (! failing && request.steps.contains (InferenceStep::Pitch))
            pitch = { 110.0f, 120.0f, 130.0f };

        InferenceOutputMessage output (request.id, request.sampleRate, failing ? "fake worker failure" : "",
                                       skipBandwidth ? "Bandwidth extension skipped" : "", labels, pitch);
        // A failure of its own sends no audio back, as the worker's failures do.
        if (! failThisOne)
            output.buffer = request.buffer;
        if (! failing && request.steps.contains (InferenceStep::Isolation))
            output.isolationBuffer = request.buffer;
        if (! failing && ! skipBandwidth && request.steps.contains (InferenceStep::Bandwidth))
            output.bandwidthBuffer = request.buffer;

        // A reply that cannot be sent means the product is gone; as the worker does, the
        // answer's audio files are then removed. Without a reader the send would wait for ever.
        const auto payload = output.toMemoryBlock();
        if (! hasClient() || ! sendMessage (payload))
        {
            removeHandOffFilesOf (payload);
            done.signal();
        }
    }
};
} // namespace

int main (int argc, char* argv[])
{
    juce::String pipeName;
    for (int i = 1; i < argc; ++i)
        if (juce::String arg (argv[i]); arg.startsWith ("--pipe="))
            pipeName = arg.fromFirstOccurrenceOf ("=", false, false);

    const auto path = pipe_location::getPipePath (pipeName);
    if (path.isEmpty())
        return 2;

    logEvent ("start " + juce::String (static_cast<int> (::getpid())));

    if (const auto errorBytes = environment ("FAKE_WORKER_STDERR_BYTES").getIntValue(); errorBytes > 0)
    {
        const std::string line (99, 'e');
        for (int written = 0; written < errorBytes; written += 100)
            std::fprintf (stderr, "%s\n", line.c_str());
        std::fflush (stderr);
    }

    FakeWorker worker;
    worker.pipePath = path;
    if (! worker.createPipe (path))
        return 2;

    const auto idleLimit = static_cast<juce::uint32> (environment ("FAKE_WORKER_IDLE_MS", "60000").getIntValue());
    while (! worker.done.wait (50))
        if (juce::Time::getMillisecondCounter() - worker.lastActivity.load() > idleLimit)
            break;

    return 0;
}
