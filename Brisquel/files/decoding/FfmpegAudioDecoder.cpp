#include "FfmpegAudioDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <qv_util/qv_util.h>
#include <qv_util/files/OpenedFile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Demuxers for the audio containers the product accepts; playlists and concatenations, which
// name further files or addresses, are not among them.
constexpr const char* allowedFormats = "mov,mp4,m4a,3gp,3g2,mj2,mp3,ogg,flac,wav,w64,aiff,aac,matroska,webm";
constexpr double maxSampleRate = 768000.0;

struct FormatDeleter
{
    void operator() (AVFormatContext* context) const { avformat_close_input (&context); }
};
struct CodecDeleter
{
    void operator() (AVCodecContext* context) const { avcodec_free_context (&context); }
};
struct ResamplerDeleter
{
    void operator() (SwrContext* context) const { swr_free (&context); }
};
struct PacketDeleter
{
    void operator() (AVPacket* packet) const { av_packet_free (&packet); }
};
struct FrameDeleter
{
    void operator() (AVFrame* frame) const { av_frame_free (&frame); }
};

// FFmpeg's own messages go to the product log, never to the console, whose standard error
// belongs to the command line's messages.
void forwardFfmpegLog (void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;

    char line[1024] = {};
    int printPrefix = 1;
    av_log_format_line2 (context, level, format, arguments, line, (int) sizeof (line), &printPrefix);
    qv_util::logDebug ("FfmpegAudioDecoder - " + juce::String (line).trimEnd());
}

void routeFfmpegLog()
{
    static std::once_flag once;
    std::call_once (once, [] { av_log_set_callback (forwardFfmpegLog); });
}

juce::String describe (int errorCode)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror (errorCode, text, sizeof (text));
    return juce::String (text);
}

constexpr size_t maxFfmpegAllocationBytes = (size_t) 256 << 20;

/** FFmpeg reads the opened file through its descriptor: no path is opened again, so what
    was checked is what is read. */
class DescriptorIo
{
public:
    explicit DescriptorIo (qv_util::OpenedFile fileToRead) : file (std::move (fileToRead))
    {
        constexpr int bufferBytes = 1 << 16;
        if (auto* buffer = static_cast<unsigned char*> (av_malloc (bufferBytes)))
        {
            context = avio_alloc_context (buffer, bufferBytes, 0, this, readPacket, nullptr, seek);
            if (context == nullptr)
                av_free (buffer);
        }
    }

    ~DescriptorIo()
    {
        if (context != nullptr)
            av_freep (&context->buffer); // FFmpeg may have replaced the one given
        avio_context_free (&context);
    }

    AVIOContext* get() const noexcept { return context; }

private:
    static int readPacket (void* opaque, uint8_t* buffer, int bytes)
    {
        auto& io = *static_cast<DescriptorIo*> (opaque);
        const auto got = io.file.readAt (io.position, buffer, bytes);
        if (got < 0)
            return AVERROR (EIO);
        if (got == 0)
            return AVERROR_EOF;
        io.position += got;
        return (int) got;
    }

    static int64_t seek (void* opaque, int64_t offset, int whence)
    {
        auto& io = *static_cast<DescriptorIo*> (opaque);
        const auto size = io.file.getSize();
        if ((whence & AVSEEK_SIZE) != 0)
            return size;

        switch (whence & ~AVSEEK_FORCE)
        {
            case SEEK_SET: break;
            case SEEK_CUR: offset += io.position; break;
            case SEEK_END: offset += size; break;
            default: return AVERROR (EINVAL);
        }
        if (offset < 0)
            return AVERROR (EINVAL);
        io.position = offset;
        return offset;
    }

    const qv_util::OpenedFile file;
    juce::int64 position = 0;
    AVIOContext* context = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DescriptorIo)
};

/** A container read through the file's descriptor; the container goes before its reader. */
struct Input
{
    std::unique_ptr<DescriptorIo> io;
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
};

/** Opens the file's container (the listed containers only, read through the opened file's
    descriptor) and finds its audio stream and that stream's decoder. Errors are in words
    that follow "it". */
