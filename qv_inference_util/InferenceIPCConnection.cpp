#include "InferenceIPCConnection.h"

#include <Brisquel/analysis/ipc/AnswerFiles.h>
#include <Brisquel/analysis/ipc/DroppedMessage.h>
#include <Brisquel/analysis/ipc/ExitProcessMessage.h>
#include <Brisquel/analysis/ipc/HeartbeatMessage.h>
#include <Brisquel/analysis/ipc/InferenceInputMessage.h>
#include <Brisquel/analysis/ipc/InferenceOutputMessage.h>
#include <Brisquel/analysis/ipc/PipeLocation.h>
#include <Brisquel/analysis/ipc/PipeOwnership.h>

#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

#include <fcntl.h>
#include <unistd.h>

InferenceIPCConnection::InferenceIPCConnection (const juce::String& name)
    : PipeConnection (true, IPCMessage::maxRequestFrameBytes),
      pipeName (name),
      lastActivityMs (juce::Time::getMillisecondCounterHiRes())
{
}

InferenceIPCConnection::~InferenceIPCConnection()
{
    replies.waitUntilDone();
    disconnect (true);
}

void InferenceIPCConnection::markActivity() noexcept
{
    lastActivityMs.store (juce::Time::getMillisecondCounterHiRes());
}

bool InferenceIPCConnection::openPipe()
{
    pipePath = pipe_location::getPipePath (pipeName);

    if (pipePath.isEmpty())
        return false;

    // An existing pipe of the name is reused, but JUCE takes anything that has the name: a
    // plain file there would be read and written as if it were the pipe.
    if (const auto inTheWay = pipe_location::findEndInTheWay (pipePath); inTheWay.isNotEmpty())
    {
        qv_util::logError ("InferenceIPCConnection::openPipe - something other than a pipe is in the way: " + inTheWay);
        pipePath = {};
        return false;
    }

    const auto created = createPipe (pipePath);

    if (created)
        markActivity();

    return created;
}

bool InferenceIPCConnection::isIdleFor (double milliseconds) const noexcept
{
    return juce::Time::getMillisecondCounterHiRes() - lastActivityMs.load() > milliseconds;
}

bool InferenceIPCConnection::hasClient() const
{
    if (pipePath.isEmpty())
        return false;

    // The replies' FIFO opens for writing without blocking only while a reader holds it:
    // that reader is the client.
    const auto fd = ::open ((pipePath + "_out").toRawUTF8(), O_WRONLY | O_NONBLOCK);

    if (fd < 0)
        return false;

    ::close (fd);
    return true;
}

void InferenceIPCConnection::connectionMade()
{
    qv_util::logInfo ("IPC Connection established");
    markActivity();
}

void InferenceIPCConnection::connectionLost()
{
    qv_util::logInfo ("IPC Connection lost");
}

void InferenceIPCConnection::streamBroken()
{
    pipeFailed = true; // logged where the stream broke
}

void InferenceIPCConnection::messageDropped (const juce::MemoryBlock& payload)
{
    // A request that came as the worker ended: its audio file is the receiver's to remove.
    qv_util::logInfo ("InferenceIPCConnection::messageDropped - a message dropped unread at disconnect");
    removeHandOffFilesOf (payload);
}

void InferenceIPCConnection::messageReceived (const juce::MemoryBlock& payload)
{
    markActivity();
    qv_util::logInfo ("Received IPC message, size: " + juce::String ((juce::uint64) payload.getSize()));

    // Each reader logs its own refusal: one line for a message that cannot be read.
    const auto type = IPCMessage::readType (payload);

    if (! type.has_value())
    {
        qv_util::logError ("InferenceIPCConnection - a message whose type cannot be read (cut short or not UTF-8), dropped");
    }
    else if (*type == InferenceInputMessage::typeName)
    {
        if (auto request = InferenceInputMessage::fromMemoryBlock (payload))
            handleRequest (*request);
    }
    else if (*type == HeartbeatMessage::typeName)
    {
        if (auto heartbeat = HeartbeatMessage::fromMemoryBlock (payload))
            qv_util::logInfo ("Heartbeat received from host: " + heartbeat->id);
    }
    else if (*type == ExitProcessMessage::typeName)
    {
        if (auto exitRequest = ExitProcessMessage::fromMemoryBlock (payload))
        {
            qv_util::logInfo ("Exit request received from host: " + exitRequest->id);
            qv_util::logInfo ("Shutting down inference utility");
            exitRequested = true;
        }
    }
    else if (*type == InferenceOutputMessage::typeName)
    {
        if (auto output = InferenceOutputMessage::fromMemoryBlock (payload))
        {
            qv_util::logInfo ("InferenceOutputMessage received");
            qv_util::logDebug ("  ID: " + output->id);
            qv_util::logDebug ("  Type: " + output->type);
            qv_util::logDebug ("  Error: " + output->error);
            qv_util::logDebug ("  Buffer channels: " + juce::String (output->buffer.getNumChannels()));
            qv_util::logDebug ("  Buffer samples: " + juce::String (output->buffer.getNumSamples()));
        }
    }
    else
    {
        qv_util::logInfo ("Unknown message type received");
    }
}

