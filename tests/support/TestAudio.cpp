/*
 * Synthesises test signals sample by sample into JUCE buffers and carries buffers to and from
 * audio files. The WAV, FLAC and Ogg writers choose a format and its settings and leave the rest
 * to one shared helper, while the 64-bit float WAV is put together by hand. Failures come back as
 * false or an empty buffer, so a test has to check the result.
 */
#include "TestAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace qv_test::audio
{
juce::AudioBuffer<float> sine (double sampleRate, double seconds, double frequencyHz, float gain, int channels)
{
    // Rounded to the nearest frame: 0.0333 s at 44100 Hz is 1468.53, which gives 1469 frames.
    const auto n = (int) std::llround (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, gain * (float) std::sin (juce::MathConstants<double>::twoPi * frequencyHz * i / sampleRate));
    return buffer;
}

juce::AudioBuffer<float> noise (double sampleRate, double seconds, float gain, int channels, juce::int64 seed)
{
    const auto n = (int) std::llround (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (channels, n);
    // One generator serves the channels in turn, so they hold different noise, yet the same seed
    // and sizes give the same buffer again.
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, gain * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

juce::AudioBuffer<float> silence (double sampleRate, double seconds, int channels)
{
    juce::AudioBuffer<float> buffer (channels, (int) std::llround (sampleRate * seconds));
    // A new AudioBuffer holds undefined samples, so the zeros have to be written.
    buffer.clear();
    return buffer;
}

void addClicks (juce::AudioBuffer<float>& buffer, const std::vector<int>& positions, float amplitude)
{
    // A click replaces the sample instead of being mixed into it; positions outside the buffer are
    // skipped.
    for (auto pos : positions)
        if (pos >= 0 && pos < buffer.getNumSamples())
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, pos, amplitude);
}

namespace
{
bool writeAs (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
              int bitsPerSample, int qualityOption = 0)
{
    // JUCE's file stream would append to an existing file, leaving the old content in front.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, qualityOption));
    if (writer == nullptr)
        return false;
    // The writer owns the stream from here on; without the release it would be deleted twice. When
    // createWriterFor fails, ownership stays here and the early return frees the stream.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    juce::WavAudioFormat wav;
    return writeAs (wav, file, buffer, sampleRate, bitsPerSample);
}

bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    juce::FlacAudioFormat flac;
    return writeAs (flac, file, buffer, sampleRate, bitsPerSample);
}

bool writeOgg (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::OggVorbisAudioFormat ogg;
    return writeAs (ogg, file, buffer, sampleRate, 16, 5);
}

bool writeWav64BitFloat (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const auto frames = buffer.getNumSamples();
    const auto rate = static_cast<int> (sampleRate);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 10 frames give 36 + 80 = 116 in a file of
    // 124 bytes.
    out.writeInt (36 + frames * 8);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort (1);
    out.writeInt (rate);
    // Bytes per second for one channel of 8-byte samples: 384000 at 48000 Hz.
    out.writeInt (rate * 8);
    out.writeShort (8);
    out.writeShort (64);
    out.write ("data", 4);
    out.writeInt (frames * 8);
    for (int i = 0; i < frames; ++i)
        out.writeDouble (buffer.getSample (0, i));
    return file.replaceWithData (out.getData(), out.getDataSize());
}

juce::MemoryBlock withFlacLength (juce::MemoryBlock flacBytes, juce::int64 frames)
{
    // "fLaC", the first block's header, then STREAMINFO: its bytes 10 to 17 end in the
    // 36-bit count of frames.
    constexpr size_t at = 4 + 4 + 10;
    // The 8 bytes from offset 18 are needed, so a block under 26 bytes comes back unchanged.
    if (flacBytes.getSize() < at + 8)
        return flacBytes;
    auto* bytes = static_cast<juce::uint8*> (flacBytes.getData()) + at;
    juce::uint64 field = 0;
    for (int i = 0; i < 8; ++i)
        field = (field << 8) | bytes[i];
    constexpr juce::uint64 countBits = (juce::uint64 (1) << 36) - 1;
    // The upper 28 bits hold other stream properties and must survive. A count beyond 36 bits
    // wraps: 2^36 + 5 is stored as 5.
    field = (field & ~countBits) | ((juce::uint64) frames & countBits);
    for (int i = 7; i >= 0; --i, field >>= 8)
        bytes[i] = (juce::uint8) (field & 0xff);
    return flacBytes;
}

juce::AudioBuffer<float> readFile (const juce::File& file, double* sampleRateOut)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    if (sampleRateOut != nullptr)
        *sampleRateOut = reader->sampleRate;
    return buffer;
}

bool speak (const juce::String& text, const juce::File& wavFile)
{
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { "espeak-ng", "-w", wavFile.getFullPathName(), text }))
        return false;
    process.waitForProcessToFinish (30000);
    // A plain WAV header takes 44 bytes, so a file with no samples after it counts as a failure.
    return process.getExitCode() == 0 && wavFile.getSize() > 44;
}
} // namespace qv_test::audio
