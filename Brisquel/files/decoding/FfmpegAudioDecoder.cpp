#include "FfmpegAudioDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <qv_util/qv_util.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Demuxers for the audio containers the product accepts; playlists and concatenations, which
// name further files or addresses, are not among them.
constexpr const char* allowedFormats = "mov,mp4,m4a,3gp,3g2,mj2,mp3,ogg,flac,wav,aiff,aac,matroska,webm";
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

/** Collects planar float output, growing in blocks and refusing to pass the limits. */
class SampleCollector
{
public:
    SampleCollector (int channelsToUse, juce::int64 maxFramesToUse)
        : channels ((size_t) channelsToUse), maxFrames (maxFramesToUse)
    {
    }

    /** False when the frames would pass the limit. */
    bool append (const float* const* planes, int numFrames)
    {
        if (numFrames <= 0)
            return true;

        if (total + numFrames > maxFrames)
            return false;

        for (size_t ch = 0; ch < channels.size(); ++ch)
            channels[ch].insert (channels[ch].end(), planes[ch], planes[ch] + numFrames);

        total += numFrames;
        return true;
    }

    juce::int64 getNumFrames() const noexcept { return total; }

    juce::AudioBuffer<float> toBuffer()
    {
        juce::AudioBuffer<float> buffer ((int) channels.size(), (int) total);

        for (size_t ch = 0; ch < channels.size(); ++ch)
        {
            buffer.copyFrom ((int) ch, 0, channels[ch].data(), (int) total);
            std::vector<float>().swap (channels[ch]);
        }

        return buffer;
    }

private:
    std::vector<std::vector<float>> channels;
    juce::int64 maxFrames;
    juce::int64 total = 0;
};

class Decoding
{
public:
    Decoding (const juce::File& fileToUse, const FfmpegAudioDecoder::Limits& limitsToUse)
        : file (fileToUse), limits (limitsToUse)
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
            result.sampleRate = (double) codec->sample_rate;
            result.audio = collector->toBuffer();
        }

        return result;
    }

private:
    juce::String open()
    {
        if (! file.existsAsFile())
            return "file not found";

        AVDictionary* options = nullptr;
        av_dict_set (&options, "protocol_whitelist", "file", 0);
        av_dict_set (&options, "format_whitelist", allowedFormats, 0);

        AVFormatContext* rawFormat = nullptr;
        // The "file:" prefix keeps any part of the name from being taken as a protocol.
        const auto url = "file:" + file.getFullPathName();
        const int opened = avformat_open_input (&rawFormat, url.toRawUTF8(), nullptr, &options);
        av_dict_free (&options);

        if (opened < 0)
            return "not a readable audio file (" + describe (opened) + ")";

        format.reset (rawFormat);

        if (const int found = avformat_find_stream_info (format.get(), nullptr); found < 0)
            return "no stream information (" + describe (found) + ")";

        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream (format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);

        if (streamIndex < 0 || decoder == nullptr)
            return "no audio stream";

        const auto* stream = format->streams[streamIndex];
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
            const int read = av_read_frame (format.get(), packet.get());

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

            if (frame->sample_rate != codec->sample_rate
                || frame->ch_layout.nb_channels != codec->ch_layout.nb_channels
                || frame->format != (int) codec->sample_fmt)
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

    /** Converts one frame (null: flushes the converter) and collects the result. */
    juce::String convert (const AVFrame* frame)
    {
        const int inFrames = frame != nullptr ? frame->nb_samples : 0;
        const int capacity = swr_get_out_samples (resampler.get(), inFrames);

        if (capacity < 0)
            return "sample conversion failed";

        if (capacity == 0)
            return {};

        const int numChannels = codec->ch_layout.nb_channels;
        scratch.setSize (numChannels, capacity, false, false, true);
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

    const juce::File file;
    const FfmpegAudioDecoder::Limits limits;

    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
    std::unique_ptr<SampleCollector> collector;
    juce::AudioBuffer<float> scratch;
    juce::String tooLongMessage;
    int streamIndex = -1;
};
} // namespace

FfmpegAudioDecoder::Decoded FfmpegAudioDecoder::decodeFile (const juce::File& file, const Limits& limits)
{
    routeFfmpegLog();
    Decoding decoding (file, limits);
    return decoding.run();
}
