/*
 * Wraps libFLAC's callback decoder around a juce::InputStream and hands the frames to a Handler.
 * decodeNextFrame() steps libFLAC, which pulls bytes through read() and calls write() with a
 * decoded frame; write() passes it to Handler::take() and sets the flags that end the loop.
 * start() has to succeed before frames are decoded, since it registers the callbacks and collects
 * the stream's facts; restartAt() can then move to another byte position. The state they share
 * sits in Impl, whose address libFLAC gives back to the callbacks.
 */
#include "FlacFrameDecoder.h"

#include <FLAC/stream_decoder.h>

#include <utility>

namespace qv_util
{
struct FlacFrameDecoder::Impl
{
    Impl (juce::InputStream& streamToRead, Handler& handlerToUse) : stream (streamToRead), handler (handlerToUse) {}

    struct DecoderDeleter
    {
        void operator() (FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete (d); }
    };

    static Impl& of (void* client) { return *static_cast<Impl*> (client); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        // The cap of 1 MiB (1 << 20) keeps the size within an int; libFLAC asks again for the
        // rest. A failed read (negative) counts as 0 bytes, and so as the end of the stream.
        const auto got = of (client).stream.read (buffer, (int) juce::jmin (*bytes, (size_t) 1 << 20));
        *bytes = (size_t) juce::jmax (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        return of (client).stream.setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                     : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = (FLAC__uint64) of (client).stream.getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* total, void* client)
    {
        const auto bytes = of (client).stream.getTotalLength();
        // A negative length means unknown; cast to unsigned it would become a huge one.
        if (bytes < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
        *total = (FLAC__uint64) bytes;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eof (const FLAC__StreamDecoder*, void* client) { return of (client).stream.isExhausted(); }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* client)
    {
        auto& impl = of (client);
        // libFLAC hands out a frame's number as its first sample's, whatever the stream codes.
        Frame taken;
        // In a stream with fixed blocks of 4,096 samples, the third frame arrives here as 8,192.
        taken.start = (juce::int64) frame->header.number.sample_number;
        taken.length = (int) frame->header.blocksize;
        // Cleared as it is read, so one failed check sum marks one frame at most.
        taken.damaged = std::exchange (impl.crcFailed, false);
        // These arrays belong to libFLAC and hold only until this callback returns: a handler must
        // copy what it keeps.
        taken.samples = buffer;
        impl.handedOver = true;
        if (! impl.handler.take (taken))
        {
            // After the abort libFLAC decodes nothing more until restartAt() flushes it and clears
            // this flag.
            impl.stopped = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto& facts = of (client).facts;
        const auto& info = block->data.stream_info;
        facts.sampleRate = (double) info.sample_rate;
        facts.numChannels = (int) info.channels;
        facts.bitsPerSample = (int) info.bits_per_sample;
        facts.totalSamples = (juce::int64) info.total_samples;
        facts.maxBlockSize = (int) info.max_blocksize;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        auto& impl = of (client);
        // Any other error clears a flag still set from an earlier failed check sum.
        impl.crcFailed = status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH;
        if (impl.crcFailed)
            impl.handler.checkSumFailed();
        else
            impl.handler.lostSync();
    }

    juce::InputStream& stream;
    Handler& handler;
    // Null when libFLAC cannot allocate it, which start() turns into false.
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder { FLAC__stream_decoder_new() };
    StreamFacts facts;
    juce::int64 audioStart = 0;
    bool crcFailed = false, handedOver = false, stopped = false;
};

FlacFrameDecoder::FlacFrameDecoder (juce::InputStream& stream, Handler& handler) : impl (std::make_unique<Impl> (stream, handler)) {}

FlacFrameDecoder::~FlacFrameDecoder() = default;

bool FlacFrameDecoder::start()
{
    auto* decoder = impl->decoder.get();
    impl->stream.setPosition (0);
    if (decoder == nullptr)
        return false;
    // Has to precede the init, after which libFLAC refuses changes to its settings. The init
    // itself works once, so a second start() returns false.
    FLAC__stream_decoder_set_metadata_respond (decoder, FLAC__METADATA_TYPE_STREAMINFO);
    if (FLAC__stream_decoder_init_stream (decoder, Impl::read, Impl::seek, Impl::tell, Impl::length, Impl::eof, Impl::write,
                                          Impl::metadata, Impl::error, impl.get())
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    // A file cut inside its metadata still names its format: it holds no frames.
    FLAC__stream_decoder_process_until_end_of_metadata (decoder);

    FLAC__uint64 position = 0;
    impl->audioStart = FLAC__stream_decoder_get_decode_position (decoder, &position) ? (juce::int64) position : 0;
    const auto& facts = impl->facts;
    // The facts stay zero when no STREAMINFO block was read.
    return facts.sampleRate > 0.0 && facts.numChannels > 0 && facts.bitsPerSample > 0;
}

const FlacFrameDecoder::StreamFacts& FlacFrameDecoder::getFacts() const noexcept { return impl->facts; }

juce::int64 FlacFrameDecoder::getAudioStart() const noexcept { return impl->audioStart; }

bool FlacFrameDecoder::restartAt (juce::int64 position)
{
    impl->crcFailed = impl->stopped = false;
    // Drops the bytes libFLAC has buffered, which would otherwise be decoded before those at the
    // new position, and revives a decoder that reached the end or was aborted.
    if (! FLAC__stream_decoder_flush (impl->decoder.get()))
        return false;
    impl->stream.setPosition (position);
    return true;
}

bool FlacFrameDecoder::decodeNextFrame()
{
    auto* decoder = impl->decoder.get();
    impl->handedOver = false;
    // One step may yield no frame (a metadata block, a dropped frame), hence the loop. The states
    // from END_OF_STREAM upwards are the end and the failures.
    while (! impl->handedOver && ! impl->stopped && FLAC__stream_decoder_get_state (decoder) < FLAC__STREAM_DECODER_END_OF_STREAM)
        if (! FLAC__stream_decoder_process_single (decoder))
            break;
    return impl->handedOver && ! impl->stopped;
}

juce::int64 FlacFrameDecoder::getPosition() const
{
    // libFLAC reads ahead, so its own position, less the bytes it has not consumed, is the exact
    // one. The stream's position, the fallback, can lie further on.
    FLAC__uint64 position = 0;
    return FLAC__stream_decoder_get_decode_position (impl->decoder.get(), &position) ? (juce::int64) position
                                                                                     : impl->stream.getPosition();
}
} // namespace qv_util
