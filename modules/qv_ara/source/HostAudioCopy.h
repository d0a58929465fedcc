#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace qv_ara
{
/** What a copy of a host's samples reads: the reader of the host's samples and the format the
    host reported, taken on the host's thread when the copy starts. */
struct HostAudioFormat
{
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 numSamples = 0;
};

/** Copies the reader's samples into a new owner-only WAV file at the path (32-bit float, the
    host's rate and channels), in blocks of blockSize frames; true only when every sample was
    read and written. A failed or stopped copy leaves no file behind. shouldStop is asked
    before each block; empty, it never stops. [any thread: the host's reader may be read from
    any thread while sample access is on] */
bool copyHostAudio (juce::AudioFormatReader& hostReader, const HostAudioFormat& format, const juce::File& target,
                    int blockSize, const std::function<bool()>& shouldStop);

/** Whether the two files hold the same bytes; false as soon as one is missing, or when stopped. */
bool haveSameContent (const juce::File& a, const juce::File& b, const std::function<bool()>& shouldStop);
} // namespace qv_ara
