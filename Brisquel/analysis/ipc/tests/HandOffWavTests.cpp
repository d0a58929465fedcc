#include <Brisquel/analysis/ipc/HandOffWav.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
struct Shape
{
    int channels, samples;
    double rate;
};

// Mono and stereo (plain format chunk), more channels (extensible chunk), odd data lengths
// (a pad byte), a length past one block, and samples at and beyond full scale.
const Shape shapes[] = {
    { 1, 1, 48000.0 }, { 1, 7, 44100.0 }, { 2, 1000, 48000.0 }, { 3, 5, 22050.0 }, { 6, 40000, 96000.0 }, { 2, 16385, 48000.0 }, { 1, 14, 8000.0 },
};

juce::AudioBuffer<float> makeAudio (const Shape& shape)
{
    juce::AudioBuffer<float> audio (shape.channels, shape.samples);
    juce::Random random (shape.channels * 1000 + shape.samples);
    for (int c = 0; c < shape.channels; ++c)
        for (int i = 0; i < shape.samples; ++i)
            audio.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    const float edges[] = { 1.0f, -1.0f, 0.0f, -0.0f, 0.5f, -0.5f, 1.0e-9f, 0.99999994f,
                            -0.99999994f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 2.5f / 8388608.0f, -2.5f / 8388608.0f };
    for (int i = 0; i < juce::jmin (shape.samples, (int) std::size (edges)); ++i)
        audio.setSample (0, i, edges[i]);
    return audio;
}

juce::MemoryBlock juceFile (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();
    return bytes;
}

juce::AudioBuffer<float> juceRead (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

class HandOffWavTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("hand_off_wav");
};

TEST_F (HandOffWavTest, filesAreThoseOfJucesWriterAndReadBackAsJucesReaderReadsThem)
{
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (juce::String (shape.channels) + " channels, " + juce::String (shape.samples) + " samples");
        const auto audio = makeAudio (shape);
        const auto file = folder.getChildFile ("a.wav");
        file.deleteFile();

        ASSERT_TRUE (hand_off_wav::write (file, audio, shape.rate));
        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_TRUE (written == juceFile (audio, shape.rate));

        juce::AudioBuffer<float> read;
        double rate = 0.0;
        ASSERT_EQ (hand_off_wav::read (file, read, rate), hand_off_wav::ReadResult::loaded);
        EXPECT_EQ (rate, shape.rate);

        const auto expected = juceRead (file);
        ASSERT_EQ (read.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (read.getNumSamples(), expected.getNumSamples());
        for (int c = 0; c < expected.getNumChannels(); ++c)
            EXPECT_EQ (std::memcmp (read.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * (size_t) expected.getNumSamples()), 0);
    }
}

