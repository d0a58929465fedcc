#include "FlacLength.h"

#include <FLAC/stream_decoder.h>

#include <memory>
#include <optional>
#include <utility>

namespace qv_util
{
namespace
{
    // Several frames of any common encoding (a stereo 16-bit frame of 4,096 samples is at most 16 KB).
    constexpr juce::int64 firstTailBytes = 64 * 1024;

    /** A libFLAC decoder over the stream that keeps what decodes and notes any fault. */
    class FlacScan
    {
    public:
        explicit FlacScan (juce::InputStream& streamToRead) : stream (streamToRead) {}

        bool start()
        {
            stream.setPosition (0);
            return decoder != nullptr
                && FLAC__stream_decoder_init_stream (decoder.get(), read, seek, tell, length, eof, write, nullptr, error, this)
                       == FLAC__STREAM_DECODER_INIT_STATUS_OK
                && FLAC__stream_decoder_process_until_end_of_metadata (decoder.get());
        }

        /** Where the first frame starts. */
        juce::int64 getAudioStart()
        {
            FLAC__uint64 position = 0;
            return FLAC__stream_decoder_get_decode_position (decoder.get(), &position) ? (juce::int64) position : 0;
        }

        /** The end of the run of whole frames that the decoder finds from `position` on, up to
            the stream's end or the first fault after the run began; nothing when no whole frame
            lies there. The decoder looks for the next frame's sync itself, as a seek does. */
        std::optional<juce::int64> decodeFrom (juce::int64 position)
        {
            if (! FLAC__stream_decoder_flush (decoder.get()))
                return std::nullopt;
            stream.setPosition (position);
            runEnd.reset();
            stopped = crcFailed = false;

            while (! stopped && FLAC__stream_decoder_get_state (decoder.get()) < FLAC__STREAM_DECODER_END_OF_STREAM)
                if (! FLAC__stream_decoder_process_single (decoder.get()))
                    break;
            return runEnd;
        }

    private:
        struct DecoderDeleter
        {
            void operator() (FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete (d); }
        };

        static FlacScan& of (void* client) { return *static_cast<FlacScan*> (client); }

        static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
        {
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
            if (bytes < 0)
                return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
            *total = (FLAC__uint64) bytes;
            return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
        }

        static FLAC__bool eof (const FLAC__StreamDecoder*, void* client) { return of (client).stream.isExhausted(); }

        static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const[], void* client)
        {
            auto& scan = of (client);
            if (scan.stopped)
                return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
            // A frame whose check sum fails comes here too, as silence: before the run it is
            // a false sync in the middle of a frame, and is passed over.
            if (std::exchange (scan.crcFailed, false))
                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
            // libFLAC hands out a frame's number as its first sample's, whatever the stream codes.
            const auto& header = frame->header;
            scan.runEnd = (juce::int64) header.number.sample_number + (juce::int64) header.blocksize;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
        {
            auto& scan = of (client);
            // Once the run has begun, any fault ends it; before, the search is still on.
            scan.stopped = scan.runEnd.has_value();
            scan.crcFailed = status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH;
        }

        juce::InputStream& stream;
        std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder { FLAC__stream_decoder_new() };
        std::optional<juce::int64> runEnd;
        bool stopped = false, crcFailed = false;
    };
} // namespace

juce::int64 countDecodableFlacFrames (juce::InputStream& stream, juce::int64 declaredFrames)
{
    if (declaredFrames <= 0)
        return declaredFrames;

    FlacScan scan (stream);
    if (! scan.start())
        return 0;

    // The last frames from the tail: a few frames' worth of bytes hold them, unless a tag or
    // damage is in the way, and then a wider tail is tried, up to the first frame.
    const auto audioStart = scan.getAudioStart();
    const auto total = stream.getTotalLength();
    for (juce::int64 tail = firstTailBytes;; tail *= 4)
    {
        const auto from = juce::jmax (audioStart, total - tail);
        if (const auto end = scan.decodeFrom (from))
            return juce::jmin (*end, declaredFrames);
        if (from == audioStart)
            return 0;
    }
}
} // namespace qv_util