juce::String openInput (const qv_util::OpenedFile& file, Input& input, int& streamIndex, const AVCodec*& decoder)
{
    if (! file.isOpen())
        return file.getFault();

    // A demuxer takes memory as a file's headers say; no header of a real file needs more than
    // this in one piece, while a forged one asked for a gigabyte.
    static const bool allocationsBounded = [] { av_max_alloc (maxFfmpegAllocationBytes); return true; }();
    (void) allocationsBounded;

    input.io = std::make_unique<DescriptorIo> (file);
    AVFormatContext* rawFormat = avformat_alloc_context();
    if (input.io->get() == nullptr || rawFormat == nullptr)
    {
        avformat_free_context (rawFormat);
        return "cannot be read (out of memory)";
    }
    rawFormat->pb = input.io->get();

    AVDictionary* options = nullptr;
    // Nothing a container names (a reference to another file) is opened but local files.
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    av_dict_set (&options, "format_whitelist", allowedFormats, 0);

    // The name only hints the container to the probe; nothing is opened by it.
    const int opened = avformat_open_input (&rawFormat, file.getFile().getFileName().toRawUTF8(), nullptr, &options);
    av_dict_free (&options);

    if (opened < 0)
        return "is not a readable audio file (" + describe (opened) + ")"; // rawFormat is freed on failure

    input.format.reset (rawFormat);
    auto* format = input.format.get();

    if (const int found = avformat_find_stream_info (format, nullptr); found < 0)
        return "holds no stream information (" + describe (found) + ")";

    streamIndex = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);

    if (streamIndex < 0 || decoder == nullptr)
        return "holds no audio stream";

    return {};
}

/** Collects planar float output in fixed blocks, refusing to pass the limits. A growing vector
    copied itself as it grew and was copied again into the buffer: an hour's decode took about
    twice its own size. Blocks never move, are left unset (only what is written is taken), and
    each goes back to the system as the buffer takes it, so the decode costs its size once. */
class SampleCollector
{
public:
    SampleCollector (int channelsToUse, juce::int64 maxFramesToUse)
        : numChannels ((size_t) channelsToUse), maxFrames (maxFramesToUse)
    {
    }

    /** False when the frames would pass the limit. */
    bool append (const float* const* planes, int numFrames)
    {
        if (numFrames <= 0)
            return true;

        if (total + numFrames > maxFrames)
            return false;

        for (int done = 0; done < numFrames;)
        {
            const auto inBlock = (int) (total % blockFrames);
            if (inBlock == 0 && (size_t) (total / blockFrames) == blocks.size())
                blocks.push_back (std::make_unique_for_overwrite<float[]> (numChannels * (size_t) blockFrames));

            const auto count = juce::jmin (numFrames - done, blockFrames - inBlock);
            auto* block = blocks.back().get();
            for (size_t ch = 0; ch < numChannels; ++ch)
                std::copy (planes[ch] + done, planes[ch] + done + count, block + ch * (size_t) blockFrames + (size_t) inBlock);

            done += count;
            total += count;
        }
        return true;
    }

    juce::int64 getNumFrames() const noexcept { return total; }

    /** Drops the frames past `frames` (never adds any). */
    void truncate (juce::int64 frames)
    {
        if (frames <= 0 || frames >= total)
            return;

        total = frames;
        blocks.resize ((size_t) ((total + blockFrames - 1) / blockFrames));
    }

    juce::AudioBuffer<float> toBuffer()
    {
        // The buffer's pages are taken as they are written, block by block, as the blocks go.
        juce::AudioBuffer<float> buffer ((int) numChannels, (int) total);

        for (size_t b = 0; b < blocks.size(); ++b)
        {
            const auto start = (juce::int64) b * blockFrames;
            const auto count = (int) juce::jmin ((juce::int64) blockFrames, total - start);
            for (size_t ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom ((int) ch, (int) start, blocks[b].get() + ch * (size_t) blockFrames, count);
            blocks[b].reset();
        }
        blocks.clear();

        return buffer;
    }

private:
    // Above the largest size the allocator keeps in its heap, so that each block is mapped on
    // its own and goes back to the system when it is freed, and its pages are taken only as
    // they are written.
    static constexpr int blockFrames = 1 << 23;

    size_t numChannels;
    std::vector<std::unique_ptr<float[]>> blocks;
    juce::int64 maxFrames;
    juce::int64 total = 0;
};

class Decoding
{
public:
    Decoding (qv_util::OpenedFile fileToUse, const FfmpegAudioDecoder::Limits& limitsToUse)
        : file (std::move (fileToUse)), limits (limitsToUse)
    {
    }

