/*
 * Encodes a float buffer into a compressed file through FFmpeg's codec and container libraries.
 * write picks the encoder by name and the container by file extension, then cuts the audio into
 * frames, sends them to the encoder and moves the resulting packets into the container. Packets
 * can lag behind frames, so the encoder is drained after each frame and once more after the end is
 * signalled. One flag, ok, carries any failure to the shared cleanup at the end.
 */
#include "EncodedTestFile.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace encoded_test_file
{
namespace
{
/** The first float format the encoder takes: planar or interleaved. */
AVSampleFormat floatFormatOf (const AVCodec* encoder)
{
    // A null list means the encoder does not state its formats; planar float is then assumed.
    // Otherwise the list ends with AV_SAMPLE_FMT_NONE, which is also the answer when no float
    // format is offered.
    if (encoder->sample_fmts == nullptr)
        return AV_SAMPLE_FMT_FLTP;

    for (const auto* format = encoder->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
        if (*format == AV_SAMPLE_FMT_FLTP || *format == AV_SAMPLE_FMT_FLT)
            return *format;

    return AV_SAMPLE_FMT_NONE;
}

// The frame must already have its format and buffers, and start + count must stay within the
// audio. Planar frames have one block per channel; interleaved ones put all channels in data[0],
// so sample 3 of the right channel in stereo sits at 3 x 2 + 1 = 7.
void fill (AVFrame* frame, const juce::AudioBuffer<float>& audio, int start, int count)
{
    const int channels = audio.getNumChannels();

    if (frame->format == AV_SAMPLE_FMT_FLTP)
    {
        for (int ch = 0; ch < channels; ++ch)
            std::memcpy (frame->data[ch], audio.getReadPointer (ch, start), sizeof (float) * (size_t) count);
        return;
    }

    auto* interleaved = reinterpret_cast<float*> (frame->data[0]);

    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < channels; ++ch)
            interleaved[i * channels + ch] = audio.getSample (ch, start + i);
}
} // namespace

bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, int sampleRate, const char* encoderName)
{
    const AVCodec* encoder = avcodec_find_encoder_by_name (encoderName);

    if (encoder == nullptr || floatFormatOf (encoder) == AV_SAMPLE_FMT_NONE)
        return false;

    AVFormatContext* output = nullptr;

    if (avformat_alloc_output_context2 (&output, nullptr, nullptr, file.getFullPathName().toRawUTF8()) < 0
        || output == nullptr)
        return false;

    // Stays false until the header is written, so a failed allocation or open falls through to the
    // cleanup and reports failure.
    bool ok = false;
    AVCodecContext* codec = avcodec_alloc_context3 (encoder);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVStream* stream = avformat_new_stream (output, nullptr);

    if (codec != nullptr && packet != nullptr && frame != nullptr && stream != nullptr)
    {
        codec->sample_fmt = floatFormatOf (encoder);
        codec->sample_rate = sampleRate;
        codec->bit_rate = 128000;
        av_channel_layout_default (&codec->ch_layout, audio.getNumChannels());
        codec->time_base = { 1, sampleRate };

        // Some containers keep the codec's setup data in their own header instead of in the
        // stream. The encoder has to know before it is opened.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        // The order matters: opening the codec fills in its setup data and frame size, which are
        // then copied to the stream, and the file must be open before the header can be written.
        if (avcodec_open2 (codec, encoder, nullptr) >= 0 && avcodec_parameters_from_context (stream->codecpar, codec) >= 0
            && avio_open (&output->pb, file.getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE) >= 0)
        {
            stream->time_base = codec->time_base;
            ok = avformat_write_header (output, nullptr) >= 0;

            // Takes packets until the encoder wants more input or has ended; both come back as a
            // negative value. After a write error it goes on receiving but writes nothing more.
            const auto drain = [&]
            {
                while (avcodec_receive_packet (codec, packet) >= 0)
                {
                    // Writing the header may replace the stream's time base with one the container
                    // prefers, so times are converted from the codec's units.
                    av_packet_rescale_ts (packet, codec->time_base, stream->time_base);
                    packet->stream_index = stream->index;
                    ok = ok && av_interleaved_write_frame (output, packet) >= 0;
                }
            };

            // A frame_size of 0 means the encoder takes frames of any length. With 1024, a buffer
            // of 2500 samples goes out as 1024, 1024 and 452; only the last frame may be short.
            const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;

            for (int start = 0; ok && start < audio.getNumSamples(); start += frameSize)
            {
                const int count = juce::jmin (frameSize, audio.getNumSamples() - start);
                frame->nb_samples = count;
                frame->format = codec->sample_fmt;
                frame->sample_rate = sampleRate;
                av_channel_layout_copy (&frame->ch_layout, &codec->ch_layout);
                // The buffer is sized from the sample count, format and channel layout, so those
                // come first. av_frame_unref below resets them, which is why every pass sets them
                // again.
                ok = av_frame_get_buffer (frame, 0) >= 0;

                if (ok)
                    fill (frame, audio, start, count);

                // The codec's time base is one sample, so the start index is the time stamp.
                frame->pts = start;
                ok = ok && avcodec_send_frame (codec, frame) >= 0;
                av_frame_unref (frame);
                drain();
            }

            // A null frame marks the end of the input and makes the encoder release what it still
            // holds; without it the tail of the audio would be lost.
            avcodec_send_frame (codec, nullptr);
            drain();
            ok = ok && av_write_trailer (output) >= 0;
            avio_closep (&output->pb);
        }
    }

    // The free calls accept null, so this also serves a partly failed setup. The stream belongs to
    // output and goes with it.
    av_frame_free (&frame);
    av_packet_free (&packet);
    avcodec_free_context (&codec);
    avformat_free_context (output);
    return ok;
}
} // namespace encoded_test_file
