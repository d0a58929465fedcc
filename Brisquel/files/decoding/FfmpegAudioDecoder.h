#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <qv_util/files/OpenedFile.h>

/** Decodes a whole compressed audio file (MP3, Ogg Vorbis and Opus, M4A/MP4 with AAC or ALAC)
    through FFmpeg's libraries into float samples at the file's own rate.

    FFmpeg reads the file through its opened descriptor (qv_util::OpenedFile), in a fixed list
    of audio containers, so a name can never make FFmpeg open a network address, follow a
    playlist or wait on a named pipe. Sizes read from the file are checked against the limits
    before memory is taken.
    [any thread; one call holds its own FFmpeg handles] */
class FfmpegAudioDecoder
{
public:
    struct Limits
    {
        double maxSeconds = 7200.0;
        int maxChannels = 32;
        /** Samples of all channels together (4 bytes each). */
        juce::int64 maxTotalSamples = juce::int64 (1) << 30;
    };

    struct Decoded
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 0.0;
        /** Empty on success, else why the file could not be decoded. */
        juce::String error;

        [[nodiscard]] bool ok() const noexcept { return error.isEmpty(); }
    };

    /** The stream's own figures, read without decoding. */
    struct StreamFacts
    {
        double sampleRate = 0.0;
        int numChannels = 0;
        /** From the container's duration; 0 when it names none. */
        juce::int64 lengthInSamples = 0;
        /** Why the file cannot be read, in words that follow "it"; empty when it can. */
        juce::String error;

        [[nodiscard]] bool ok() const noexcept { return error.isEmpty(); }
    };

    /** The whole file, without the encoder's delay and padding where the stream names them
        (the decoder's skip-samples side data from the container's encoder-delay fields, the
        Opus pre-skip, the end trimming of the last packet), so that the decoded audio has
        the original's length and timing. */
    [[nodiscard]] static Decoded decodeFile (const juce::File& file, const Limits& limits);
    [[nodiscard]] static Decoded decodeFile (const juce::File& file) { return decodeFile (file, Limits {}); }
    [[nodiscard]] static Decoded decodeFile (const qv_util::OpenedFile& file, const Limits& limits);

    [[nodiscard]] static StreamFacts readStreamFacts (const juce::File& file);
    [[nodiscard]] static StreamFacts readStreamFacts (const qv_util::OpenedFile& file);
};
