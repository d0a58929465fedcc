#include "InferenceOutputMessage.h"
#include "PayloadReader.h"

#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>
#include <qv_util/misc/ParallelFor.h>

#include <future>
#include <system_error>

InferenceOutputMessage::InferenceOutputMessage (const juce::String& messageId,
                                                double rate,
                                                const juce::String& errorText,
                                                const juce::String& warningText,
                                                std::shared_ptr<qv_sedtools::LabelLane> lane,
                                                const juce::Array<float>& pitchValues)
    : IPCMessage (typeName, messageId, rate),
      error (errorText),
      warning (warningText),
      labels (std::move (lane)),
      pitch (pitchValues)
{
}

juce::MemoryBlock InferenceOutputMessage::toMemoryBlock() const
{
    // Each buffer goes to a file of its own: the three files are written side by side, and
    // their fields then follow in the usual order.
    juce::MemoryBlock base;
    SerialisedBuffer isolation, bandwidth;
    // Made here, once: JUCE makes a missing folder's parents first and gives up when another
    // thread made one of them a moment before, so writers racing to make it could find none.
    qv_util::folders::getHandOffFolder().createDirectory();
    qv_util::parallelFor (3, 3,
                          [&] (int which)
                          {
                              if (which == 0)
                                  base = IPCMessage::toMemoryBlock();
                              else if (which == 1)
                                  isolation = serialise (isolationBuffer, sampleRate, handOffNamePrefix);
                              else
                                  bandwidth = serialise (bandwidthBuffer, sampleRate, handOffNamePrefix);
                          });

    // An answer whose audio could not all be written is a failed one, and says why: without
    // its isolated voice it would read as a result that holds none.
    for (const auto* written : { &isolation, &bandwidth })
        if (writeFailure.isEmpty())
            writeFailure = written->failure;

    juce::MemoryOutputStream out;
    out << base;
    out.writeString (error.isNotEmpty() || writeFailure.isEmpty() ? error : juce::String (writeFailure));
    out.writeString (warning);
    out.writeBool (labels != nullptr);

    if (labels != nullptr)
        out.writeString (labels->toJson (true));

    out.writeInt (pitch.size());

    for (auto v : pitch)
        out.writeFloat (v);

    writeBufferFields (out, isolation);
    writeBufferFields (out, bandwidth);
    return out.getMemoryBlock();
}

