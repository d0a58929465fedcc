#include "FuzzReaders.h"

#include <qv_util/audio/AiffChunkCheck.h>
#include <qv_util/audio/AudioFileKind.h>
#include <qv_util/audio/AudioFileOpening.h>
#include <qv_util/audio/FlacFrameDecoder.h>
#include <qv_util/audio/FlacLength.h>
#include <qv_util/audio/PatchedInputStream.h>
#include <qv_util/audio/PipeWrittenHeaders.h>
#include <qv_util/audio/WavChunkCheck.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace qv_fuzz
{
namespace
{
    [[noreturn]] void disagree (const char* what)
    {
        std::fprintf (stderr, "audio_layout: %s\n", what);
        std::abort();
    }

    /** The end of a FLAC stream's timeline by a full decode from its first frame, and whether
        every frame decoded, each right after the one before. */
    struct FullDecode final : qv_util::FlacFrameDecoder::Handler
    {
        bool take (const qv_util::FlacFrameDecoder::Frame& frame) override
        {
            if (frame.damaged || (end.has_value() && frame.start < *end))
                return true;
            clean = clean && frame.start == end.value_or (0);
            end = frame.start + frame.length;
            return true;
        }
        void lostSync() override { clean = false; }

        std::optional<juce::int64> end;
        bool clean = true;
    };

    /** The check of a FLAC stream's length from its tail against a full decode: where every
        frame decodes in order, the tail must find the same end, with or without a length in
        the header. */
    void compareFlacLength (juce::MemoryInputStream& stream)
    {
        FullDecode full;
        qv_util::FlacFrameDecoder decoder (stream, full);
        if (! decoder.start() || ! decoder.restartAt (decoder.getAudioStart()))
            return;
        for (int frames = 0; frames < 100000 && decoder.decodeNextFrame(); ++frames)
        {
        }
        if (! full.clean || ! full.end.has_value())
            return;

        for (const auto declared : { (juce::int64) 0, *full.end })
            if (qv_util::countDecodableFlacFrames (stream, declared) != *full.end)
                disagree ("the FLAC tail check and a full decode end apart");
    }

    /** The walk of a WAV or AIFF stream's chunks against JUCE's reader, where the walk lets the
        reader see the stream: a WAV length the reader gives comes from the data chunk the walk
        finds; where the walk finds no sample data, or two, the product's reader refuses the
        file; and what the product's reader reads lies inside the file. */
    void compareChunkWalk (juce::MemoryInputStream& stream, bool wav)
    {
        prepareWorkingFolder();
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (wav ? "layout.wav" : "layout.aiff");
        file.replaceWithData (stream.getData(), stream.getDataSize());
        const auto opened = qv_util::OpenedFile::open (file);
        juce::String fault;
        const auto product = qv_util::createAudioFileReader (opened, fault);

        // The bytes as the product's reader sees them: sizes a writer to a pipe left at 0 set.
        const auto kind = wav ? qv_util::AudioFileKind::wav : qv_util::AudioFileKind::aiff;
        qv_util::PatchedInputStream seen (std::make_unique<juce::MemoryInputStream> (stream.getData(), stream.getDataSize(), false),
                                          qv_util::findPipeWrittenHeaderPatches (opened, kind));
        file.deleteFile();
        if (! (wav ? qv_util::wavChunksAreBounded (seen) : qv_util::aiffChunksAreBounded (seen)))
            return;
        const auto data = wav ? qv_util::findWavDataChunk (seen) : qv_util::findAiffSoundData (seen);

        if (product != nullptr)
        {
            const auto frameBytes = (juce::int64) ((product->bitsPerSample + 7) / 8 * product->numChannels);
            if (data.count != 1 || data.start < 0)
                disagree ("the product reads a file whose chunks place no samples, or two");
            if (frameBytes > 0 && product->lengthInSamples > ((juce::int64) stream.getDataSize() - data.start) / frameBytes)
                disagree ("the product reads more frames than the file holds from its samples' start");
        }

        if (! wav || data.count != 1)
            return;
        stream.setPosition (0);
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (stream.getData(), stream.getDataSize(), false), true));
        // A data chunk before the format chunk gives the reader no length, whatever its size.
        if (reader == nullptr || reader->bitsPerSample > 32 || reader->bitsPerSample == 0 || reader->lengthInSamples <= 0)
            return;
        const auto frameBytes = (juce::uint64) (reader->numChannels * reader->bitsPerSample / 8);
        stream.setPosition (0);
        const auto raw = qv_util::findWavDataChunk (stream);
        if (frameBytes > 0 && raw.count == 1 && reader->lengthInSamples != (juce::int64) (raw.declaredBytes / frameBytes))
            disagree ("the reader's WAV length is not the walk's data chunk's");
    }
} // namespace

// A FLAC, WAV or AIFF stream, the first byte choosing which: the product's checks against what
// a full decode or JUCE's own reader make of it.
void compareAudioLayouts (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    juce::MemoryInputStream stream (data + 1, size - 1, false);
    switch (data[0] % 3)
    {
        case 0: compareFlacLength (stream); break;
        case 1: compareChunkWalk (stream, true); break;
        default: compareChunkWalk (stream, false); break;
    }
}
} // namespace qv_fuzz
