#pragma once

#include <Brisquel/analysis/ipc/InferenceStep.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <qv_util/audio/PagedAudioBuffer.h>

#include <memory>
#include <optional>

/** Base of the four messages that cross the pipe between the product and the inference
    worker. A payload starts with the type name, the id (32 lowercase hex digits), the sample
    rate and the main buffer; derived messages append their fields.

    Wire format (little-endian; a String is UTF-8 plus a zero byte; a bool is one byte):
      String type, String id, double sampleRate, bool hasBuffer [+ String wavPath], ...

    Audio never travels inside a payload: the sender writes each buffer as a 24-bit WAV file
    into the hand-off folder and sends its path; the receiver loads the file and deletes it.
    A receiver loads and deletes only files inside the hand-off folder.

    The buffers of a message that was read, or given with setBuffer(), refer to page blocks
    that the message keeps (a chunk's audio does not raise the top of the reading thread's
    heap): a copy of one is an ordinary buffer, one moved out lives only as long as the message. */
class IPCMessage
{
public:
    /** The pipe frames' magic number (JUCE's default). */
    static constexpr juce::uint32 frameMagic = 0xf2b49e2c;

    /** The most audio one buffer of a message carries: a 30 s chunk with one second of
        overlap on each side. A hand-off file that holds more is refused unread. */
    static constexpr double maxBufferSeconds = 32.0;
    static constexpr int maxBufferChannels = 64;

    /** The longest frame each end accepts. A request names its files and lists its steps (a
        few hundred bytes); an answer adds the labels and pitch values of one chunk. */
    static constexpr size_t maxRequestFrameBytes = 64 * 1024;
    static constexpr size_t maxAnswerFrameBytes = 16 * 1024 * 1024;

    IPCMessage (const juce::String& type, const juce::String& id, double sampleRate);
    virtual ~IPCMessage() = default;

    virtual juce::MemoryBlock toMemoryBlock() const;

    /** Takes another message's buffer, with the samples it lies in (an answer that carries its
        request's audio back outlives the request). The other message is left without one. */
    void takeBufferOf (IPCMessage& other);

    struct SerialisedBuffer
    {
        bool hasBuffer = false;
        juce::String path;
        /** Why a buffer with samples was not written ("could not write audio into the temporary
            folder ...", with the room its volume lacks); empty otherwise. */
        juce::String failure;
    };

    /** Writes a buffer with at least one channel and one sample to a new WAV file in the
        hand-off folder, whose name starts with `namePrefix`. Nothing is written when the
        folder's volume has no room for the whole file. */
    static SerialisedBuffer serialise (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                       const juce::String& namePrefix = {});

    /** Why the last toMemoryBlock() wrote no file for a buffer that has samples (the payload
        then names none); empty when every one was written. */
    [[nodiscard]] const juce::String& getWriteFailure() const noexcept { return writeFailure; }

    /** Reads the buffer fields, loads the named file into `out` and deletes it. Returns false
        when the fields cannot be read (a frame cut short, a path that is not UTF-8 text). */
    static bool deserialize (juce::InputStream& in, juce::AudioBuffer<float>& out, double expectedSampleRate);

    /** The type name at the head of a payload: nothing when it is cut short or is not UTF-8
        text. */
    static std::optional<juce::String> readType (const juce::MemoryBlock& payload);

    /** The file a payload names for its main buffer: empty when it names none or cannot be
        read. Nothing is loaded or deleted. */
    static juce::String readMainBufferPath (const juce::MemoryBlock& payload);

    /** A new id: 32 lowercase hexadecimal digits. */
    static juce::String makeId();

    /** A usable audio rate: finite and within 1 Hz ... 1 MHz. */
    [[nodiscard]] static bool isValidSampleRate (double sampleRate) noexcept;

    /** Makes `buffer` the given audio, which the message keeps. */
    void setBuffer (qv_util::PagedAudioBuffer&& audio);

    juce::String type;
    juce::String id;
    double sampleRate = 0.0;
    juce::AudioBuffer<float> buffer;
    /** Not sent: what the names of the hand-off files this message writes start with (a
        worker's answers carry its pipe's name, see answer_files). */
    juce::String handOffNamePrefix;

protected:
    /** What stopped a reader: the payload ended inside a field, or a text field held bytes
        that are not UTF-8. */
    enum class ReadProblem
    {
        none,
        cutShort,
        notUtf8,
        audioUnreadable
    };
    static juce::String describe (ReadProblem problem);

    /** The head of a payload. `complete` is false when it could not be read to its end; `hasId`
        tells whether the id was read before that. */
    struct Header
    {
        juce::String type, id;
        double sampleRate = 0.0;
        bool complete = false;
        bool hasId = false;
        ReadProblem problem = ReadProblem::none;
    };

    static Header readHeader (juce::InputStream& in);
    /** The buffer fields alone: the named path (empty when there is no buffer), or nothing
        when they cannot be read (`problem` says why). */
    static std::optional<juce::String> readBufferPath (juce::InputStream& in, ReadProblem& problem);
    /** Loads the file that readBufferPath named into `samples` and deletes it (see
        deserialize); `out` refers to the samples, or is empty. */
    static void loadBuffer (const juce::String& path, juce::AudioBuffer<float>& out, qv_util::PagedAudioBuffer& samples,
                            double expectedSampleRate);
    /** Deletes the file that readBufferPath named, unread. */
    static void discardBuffer (const juce::String& path);
    void writeBuffer (juce::MemoryOutputStream& out, const juce::AudioBuffer<float>& buffer, double sampleRate) const;
    /** The buffer fields of a buffer already written by serialise. */
    static void writeBufferFields (juce::MemoryOutputStream& out, const SerialisedBuffer& written);
    /** The id and buffer path of a message that is the base block alone (heartbeat, exit):
        nothing when the payload is another type or cannot be read (logged). The rate is not
        kept; a buffer named here is still taken off the hand-off folder when it is loaded. */
    struct BaseBlock
    {
        juce::String id;
        juce::String bufferPath;
    };
    static std::optional<BaseBlock> readBaseBlockOnly (const juce::MemoryBlock& block, const char* typeName);

    template <typename Message>
    static std::unique_ptr<Message> fromBaseBlockOnly (const juce::MemoryBlock& block)
    {
        const auto base = readBaseBlockOnly (block, Message::typeName);

        if (! base.has_value())
            return {};

        auto message = std::make_unique<Message> (base->id);
        loadBuffer (base->bufferPath, message->buffer, message->bufferSamples, 0.0);
        return message;
    }

    /** What `buffer` refers to once it has been read or set. */
    qv_util::PagedAudioBuffer bufferSamples;
    /** Set by toMemoryBlock(): one message is written by one thread at a time. */
    mutable juce::String writeFailure;

    /** The one log line of a message that could not be read. */
    static void logRefused (const juce::String& type, ReadProblem problem);

private:
    static void referTo (juce::AudioBuffer<float>& view, qv_util::PagedAudioBuffer& samples);
};
