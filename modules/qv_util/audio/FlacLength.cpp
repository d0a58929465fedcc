#include "FlacLength.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace qv_util
{
namespace
{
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

        /** Whether the frame that holds `frame` decodes whole. */
        bool decodesFrame (juce::int64 frame)
        {
            faulty = false;
            return FLAC__stream_decoder_seek_absolute (decoder.get(), (FLAC__uint64) frame) && ! faulty;
        }

        /** The end of the frames that decode one after the other from where the decoder is. */
        juce::int64 decodeToEnd()
        {
            faulty = false;
            while (! faulty && FLAC__stream_decoder_get_state (decoder.get()) < FLAC__STREAM_DECODER_END_OF_STREAM)
                if (! FLAC__stream_decoder_process_single (decoder.get()))
                    break;
            return decodedEnd;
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
            // A frame whose check sum fails comes here too, as silence, after the fault.
            if (scan.faulty)
                return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
            // libFLAC hands out a frame's number as its first sample's, whatever the stream codes.
            const auto& header = frame->header;
            scan.decodedEnd = juce::jmax (scan.decodedEnd, (juce::int64) header.number.sample_number + (juce::int64) header.blocksize);
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) { of (client).faulty = true; }

        juce::InputStream& stream;
        std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder { FLAC__stream_decoder_new() };
        juce::int64 decodedEnd = 0;
        bool faulty = false;
    };
} // namespace

juce::int64 countDecodableFlacFrames (juce::InputStream& stream, juce::int64 declaredFrames)
{
    if (declaredFrames <= 0)
        return declaredFrames;

    // Cut off: its last frame is missing or incomplete.
    if (FlacScan whole (stream); whole.start() && whole.decodesFrame (declaredFrames - 1))
        return declaredFrames;

    FlacScan scan (stream);
    if (! scan.start())
        return 0;
    return juce::jmin (scan.decodeToEnd(), declaredFrames);
}
} // namespace qv_util