std::unique_ptr<InferenceOutputMessage> InferenceOutputMessage::fromMemoryBlock (const juce::MemoryBlock& block, Buffers buffers)
{
    juce::MemoryInputStream in (block, false);
    const auto header = readHeader (in);

    if (header.type != typeName)
        return {};

    auto problem = header.problem;
    const auto refused = [&problem]
    {
        logRefused (typeName, problem);
        return std::unique_ptr<InferenceOutputMessage>();
    };

    if (! header.complete)
        return refused();

    auto message = std::make_unique<InferenceOutputMessage> (header.id, header.sampleRate, juce::String(), juce::String(),
                                                             nullptr, juce::Array<float>());

    const auto mainPath = readBufferPath (in, problem);

    if (! mainPath.has_value())
        return refused();

    // The main buffer's file is loaded while the rest of the payload and the result files
    // are read; the load always ends (and its file is gone) before this function returns.
    const auto loadMain = [&message, path = *mainPath, rate = header.sampleRate, buffers]
    {
        if (buffers != Buffers::load)
            discardBuffer (path);
        else
            loadBuffer (path, message->buffer, message->bufferSamples, rate);
    };
    std::future<void> mainLoaded;

    try
    {
        mainLoaded = std::async (std::launch::async, loadMain);
    }
    catch (const std::system_error&)
    {
        loadMain(); // no thread to be had: in turn
    }

    const auto result = [&]() -> bool
    {
        bool notUtf8 = false;
        const auto error = ipc_payload::readString (in, &notUtf8);
        const auto warning = error ? ipc_payload::readString (in, &notUtf8) : std::nullopt;
        const auto hasLabels = warning ? ipc_payload::readBool (in) : std::nullopt;

        if (! hasLabels.has_value())
        {
            problem = notUtf8 ? ReadProblem::notUtf8 : ReadProblem::cutShort;
            return false;
        }

        message->error = *error;
        message->warning = *warning;

        if (*hasLabels)
        {
            const auto json = ipc_payload::readString (in, &notUtf8);

            if (! json.has_value())
            {
                problem = notUtf8 ? ReadProblem::notUtf8 : ReadProblem::cutShort;
                return false;
            }

            // A lane is a few levels deep; the JSON parser recurses for every level.
            if (! qv_util::isJsonWithinDepth ({ json->toRawUTF8(), json->getNumBytesAsUTF8() }))
            {
                qv_util::logError ("Failed to deserialize LabelLane from JSON: nested too deeply");
            }
            else
            {
                try
                {
                    message->labels = qv_sedtools::LabelLane::fromJsonString (*json, "Dynamics");
                }
                catch (const std::exception& e)
                {
                    qv_util::logError ("Failed to deserialize LabelLane from JSON: " + juce::String (e.what()));
                    message->labels.reset();
                }
            }
        }

        const auto count = ipc_payload::readCount (in, 4);

        if (! count.has_value())
        {
            problem = ReadProblem::cutShort;
            return false;
        }

        message->pitch.ensureStorageAllocated (*count);

        for (int i = 0; i < *count; ++i)
            message->pitch.add (in.readFloat());

        // The result files are loaded side by side; the isolation's also when the bandwidth
        // fields cannot be read, so that its file is gone as the reader promises.
        const auto isolationPath = readBufferPath (in, problem);

        if (! isolationPath.has_value())
            return false;

        const auto bandwidthPath = readBufferPath (in, problem);

        if (buffers == Buffers::discardAll)
        {
            discardBuffer (*isolationPath);
            if (bandwidthPath.has_value())
                discardBuffer (*bandwidthPath);
            return bandwidthPath.has_value();
        }

        qv_util::parallelFor (bandwidthPath.has_value() ? 2 : 1, 2,
                              [&] (int which)
                              {
                                  if (which == 0)
                                      loadBuffer (*isolationPath, message->isolationBuffer, message->isolationSamples, header.sampleRate);
                                  else
                                      loadBuffer (*bandwidthPath, message->bandwidthBuffer, message->bandwidthSamples, header.sampleRate);
                              });
        return bandwidthPath.has_value();
    }();

    if (mainLoaded.valid())
        mainLoaded.get();

    if (! result)
        return refused();

    return message;
}

juce::String InferenceOutputMessage::toString() const
{
    const auto bufferLine = [] (const char* name, const juce::AudioBuffer<float>& b)
    {
        return b.getNumSamples() > 0 ? juce::String ("  ") + name + ": " + juce::String (b.getNumChannels()) + " channels, "
                                           + juce::String (b.getNumSamples()) + " samples\n"
                                     : juce::String();
    };

    juce::String text;
    text << "InferenceOutputMessage {\n"
         << "  ID: " << id << "\n"
         << "  Type: " << type << "\n"
         << "  Sample Rate: " << juce::String (sampleRate, 1) << " Hz\n";
    text << (error.isNotEmpty() ? "  Error: " + error + "\n" : juce::String ("  Status: Success\n"));

    if (warning.isNotEmpty())
        text << "  Warning: " << warning << "\n";

    text << bufferLine ("Main Buffer", buffer) << bufferLine ("Isolation Buffer", isolationBuffer)
         << bufferLine ("Bandwidth Buffer", bandwidthBuffer);
    text << (labels != nullptr ? "  Detection Results: Available (LabelLane)\n" : "  Detection Results: None\n");

    if (pitch.isEmpty())
    {
        text << "  Pitch Results: None\n";
    }
    else
    {
        text << "  Pitch Results: " << pitch.size() << " values [";

        if (pitch.size() > 5)
        {
            text << juce::String (pitch[0], 2) << ", " << juce::String (pitch[1], 2) << ", ..., "
                 << juce::String (pitch.getLast(), 2);
        }
        else
        {
            juce::StringArray values;
            for (auto v : pitch)
                values.add (juce::String (v, 2));
            text << values.joinIntoString (", ");
        }

        text << "]\n";
    }

    return text + "}";
}