void InferenceIPCConnection::handleRequest (InferenceInputMessage& request)
{
    qv_util::logInfo ("InferenceInputMessage received:");
    qv_util::logDebug (request.toString());

    // Answers go only to the client that claimed the pipe; anybody else may read the FIFO.
    if (! pipe_ownership::isClaimed (pipePath))
    {
        qv_util::logError ("InferenceIPCConnection - a request while no client claims the pipe, not answered: " + request.id);
        return;
    }

    auto run = std::make_shared<InferencePipeline::Run>();

    if (request.readFailure.isNotEmpty())
    {
        qv_util::logError ("InferenceIPCConnection - request " + request.id + " could not be read (" + request.readFailure
                           + "), answering with an error");
        run->error = juce::String (InferencePipeline::failurePrefix) + "The request could not be read: " + request.readFailure;
    }
    // The rate comes from the other process: 0, negative or not a number is an error reply.
    else if (! IPCMessage::isValidSampleRate (request.sampleRate))
    {
        run->error = juce::String (InferencePipeline::failurePrefix) + "Invalid sample rate: " + juce::String (request.sampleRate);
    }
    else
    {
        *run = pipeline.startRun (request.buffer, request.sampleRate, request.steps);

        // The steps that change the audio run here; those that only read it at the end run on
        // the answers' thread, beside the next request's. A request that reads before it
        // changes waits for the last one's reading steps to end, which use the same models.
        const auto readingFrom = InferencePipeline::readingStepsFrom (request.steps);

        if (InferencePipeline::readsBefore (request.steps, readingFrom))
            replies.waitUntilDone();

        pipeline.runSteps (*run, readingFrom);
    }

    auto reply = std::make_shared<InferenceOutputMessage> (request.id, request.sampleRate, juce::String(), juce::String(), nullptr,
                                                           juce::Array<float>());
    reply->takeBufferOf (request);
    // Named after the pipe: should the worker die as it writes them, its client knows them.
    reply->handOffNamePrefix = answer_files::namePrefix (pipeName);

    // Finished, written and sent beside the next request's work; answers go out in their order.
    // The one before is waited for: the worker holds at most one answer's audio beside the next
    // request's work.
    replies.waitUntilDone();
    replies.add (
        [this, run, reply]
        {
            pipeline.runSteps (*run, run->steps.size());
            reply->error = run->error;
            reply->warning = run->warning;
            reply->labels = std::move (run->labels);
            reply->pitch = std::move (run->pitch);
            reply->isolationBuffer = std::move (run->isolation);
            reply->bandwidthBuffer = std::move (run->bandwidth);
            run->working = {};
            sendReply (*reply);
        });
}

void InferenceIPCConnection::sendReply (const InferenceOutputMessage& reply)
{
    const auto payload = reply.toMemoryBlock();
    qv_util::logInfo ("Sending response message, size: " + juce::String ((juce::uint64) payload.getSize()));
    qv_util::logDebug (reply.toString());

    // Without a reader the send would wait for one for ever: a client that died before its
    // answer must not hold the worker.
    if (hasClient() && sendMessage (payload))
    {
        markActivity();
        qv_util::logInfo ("Sent response message");
        return;
    }

    qv_util::logWarning ("Could not send the response: the plug-in has disconnected - shutting down inference utility");

    // Nobody will read the unsent answer: its audio files are ours to remove, before the main
    // loop is told to end.
    removeHandOffFilesOf (payload);
    exitRequested = true;
}

void convertToOriginalLayout (const juce::AudioBuffer<float>& processed, juce::AudioBuffer<float>& out, int channels)
{
    const auto p = processed.getNumChannels();
    const auto n = processed.getNumSamples();
    qv_util::logDebug ("Converting processed buffer:");
    qv_util::logDebug ("  Processed channels: " + juce::String (p));
    qv_util::logDebug ("  Original channels: " + juce::String (channels));
    qv_util::logDebug ("  Samples: " + juce::String (n));

    channels = juce::jmax (0, channels);

    if (out.getNumChannels() != channels || out.getNumSamples() != n)
        out.setSize (channels, n, false, false, false);

    out.clear();

    if (p < 2)
    {
        qv_util::logWarning ("Warning: Processed buffer has insufficient channels, returning silence");
        return;
    }

    const auto copyChannel = [&] (int from, int to)
    {
        if (processed.hasBeenCleared())
            out.clear (to, 0, n);
        else
            out.copyFrom (to, 0, processed, from, 0, n);
    };

    if (channels == 1)
    {
        for (int i = 0; i < n; ++i)
            out.setSample (0, i, (processed.getSample (0, i) + processed.getSample (1, i)) * 0.5f);
        qv_util::logDebug ("Converted to mono by mixing vocals L+R");
    }
    else if (channels == 2)
    {
        copyChannel (0, 0);
        copyChannel (1, 1);
        qv_util::logDebug ("Converted to stereo using vocals L+R");
    }
    else
    {
        const auto copied = juce::jmin (p, channels);
        for (int c = 0; c < copied; ++c)
            copyChannel (c, c);
        qv_util::logDebug ("Converted to multi-channel, copied " + juce::String (copied) + " channels");
    }
}