TEST_F (HandOffWavTest, otherFormatsAreLeftToTheCallerAndDamagedFilesFail)
{
    const auto audio = makeAudio ({ 2, 100, 48000.0 });
    const auto file = folder.getChildFile ("b.wav");

    // 16-bit PCM: another reader's job.
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    juce::AudioBuffer<float> read;
    double rate = 0.0;
    EXPECT_EQ (hand_off_wav::read (file, read, rate), hand_off_wav::ReadResult::notHandled);

    // Audio past full scale goes as 32-bit float, which keeps it: JUCE's reader reads it back
    // whole, the samples that are not numbers as silence.
    {
        auto hot = makeAudio ({ 2, 100, 48000.0 });
        hot.applyGain (3.0f);
        juce::AudioBuffer<float> before;
        before.makeCopyOf (hot);
        file.deleteFile();
        // Written through a buffer that refers to its samples, as a message's buffer does: the
        // writer must leave them alone.
        const juce::AudioBuffer<float> view (hot.getArrayOfWritePointers(), hot.getNumChannels(), hot.getNumSamples());
        ASSERT_TRUE (hand_off_wav::write (file, view, 48000.0));
        for (int c = 0; c < hot.getNumChannels(); ++c)
            EXPECT_EQ (std::memcmp (hot.getReadPointer (c), before.getReadPointer (c), sizeof (float) * (size_t) hot.getNumSamples()), 0);
        EXPECT_EQ (hand_off_wav::read (file, read, rate), hand_off_wav::ReadResult::notHandled);
        const auto back = juceRead (file);
        ASSERT_EQ (back.getNumSamples(), hot.getNumSamples());
        for (int c = 0; c < hot.getNumChannels(); ++c)
            for (int i = 0; i < hot.getNumSamples(); ++i)
            {
                const auto sent = hot.getSample (c, i);
                EXPECT_EQ (back.getSample (c, i), std::isfinite (sent) ? sent : 0.0f) << c << ", " << i;
            }
    }

    // An extensible format naming more channels than the limit (and than a channel mask can
    // name): refused before JUCE's reader, which would invent channel types for them; and a
    // RIFF file whose format chunk never comes in its head.
    {
        juce::MemoryOutputStream wav;
        wav.write ("RIFF", 4);
        wav.writeInt (36 + 24 + 8);
        wav.write ("WAVEfmt ", 8);
        wav.writeInt (40);
        wav.writeShort ((short) 0xfffe);
        wav.writeShort (200);
        wav.writeInt (48000);
        wav.writeInt (48000 * 400);
        wav.writeShort (400);
        wav.writeShort (16);
        wav.writeShort (22);
        wav.writeShort (16);
        wav.writeInt (3);
        const char subFormat[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, (char) 0x80, 0, 0, (char) 0xaa, 0, 0x38, (char) 0x9b, 0x71 };
        wav.write (subFormat, sizeof (subFormat));
        wav.write ("data", 4);
        wav.writeInt (0);
        file.replaceWithData (wav.getData(), wav.getDataSize());
        EXPECT_EQ (hand_off_wav::read (file, read, rate), hand_off_wav::ReadResult::failed);

        // The same when the format chunk claims more bytes than the file has.
        juce::MemoryBlock claimsMore (wav.getData(), wav.getDataSize());
        claimsMore[19] = 0x0d;
        file.replaceWithData (claimsMore.getData(), claimsMore.getSize());
        EXPECT_EQ (hand_off_wav::read (file, read, rate), hand_off_wav::ReadResult::failed);

        juce::MemoryOutputStream padded;
        padded.write ("RIFF", 4);
        padded.writeInt (4 + 8 + 1000);
        padded.write ("WAVEJUNK", 8);
        padded.writeInt (1000);
        padded.writeRepeatedByte (0, 1000);
        file.replaceWithData (padded.getData(), padded.getDataSize());
        EXPECT_EQ (hand_off_wav::read (file, read, rate), hand_off_wav::ReadResult::failed);
    }

    // Not a WAV file at all, and an empty one.
    file.replaceWithText ("not audio at all, but long enough to hold a header");
    EXPECT_EQ (hand_off_wav::read (file, read, rate), hand_off_wav::ReadResult::notHandled);
    file.replaceWithText ("");
    EXPECT_EQ (hand_off_wav::read (file, read, rate), hand_off_wav::ReadResult::failed);

    // A data chunk that claims more than the file holds: only less than one frame (6 bytes
    // here) may be missing; what is there is read, nothing is made up.
    struct Cut
    {
        size_t bytesMissing;
        hand_off_wav::ReadResult result;
        int frames;
    } cuts[] = { { 0, hand_off_wav::ReadResult::loaded, 100 },
                 { 5, hand_off_wav::ReadResult::loaded, 99 },
                 { 6, hand_off_wav::ReadResult::failed, 0 },
                 { 30, hand_off_wav::ReadResult::failed, 0 } };
    for (const auto& cut : cuts)
    {
        SCOPED_TRACE (cut.bytesMissing);
        file.deleteFile(); // the writer makes new files only
        ASSERT_TRUE (hand_off_wav::write (file, audio, 48000.0));
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        bytes.setSize (bytes.getSize() - cut.bytesMissing);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_EQ (hand_off_wav::read (file, read, rate), cut.result);
        if (cut.result == hand_off_wav::ReadResult::loaded)
            EXPECT_EQ (read.getNumSamples(), cut.frames);
    }

    // A claim of 4 GB in a small file, and a file longer than the caller allows.
    {
        file.deleteFile();
        ASSERT_TRUE (hand_off_wav::write (file, audio, 48000.0));
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto huge = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0xfffffff0u);
        std::memcpy (static_cast<char*> (bytes.getData()) + bytes.getSize() - 600 - 4, &huge, 4);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_EQ (hand_off_wav::read (file, read, rate), hand_off_wav::ReadResult::failed);

        file.deleteFile();
        ASSERT_TRUE (hand_off_wav::write (file, audio, 48000.0));
        const hand_off_wav::Limits limits { 64, [] (double) { return (juce::int64) 99; } };
        EXPECT_EQ (hand_off_wav::read (file, read, rate, limits), hand_off_wav::ReadResult::failed);
        const hand_off_wav::Limits enough { 64, [] (double) { return (juce::int64) 100; } };
        EXPECT_EQ (hand_off_wav::read (file, read, rate, enough), hand_off_wav::ReadResult::loaded);
    }

    // Missing file, and a folder that cannot hold the file.
    EXPECT_EQ (hand_off_wav::read (folder.getChildFile ("missing.wav"), read, rate), hand_off_wav::ReadResult::failed);
    EXPECT_FALSE (hand_off_wav::write (folder.getChildFile ("no/such/folder.wav"), audio, 48000.0));
}
} // namespace
