#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qv_dsp
{
/** Writes sample frames at a chosen position inside a WAV file that already holds them.

    The file keeps its header, its size and every frame outside the range; the writer never
    writes past [startSample, startSample + maxSamples) and never rewrites the header of an
    existing file. Integer PCM (16, 24, 32 bits) and 32-bit float (also behind the extensible
    header) are written in the file's own sample format. Files it cannot write safely are
    refused at opening, with a log line, and left untouched. [one thread at a time]
*/
class WavAudioFormatWriter : public juce::AudioFormatWriter
{
public:
    /** The writer for an existing file, or null (logged by the caller) when it cannot be used. */
    [[nodiscard]] static std::unique_ptr<WavAudioFormatWriter> openExisting (const juce::File& file, juce::int64 startSample,
                                                                             juce::int64 maxSamples);

    WavAudioFormatWriter (const juce::File& file, juce::int64 startSample, juce::int64 maxSamples);

    /** Creates (or overwrites from its first byte) a file of maxSamples silent frames. */
    WavAudioFormatWriter (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample,
                          juce::int64 startSample, juce::int64 maxSamples);

    /** Writes out what the stream still buffers; it does not wait for the disk. */
    ~WavAudioFormatWriter() override;

    bool write (const int** samples, int numSamples) override;
    /** Writes out what the stream buffers and waits until the disk has it (fsync). */
    bool flush() override;

    bool writeFloats (const float* const* channels, int numSamples);
    bool setWritePosition (juce::int64 position);
    [[nodiscard]] juce::int64 getByteOffset (juce::int64 frame) const noexcept;
    [[nodiscard]] static constexpr int getHeaderSize() noexcept { return 44; }

    [[nodiscard]] bool isOpen() const noexcept { return isValid && output != nullptr; }

private:
    bool initializeFromExistingFile();
    bool initializeNewFile();
    bool parseWavHeader();
    void writeHeader();
    [[nodiscard]] int getBlockAlign() const noexcept;
    [[nodiscard]] juce::int64 limitFrames (int numSamples) const noexcept;
    [[nodiscard]] bool hasAllChannels (const void* const* arrays) const noexcept;
    bool writeBytesAtCurrentFrame (int numFrames);

    juce::File file;
    std::unique_ptr<juce::FileInputStream> inputStream;
    juce::int64 startSample = 0;
    juce::int64 maxSamples = 0;
    juce::int64 samplesWritten = 0;
    juce::int64 dataChunkOffset = 0;
    juce::int64 dataChunkSize = -1; // bytes; -1 for a new file, which has exactly maxSamples frames
    bool isValid = false;
    juce::MemoryBlock scratch;
    double headerSampleRate = 44100.0;
    int headerNumChannels = 2;
    int headerBitsPerSample = 16;
    int headerFormatTag = 1;
    bool sawFormatChunk = false;

    JUCE_DECLARE_NON_COPYABLE (WavAudioFormatWriter)
};
} // namespace qv_dsp
