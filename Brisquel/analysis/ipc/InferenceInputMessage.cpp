/*
 * Turns a request into payload bytes and back. Writing appends the step count and step values to
 * the base block, and reading takes the fields in that same order, since nothing in the stream
 * marks where one starts. A payload of another type, or one whose id was not read, gives null; any
 * later failure gives a message with readFailure set and no steps.
 */
#include "InferenceInputMessage.h"
#include "PayloadReader.h"

InferenceInputMessage::InferenceInputMessage (double rate, const juce::String& messageId)
    : IPCMessage (typeName, messageId, rate)
{
}

juce::MemoryBlock InferenceInputMessage::toMemoryBlock() const
{
    juce::MemoryOutputStream out;
    out << IPCMessage::toMemoryBlock();
    out.writeInt (steps.size());

    for (auto step : steps)
        out.writeInt ((juce::int32) step);

    return out.getMemoryBlock();
}

std::unique_ptr<InferenceInputMessage> InferenceInputMessage::fromMemoryBlock (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in (block, false);
    const auto header = readHeader (in);

    if (header.type != typeName)
        return {};

    if (! header.hasId)
    {
        logRefused (typeName, header.problem);
        return {};
    }

    auto message = std::make_unique<InferenceInputMessage> (header.sampleRate, header.id);
    // An id that was read must not be replaced by a new one: the answer goes under it.
    message->id = header.id;

    // Moves the message out, leaving `message` null, so a caller must return the result at once.
    const auto failed = [&message] (ReadProblem problem)
    {
        message->readFailure = describe (problem);
        message->steps.clear();
        return std::move (message);
    };

    if (! header.complete)
        return failed (header.problem);

    auto problem = ReadProblem::none;
    const auto path = readBufferPath (in, problem);

    if (! path.has_value())
        return failed (problem);

    // Loaded before the step count is looked at, so that the named file is dealt with even when
    // the rest of the payload is cut short.
    loadBuffer (*path, message->buffer, message->bufferSamples, header.sampleRate);

    // A request whose file has gone was withdrawn by its sender: it is answered with the read
    // failure at once, not run.
    if (path->isNotEmpty() && message->buffer.getNumChannels() == 0)
        return failed (ReadProblem::audioUnreadable);

    // Each step takes 4 bytes: with 12 bytes left a count of 3 passes and 4 is refused. The
    // storage reserved below is thus bounded by the payload, and the loop cannot read past its
    // end.
    const auto count = ipc_payload::readCount (in, 4);

    if (! count.has_value())
        return failed (ReadProblem::cutShort);

    message->steps.ensureStorageAllocated (*count);

    for (int i = 0; i < *count; ++i)
        message->steps.add ((InferenceStep) in.readInt());

    return message;
}

juce::String InferenceInputMessage::toString() const
{
    juce::String text;
    text << "InferenceInputMessage {\n"
         << "  ID: " << id << "\n"
         << "  Type: " << type << "\n"
         << "  Sample Rate: " << juce::String (sampleRate, 1) << " Hz\n";

    if (buffer.getNumSamples() == 0)
        text << "  Buffer: Empty\n";
    else
        text << "  Buffer: " << buffer.getNumChannels() << " channels, " << buffer.getNumSamples() << " samples\n";

    if (steps.isEmpty())
    {
        text << "  Inference Steps: None\n";
    }
    else
    {
        juce::StringArray names;
        for (auto step : steps)
            names.add (inferenceStepName (step));
        text << "  Inference Steps: [" << names.joinIntoString (", ") << "]\n";
    }

    return text + "}";
}
