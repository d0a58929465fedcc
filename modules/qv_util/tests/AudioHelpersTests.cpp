/*
 * Checks the audio file report and the raw audio buffer stream against input that each test builds
 * itself. The report test writes its files into a temporary folder, while the stream tests write
 * to memory and read the same bytes back. Refused input is checked for what it leaves behind as
 * well as for the result: a report without fields, or a buffer without channels and samples.
 */
#include <qv_util/qv_util.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

TEST (AudioFileReport, readsTheFormatOfAudioAndNothingOfOtherFiles)
{
    const qv_test::ScopedTempFolder folder;
    const auto wav = folder.child ("tone.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (wav, qv_test::audio::sine (48000.0, 0.5, 440.0, 0.5f, 2), 48000.0, 16));

    const auto report = qv_util::readAudioFileInfo (wav);
    // Stops the test here on failure, since the lines below dereference the optional fields.
    ASSERT_TRUE (report.isValid());
    EXPECT_EQ (*report.sampleRate, 48000.0);
    EXPECT_EQ (*report.numChannels, 2);
    // 0.5 * 48000, counted per channel; a total over both channels would be 48000.
    EXPECT_EQ (*report.lengthInSamples, 24000);
    EXPECT_EQ (*report.bitsPerSample, 16);
    EXPECT_EQ (report.toString(), "Sample Rate: 48000 Hz, Channels: 2, Samples: 24000");

    struct Case
    {
        const char* name;
        const char* content;
    };
    const Case unreadable[] = {
        { "notes.txt", "just text" },
        { "fake.wav", "RIFF but not really" },
        { "strange.xyz", "unknown extension" },
        { "missing.wav", nullptr },
    };
    for (const auto& c : unreadable)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.child (c.name);
        // The null entry writes nothing, so its file really is missing when it is read.
        if (c.content != nullptr)
            file.replaceWithText (c.content);
        const auto r = qv_util::readAudioFileInfo (file);
        EXPECT_FALSE (r.isValid());
        EXPECT_FALSE (r.sampleRate || r.numChannels || r.lengthInSamples || r.bitsPerSample);
        EXPECT_EQ (r.toString(), "Sample Rate: unknown Hz, Channels: unknown, Samples: unknown");
    }
}

TEST (AudioBufferStream, roundTripsInTheDocumentedLayout)
{
    juce::AudioBuffer<float> buffer (2, 3);
    // Each value is exact in binary floating point, so the comparisons need no tolerance.
    const float values[2][3] = { { 0.5f, -1.0f, 0.25f }, { 1.5f, 0.0f, -0.125f } };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3; ++i)
            buffer.setSample (ch, i, values[ch][i]);

    juce::MemoryOutputStream out;
    qv_util::writeAudioBuffer (out, buffer);
    // Two 4-byte counts and six 4-byte samples, 32 bytes in all.
    ASSERT_EQ (out.getDataSize(), 8u + 6u * 4u);

    // Little-endian counts, then channel 0's samples, then channel 1's.
    const auto* bytes = static_cast<const char*> (out.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 2u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 3u);
    juce::MemoryInputStream peek (out.getData(), out.getDataSize(), false);
    // Skips the counts and channel 0, 20 bytes. An interleaved layout would have 0.0 here, channel
    // 1's second sample, instead of 1.5.
    peek.skipNextBytes (8 + 3 * 4);
    EXPECT_EQ (peek.readFloat(), 1.5f);

    // The target starts with another shape and marked as cleared, so the read has to change both
    // counts and drop the mark; JUCE may treat a buffer still marked as silent.
    juce::AudioBuffer<float> back (1, 100);
    back.clear();
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    ASSERT_TRUE (qv_util::readAudioBuffer (in, back));
    ASSERT_EQ (back.getNumChannels(), 2);
    ASSERT_EQ (back.getNumSamples(), 3);
    EXPECT_FALSE (back.hasBeenCleared());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (back.getSample (ch, i), values[ch][i]);
}

TEST (AudioBufferStream, refusesCountsTheStreamCannotHold)
{
    struct Case
    {
        const char* name;
        int channels, samples;
        int samplesPresent;
    };
    // The huge counts multiply to almost 2^62 samples. Their size in bytes no longer fits a signed
    // 64-bit integer, so this case catches a length check that multiplies without care.
    const Case cases[] = {
        { "negative channels", -1, 10, 0 },
        { "negative samples", 1, -10, 0 },
        { "more than the stream holds", 2, 1000000, 10 },
        { "huge counts", 0x7fffffff, 0x7fffffff, 4 },
        { "one sample short", 1, 4, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream out;
        out.writeInt (c.channels);
        out.writeInt (c.samples);
        for (int i = 0; i < c.samplesPresent; ++i)
            out.writeFloat (0.5f);

        // Starts with a real size, so the zero counts below can only come from the refused read.
        juce::AudioBuffer<float> buffer (1, 16);
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        EXPECT_FALSE (qv_util::readAudioBuffer (in, buffer));
        EXPECT_EQ (buffer.getNumChannels(), 0);
        EXPECT_EQ (buffer.getNumSamples(), 0);
    }

    // A truncated header is refused too.
    juce::MemoryInputStream shortStream ("\x01\x00", 2, false);
    juce::AudioBuffer<float> buffer (1, 1);
    // Two bytes do not even fill the first 4-byte count.
    EXPECT_FALSE (qv_util::readAudioBuffer (shortStream, buffer));
}