    FfmpegAudioDecoder::Decoded run()
    {
        FfmpegAudioDecoder::Decoded result;
        result.error = open();

        if (result.error.isEmpty())
            result.error = decodeAll();

        if (result.error.isEmpty())
        {
            dropTrailingPadding();
            result.sampleRate = (double) codec->sample_rate;
            result.audio = collector->toBuffer();
        }

        return result;
    }

private:
    /** The decoder drops what the stream's skip-samples side data names: the priming at the
        start, the Opus pre-skip, the end trimming of an Ogg or Matroska stream. An MP4 edit
        list names the end only through the stream's duration, which the decoder does not
        apply: the padding of the last frame past that duration is dropped here. */
    void dropTrailingPadding()
    {
        const auto* stream = format()->streams[streamIndex];

        if (format()->duration_estimation_method != AVFMT_DURATION_FROM_STREAM || stream->duration == AV_NOPTS_VALUE
            || stream->duration <= 0)
            return;

        const auto declared = av_rescale_q (stream->duration, stream->time_base, AVRational { 1, codec->sample_rate });
        const auto extra = collector->getNumFrames() - declared;

        // At most what an encoder pads a last frame with; anything more is not padding.
        if (declared > 0 && extra > 0 && extra <= maxTrailingPadding)
            collector->truncate (declared);
    }

    static constexpr juce::int64 maxTrailingPadding = 8192;

    juce::String open()
    {
        const AVCodec* decoder = nullptr;

        if (auto error = openInput (file, input, streamIndex, decoder); error.isNotEmpty())
            return error;

        const auto* stream = format()->streams[streamIndex];
        codec.reset (avcodec_alloc_context3 (decoder));

        if (codec == nullptr || avcodec_parameters_to_context (codec.get(), stream->codecpar) < 0)
            return "decoder set-up failed";

        if (const int openedCodec = avcodec_open2 (codec.get(), decoder, nullptr); openedCodec < 0)
            return "decoder could not be opened (" + describe (openedCodec) + ")";

        const int rate = codec->sample_rate;
        const int numChannels = codec->ch_layout.nb_channels;

        if (rate <= 0 || (double) rate > maxSampleRate)
            return "invalid sample rate " + juce::String (rate);

        if (numChannels <= 0 || numChannels > limits.maxChannels)
            return "unsupported channel count " + juce::String (numChannels);

        // The container's own figure refuses a long file before any decoding.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        {
            const double seconds = (double) stream->duration * av_q2d (stream->time_base);

            if (seconds > limits.maxSeconds + 1.0)
                return "longer than " + juce::String (limits.maxSeconds, 0) + " seconds";
        }

        AVChannelLayout layout {};

        if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default (&layout, numChannels);
        else
            av_channel_layout_copy (&layout, &codec->ch_layout);

        SwrContext* rawResampler = nullptr;
        const int made = swr_alloc_set_opts2 (&rawResampler, &layout, AV_SAMPLE_FMT_FLTP, rate,
                                              &layout, codec->sample_fmt, rate, 0, nullptr);
        av_channel_layout_uninit (&layout);

        if (made < 0 || rawResampler == nullptr)
            return "sample conversion set-up failed";

        resampler.reset (rawResampler);

        if (swr_init (resampler.get()) < 0)
            return "sample conversion set-up failed";

        // The decoder rewrites its context when the stream changes; frames are checked against
        // what the converter was made for, not against that context.
        convertedRate = rate;
        convertedChannels = numChannels;
        convertedFormat = (int) codec->sample_fmt;

        const auto maxFramesBySeconds = (juce::int64) (limits.maxSeconds * rate);
        const auto maxFramesBySize = limits.maxTotalSamples / numChannels;
        const auto maxFrames = juce::jmin (maxFramesBySeconds, maxFramesBySize,
                                           (juce::int64) std::numeric_limits<int>::max());

        collector = std::make_unique<SampleCollector> (numChannels, maxFrames);
        tooLongMessage = maxFrames == maxFramesBySeconds
                             ? "longer than " + juce::String (limits.maxSeconds, 0) + " seconds"
                             : juce::String ("too large to decode into memory");
        return {};
    }

    juce::String decodeAll()
    {
        std::unique_ptr<AVPacket, PacketDeleter> packet (av_packet_alloc());
        std::unique_ptr<AVFrame, FrameDeleter> frame (av_frame_alloc());

        if (packet == nullptr || frame == nullptr)
            return "out of memory";

        for (;;)
        {
            const int read = av_read_frame (format(), packet.get());

            if (read < 0)
                break; // the end, or a cut-off file: keep what was decoded so far

            if (packet->stream_index == streamIndex)
            {
                // A damaged packet is skipped; the decoder resynchronises on the next one.
                if (avcodec_send_packet (codec.get(), packet.get()) >= 0)
                    if (auto error = receiveFrames (frame.get()); error.isNotEmpty())
                        return error;
            }

            av_packet_unref (packet.get());
        }

        avcodec_send_packet (codec.get(), nullptr);

        if (auto error = receiveFrames (frame.get()); error.isNotEmpty())
            return error;

        if (auto error = convert (nullptr); error.isNotEmpty())
            return error;

        if (collector->getNumFrames() == 0)
            return "no audio could be decoded";

        return {};
    }

    juce::String receiveFrames (AVFrame* frame)
    {
        for (;;)
        {
            const int received = avcodec_receive_frame (codec.get(), frame);

            if (received == AVERROR (EAGAIN) || received == AVERROR_EOF)
                return {};

            if (received < 0)
                return {}; // a frame that cannot be decoded is left out

            if (frame->sample_rate != convertedRate || frame->ch_layout.nb_channels != convertedChannels
                || frame->format != convertedFormat || ! hasEveryPlane (*frame))
            {
                av_frame_unref (frame);
                return "the stream changes its format";
            }

            auto error = convert (frame);
            av_frame_unref (frame);

            if (error.isNotEmpty())
                return error;
        }
    }

    /** Whether the frame holds a buffer for each of its planes (one for packed samples). */
    static bool hasEveryPlane (const AVFrame& frame)
    {
        if (frame.nb_samples <= 0)
            return true;
        if (frame.extended_data == nullptr)
            return false;
        const auto format = (AVSampleFormat) frame.format;
        const int planes = av_sample_fmt_is_planar (format) != 0 ? frame.ch_layout.nb_channels : 1;
        for (int i = 0; i < planes; ++i)
            if (frame.extended_data[i] == nullptr)
                return false;
        return true;
    }

    /** Converts one frame (null: flushes the converter) and collects the result. */
    juce::String convert (const AVFrame* frame)
    {
        const int inFrames = frame != nullptr ? frame->nb_samples : 0;
        const int capacity = swr_get_out_samples (resampler.get(), inFrames);

        if (capacity < 0)
            return "sample conversion failed";

        if (capacity == 0)
            return {};

        scratch.setSize (convertedChannels, capacity, false, false, true);
        auto* const* planes = scratch.getArrayOfWritePointers();

        const int converted = swr_convert (resampler.get(), reinterpret_cast<uint8_t**> (const_cast<float**> (planes)), capacity,
                                           frame != nullptr ? const_cast<const uint8_t**> (frame->extended_data) : nullptr,
                                           inFrames);

        if (converted < 0)
            return "sample conversion failed";

        if (! collector->append (scratch.getArrayOfReadPointers(), converted))
            return tooLongMessage;

        return {};
    }

    /** The container, once open() has opened it. */
    AVFormatContext* format() const noexcept { return input.format.get(); }

    const qv_util::OpenedFile file;
    const FfmpegAudioDecoder::Limits limits;

    Input input;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
    int convertedRate = 0;
    int convertedChannels = 0;
    int convertedFormat = -1;
    std::unique_ptr<SampleCollector> collector;
    juce::AudioBuffer<float> scratch;
    juce::String tooLongMessage;
    int streamIndex = -1;
};
} // namespace

FfmpegAudioDecoder::StreamFacts FfmpegAudioDecoder::readStreamFacts (const juce::File& file)
{
    return readStreamFacts (qv_util::OpenedFile::open (file));
}

FfmpegAudioDecoder::StreamFacts FfmpegAudioDecoder::readStreamFacts (const qv_util::OpenedFile& file)
{
    routeFfmpegLog();
    StreamFacts facts;
    Input input;
    int streamIndex = -1;
    const AVCodec* decoder = nullptr;
    facts.error = openInput (file, input, streamIndex, decoder);

    if (facts.error.isNotEmpty())
        return facts;

    const auto* format = input.format.get();
    const auto* stream = format->streams[streamIndex];
    const auto* parameters = stream->codecpar;
    facts.sampleRate = parameters->sample_rate;
    facts.numChannels = parameters->ch_layout.nb_channels;

    if (! (facts.sampleRate > 0.0 && facts.sampleRate <= maxSampleRate) || facts.numChannels <= 0)
    {
        facts.error = "holds no audio";
        return facts;
    }

    double seconds = 0.0;

    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        seconds = (double) stream->duration * av_q2d (stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        seconds = (double) format->duration / AV_TIME_BASE;

    // A figure no file could hold is left out rather than taken.
    if (std::isfinite (seconds) && seconds > 0.0 && seconds < 1.0e7)
        facts.lengthInSamples = (juce::int64) std::llround (seconds * facts.sampleRate);

    return facts;
}

FfmpegAudioDecoder::Decoded FfmpegAudioDecoder::decodeFile (const juce::File& file, const Limits& limits)
{
    return decodeFile (qv_util::OpenedFile::open (file), limits);
}

FfmpegAudioDecoder::Decoded FfmpegAudioDecoder::decodeFile (const qv_util::OpenedFile& file, const Limits& limits)
{
    routeFfmpegLog();
    Decoding decoding (file, limits);
    return decoding.run();
}
