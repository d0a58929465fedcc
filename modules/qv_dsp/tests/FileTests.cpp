/*
 * Exercises reading and writing of audio files on real files below the user's home directory. The
 * first group saves and loads through the general functions and covers sample precision, channel
 * limits, damaged headers, failed saves and saving in blocks. The second builds WAV files byte by
 * byte with makeWav, opens them through WavAudioFormatWriter and compares the bytes afterwards. In
 * both groups a refused write has to leave the existing file as it was. Writers are destroyed
 * before their file is read back, so that everything has reached the disk.
 */
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <support/TempHome.h>
#include <support/TestAudio.h>

namespace
{
class AudioFiles : public qv_test::TempHomeTest
{
protected:
    // Returns a path and creates nothing. saveAudioFile makes missing folders itself; tests that
    // write by other means first call createDirectory or save a file there.
    juce::File folder() const { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("audio"); }
};

TEST_F (AudioFiles, saveAndLoadRoundTripInEveryFormat)
{
    struct Case
    {
        const char* name;
        const char* fileName;
        int bits;
        // Largest allowed difference per sample. A 16-bit step is 1 / 32768, so 1 / 16384 allows
        // two steps; 1e-6 is about eight steps of 24 bits; 32-bit float has to come back exactly.
        float tolerance;
        const char* expectedFormat;
    };
    const Case cases[] = {
        { "wav 16", "a.wav", 16, 1.0f / 16384.0f, "WAV file" },
        { "wav 24", "b.wav", 24, 1.0e-6f, "WAV file" },
        { "wav 32", "c.wav", 32, 0.0f, "WAV file" },
        { "flac 24", "d.flac", 24, 1.0e-6f, "FLAC file" },
        { "FLAC in capitals", "e.FLAC", 16, 1.0f / 16384.0f, "FLAC file" },
        { "other extension is WAV", "f.aiff", 24, 1.0e-6f, "WAV file" },
    };
    const auto audio = qv_test::audio::noise (44100.0, 0.5, 0.5f, 2, 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder().getChildFile (c.fileName);
        ASSERT_TRUE (qv_dsp::saveAudioFile (file, audio, 44100.0, {}, c.bits));

        // The data, not the name, tells the format.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        for (auto* format : formats)
        {
            // Each format gets a stream of its own. The flag makes createReaderFor delete the
            // stream when the format can't read it; otherwise the reader owns it.
            std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (new juce::FileInputStream (file), true));
            if (reader != nullptr)
            {
                EXPECT_EQ (reader->getFormatName(), juce::String (c.expectedFormat));
                break;
            }
        }

        juce::AudioBuffer<float> loaded;
        double rate = 0.0;
        if (juce::String (c.fileName).endsWith (".aiff"))
            continue; // the loader goes by extension, and this is WAV data under an AIFF name
        ASSERT_TRUE (qv_dsp::loadAudioFile (file, loaded, rate, true));
        EXPECT_EQ (rate, 44100.0);
        // The shape is asserted before the sample loop, which would otherwise index outside a
        // smaller buffer.
        ASSERT_EQ (loaded.getNumChannels(), 2);
        ASSERT_EQ (loaded.getNumSamples(), audio.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR (loaded.getSample (ch, i), audio.getSample (ch, i), c.tolerance) << ch << " " << i;
    }
}

TEST_F (AudioFiles, loadingReusesTheBufferAndFollowsTheFileShape)
{
    const auto file = folder().getChildFile ("mono.wav");
    ASSERT_TRUE (qv_dsp::saveAudioFile (file, qv_test::audio::sine (48000.0, 0.25, 440.0), 48000.0, {}, 24));

    // 0.25 s at 48 kHz is 12000 samples, so this buffer already has the file's shape and has to
    // keep its memory: the same address before and after.
    juce::AudioBuffer<float> sameShape (1, 12000);
    const auto* memory = sameShape.getReadPointer (0);
    double rate = 0.0;
    ASSERT_TRUE (qv_dsp::loadAudioFile (file, sameShape, rate, true));
    EXPECT_EQ (sameShape.getReadPointer (0), memory);

    // Too many channels and too few samples: the buffer takes the file's shape, not the other way
    // round.
    juce::AudioBuffer<float> stereo (2, 100);
    ASSERT_TRUE (qv_dsp::loadAudioFile (file, stereo, rate, true));
    EXPECT_EQ (stereo.getNumChannels(), 1);
    EXPECT_EQ (stereo.getNumSamples(), 12000);

    // The odd shape serves as a marker. A load that fails must not have resized the buffer on its
    // way.
    juce::AudioBuffer<float> untouched (2, 7);
    EXPECT_FALSE (qv_dsp::loadAudioFile (folder().getChildFile ("missing.wav"), untouched, rate, false));
    EXPECT_EQ (untouched.getNumSamples(), 7);

    // The extension promises a WAV but the content has no header, so the failure has to come from
    // the data.
    const auto text = folder().getChildFile ("text.wav");
    text.replaceWithText ("hello");
    EXPECT_FALSE (qv_dsp::loadAudioFile (text, untouched, rate, false));
}

TEST_F (AudioFiles, theFirstChannelsAloneAreReadAsAWholeReadHasThem)
{
    struct Case
    {
        int fileChannels, maxChannels, expected;
    };
    // Cases below, at and above the channel count. A limit of 8 on a stereo file adds no channels,
    // and a limit of 0 on a mono file still gives its one channel.
    const Case cases[] = { { 2, 1, 1 }, { 3, 2, 2 }, { 4, 3, 3 }, { 2, 8, 2 }, { 1, 0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileChannels) + " channels, at most " + juce::String (c.maxChannels));
        const auto file = folder().getChildFile ("channels" + juce::String (c.fileChannels) + ".wav");
        ASSERT_TRUE (qv_dsp::saveAudioFile (file, qv_test::audio::noise (44100.0, 0.2, 0.5f, c.fileChannels, 7), 44100.0, {}, 24));

        // whole is the reference; first and block take the same leading channels by the two ways
        // of reading, a whole load and a block read through an open reader.
        juce::AudioBuffer<float> whole, first, block;
        double rate = 0.0;
        ASSERT_TRUE (qv_dsp::loadAudioFile (file, whole, rate, true));
        ASSERT_TRUE (qv_dsp::loadAudioFile (file, first, rate, true, c.maxChannels));
        const auto reader = qv_dsp::openAudioFile (file, true);
        ASSERT_NE (reader, nullptr);
        ASSERT_TRUE (qv_dsp::readAudioBlock (*reader, block, 0, whole.getNumSamples(), c.maxChannels));

        for (const auto* read : { &first, &block })
        {
            ASSERT_EQ (read->getNumChannels(), c.expected);
            ASSERT_EQ (read->getNumSamples(), whole.getNumSamples());
            for (int ch = 0; ch < c.expected; ++ch)
                EXPECT_TRUE (std::equal (read->getReadPointer (ch), read->getReadPointer (ch) + read->getNumSamples(), whole.getReadPointer (ch)))
                    << "channel " << ch;
        }
    }
}

// Headers are outside input: what they claim is held against the bytes really there before a
// buffer is sized by it (an 89-byte WAV once claimed 4 GB of data and got 8.5 GB allocated).
TEST_F (AudioFiles, headersClaimingMoreThanTheFileHoldsAreRefusedBeforeAllocating)
{
    folder().createDirectory();
    const auto wavFile = folder().getChildFile ("short.wav");
    const auto flacFile = folder().getChildFile ("short.flac");
    const auto aiffFile = folder().getChildFile ("short.aiff");
    // 400 samples in one channel, 800 bytes at 16 bits, which is tiny next to the sizes patched in
    // below.
    const auto audio = qv_test::audio::sine (8000.0, 0.05, 440.0);
    for (const auto& f : { wavFile, flacFile })
        ASSERT_TRUE (qv_dsp::saveAudioFile (f, audio, 8000.0, {}, 16));
    {
        // Written with the JUCE format directly, because saveAudioFile puts WAV data under an
        // .aiff name. The block ends the writer's life, which completes the header before it is
        // patched.
        juce::AiffAudioFormat aiff;
        // The stream is released to the writer, which deletes it together with itself.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            aiff.createWriterFor (aiffFile.createOutputStream().release(), 8000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    // Overwrites bytes in place and keeps the file's length, so only the claim in the header
    // changes. The offset counts from the first letter of the first match of the chunk's name; the
    // name takes 4 bytes and a chunk's size field the next 4.
    const auto patch = [] (const juce::File& file, const char* chunk, int offset, std::initializer_list<juce::uint8> bytes)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        auto* begin = static_cast<char*> (data.getData());
        auto* at = std::search (begin, begin + data.getSize(), chunk, chunk + std::strlen (chunk));
        ASSERT_NE (at, begin + data.getSize());
        auto* p = reinterpret_cast<juce::uint8*> (at + offset);
        for (auto b : bytes)
            *p++ = b;
        file.replaceWithData (data.getData(), data.getSize());
    };
    // The data chunks claim about 4 GB and 2 GB, the FLAC's stream 2^36 - 1 samples.
    patch (wavFile, "data", 4, { 0xf0, 0xff, 0xff, 0xff });
    // AIFF numbers are big-endian. Offset 10 skips the name, the size and the two-byte channel
    // count and lands on the frame count, here 2147483647.
    patch (aiffFile, "COMM", 10, { 0x7f, 0xff, 0xff, 0xff });
    // The size field of the sound chunk, set to 2147483632 bytes.
    patch (aiffFile, "SSND", 4, { 0x7f, 0xff, 0xff, 0xf0 });
    // The 8 skips the four-byte marker and the four-byte block header, so that 13 counts within
    // the stream information.
    patch (flacFile, "fLaC", 8 + 13, { 0x0f, 0xff, 0xff, 0xff, 0xff });

    // Sizes of 2 GB and more that the file does not reach are what a writer to a pipe leaves:
    // the WAV and the AIFF are read as far as their samples go.
    for (const auto& [f, frames] : { std::pair { wavFile, audio.getNumSamples() }, std::pair { flacFile, 0 },
                                     std::pair { aiffFile, audio.getNumSamples() } })
    {
        SCOPED_TRACE (f.getFileName());
        // The 7 samples are a marker again: the refused FLAC has to leave them, while the WAV and
        // the AIFF replace them with their real 400 frames.
        juce::AudioBuffer<float> loaded (1, 7);
        double rate = 0.0;
        EXPECT_EQ (qv_dsp::loadAudioFile (f, loaded, rate, false), frames > 0);
        EXPECT_EQ (loaded.getNumSamples(), frames > 0 ? frames : 7);
    }
}

TEST_F (AudioFiles, failedSavesKeepTheOldFile)
{
    const auto file = folder().getChildFile ("keep.wav");
    const auto original = qv_test::audio::noise (48000.0, 0.5, 0.5f, 2);
    ASSERT_TRUE (qv_dsp::saveAudioFile (file, original, 48000.0, {}, 24));
    const auto sizeBefore = file.getSize();

    struct Case
    {
        const char* name;
        // Each case carries its own buffer, so that the shape can be the fault while depth and
        // rate are valid.
        juce::AudioBuffer<float> buffer;
        int bits;
        // Only the last case overrides this, with a rate of zero.
        double rate = 48000.0;
    };
    const Case cases[] = {
        { "empty buffer", juce::AudioBuffer<float> (2, 0), 24 },
        { "no channels", juce::AudioBuffer<float> (0, 100), 24 },
        { "bad depth", original, 0 },
        { "depth the format cannot write", original, 12 },
        { "no sample rate", original, 24, 0.0 },
    };
    // All cases aim at the same existing file, so one that opened or truncated it before checking
    // its arguments would show in the size.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (qv_dsp::saveAudioFile (file, c.buffer, c.rate, {}, c.bits));
        EXPECT_EQ (file.getSize(), sizeBefore);
    }
    // A default File has no path, so there is nowhere to write.
    EXPECT_FALSE (qv_dsp::saveAudioFile (juce::File(), original, 48000.0, {}, 24));

    // No temporary files are left beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    // Unlike the count before, this one includes hidden files, so a hidden temporary file would
    // show here. The 1 is keep.wav itself.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // A shorter buffer replaces the file completely.
    ASSERT_TRUE (qv_dsp::saveAudioFile (file, qv_test::audio::noise (48000.0, 0.1, 0.5f, 2), 48000.0, {}, 24));
    EXPECT_LT (file.getSize(), sizeBefore);
    // 0.1 s at 48 kHz is 4800 samples, with no remainder of the longer file behind them.
    EXPECT_EQ (qv_test::audio::readFile (file).getNumSamples(), 4800);
}

TEST_F (AudioFiles, savingInBlocksWritesTheBytesOfOneWholeSave)
{
    struct Case
    {
        const char* name;
        const char* fileName;
        int bits;
    };
    const Case cases[] = { { "wav 16", "a.wav", 16 }, { "wav 24", "b.wav", 24 }, { "wav 32", "c.wav", 32 }, { "flac 24", "d.flac", 24 } };

    // 22050 samples in blocks of 1000: the last block is a short one.
    const auto audio = qv_test::audio::noise (44100.0, 0.5, 0.5f, 2, 5);
    // Both saves get the same metadata, so the comparison of the files covers the metadata too.
    juce::StringPairArray metadata;
    metadata.set ("acid tempo", "120");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = folder().getChildFile (juce::String ("whole ") + c.fileName);
        const auto blocks = folder().getChildFile (juce::String ("blocks ") + c.fileName);
        ASSERT_TRUE (qv_dsp::saveAudioFile (whole, audio, 44100.0, metadata, c.bits));

        std::vector<juce::int64> starts;
        ASSERT_TRUE (qv_dsp::saveAudioFileInBlocks (blocks, 2, audio.getNumSamples(), 44100.0, metadata, c.bits, 1000,
                                                    [&] (juce::AudioBuffer<float>& block, juce::int64 start)
                                                    {
                                                        starts.push_back (start);
                                                        // The block has to arrive silent each time, also
                                                        // after an earlier call filled it, so a renderer may
                                                        // add into it or skip parts.
                                                        EXPECT_EQ (block.getMagnitude (0, block.getNumSamples()), 0.0f);
                                                        for (int ch = 0; ch < 2; ++ch)
                                                            block.copyFrom (ch, 0, audio, ch, (int) start, block.getNumSamples());
                                                        return true;
                                                    }));

        // 22 full blocks and one of 50 samples make 23; the last starts at 22000.
        ASSERT_EQ (starts.size(), 23u);
        EXPECT_EQ (starts.back(), 22000);
        juce::MemoryBlock a, b;
        ASSERT_TRUE (whole.loadFileAsData (a));
        ASSERT_TRUE (blocks.loadFileAsData (b));
        // Whole files are compared, headers included, so the way of saving must not show anywhere
        // in the result.
        EXPECT_TRUE (a == b) << a.getSize() << " against " << b.getSize() << " bytes";
    }

    // A renderer that gives up keeps the old file and leaves nothing beside it.
    const auto kept = folder().getChildFile ("whole a.wav");
    const auto sizeBefore = kept.getSize();
    const auto filesBefore = folder().getNumberOfChildFiles (juce::File::findFiles, "*");
    // The blocks at 0, 1000 and 2000 succeed and the one at 3000 gives up, so the save fails after
    // it has already rendered data.
    EXPECT_FALSE (qv_dsp::saveAudioFileInBlocks (kept, 2, 5000, 44100.0, {}, 16, 1000,
                                                 [] (juce::AudioBuffer<float>&, juce::int64 start) { return start < 3000; }));
    EXPECT_EQ (kept.getSize(), sizeBefore);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles, "*"), filesBefore);
}

TEST_F (AudioFiles, savingCreatesTheFolderChainAndTheDiskCheckUsesTheNearestAncestor)
{
    const auto deep = folder().getChildFile ("a/b/c/out.wav");
    // None of the folders a, b and c exists yet, so the space can only be asked of a folder
    // further up.
    EXPECT_TRUE (qv_dsp::hasEnoughDiskSpace (deep, 48000, 2, 24, 0));
    EXPECT_FALSE (qv_dsp::hasEnoughDiskSpace (deep, 48000, 2, 24, 1 << 30)); // a petabyte of reserve
    ASSERT_TRUE (qv_dsp::saveAudioFile (deep, qv_test::audio::sine (48000.0, 0.1, 440.0), 48000.0, {}, 16));
    EXPECT_TRUE (deep.existsAsFile());
}
TEST_F (AudioFiles, floatWavFilesHaveTheFormatSizeAndFrameCountReadersExpect)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const auto file = folder().getChildFile ("float" + juce::String (channels) + ".wav");
        const auto audio = qv_test::audio::noise (44100.0, 0.25, 0.5f, channels, 9);
        ASSERT_TRUE (qv_dsp::saveAudioFile (file, audio, 44100.0, {}, 32));

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        // The checks below read up to byte 100, the end of the name at offset 96.
        ASSERT_GT (bytes.getSize(), 100u);

        // fmt of 18 bytes with an empty extension, then "fact" with the frame count, then data.
        ASSERT_EQ (std::memcmp (b + 58, "fmt ", 4), 0);
        // The offsets follow from the chunk sizes: the format body starts at 66, its extension
        // length is at 66 + 16 = 82, and the next chunk at 66 + 18 = 84. Format tag 3 is IEEE
        // float.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 62), 18u);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 66), 3);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 82), 0);
        ASSERT_EQ (std::memcmp (b + 84, "fact", 4), 0);
        EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (b + 92), audio.getNumSamples());
        ASSERT_EQ (std::memcmp (b + 96, "data", 4), 0);
        // The RIFF size leaves out its own field and the name before it, 8 bytes together. A
        // header that grew without a new size here would fail.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 4) + 8, (juce::uint32) bytes.getSize()) << "the RIFF size still fits";

        juce::AudioBuffer<float> loaded;
        double rate = 0.0;
        ASSERT_TRUE (qv_dsp::loadAudioFile (file, loaded, rate, true));
        ASSERT_EQ (loaded.getNumSamples(), audio.getNumSamples());
        // The samples have to agree bit for bit, as nothing is converted between float buffers and
        // a float file.
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (std::memcmp (loaded.getReadPointer (ch), audio.getReadPointer (ch), sizeof (float) * (size_t) audio.getNumSamples()), 0);

        // A reader that is no part of this code base reads it without a complaint.
        juce::ChildProcess sox;
        // -V2 lets sox print warnings and -n discards the audio, so only the report is left. Both
        // output streams are collected, since stat reports on the error stream.
        ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-V2", file.getFullPathName(), "-n", "stat" },
                                juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut));
        const auto said = sox.readAllProcessOutput();
        EXPECT_FALSE (said.containsIgnoreCase ("warn")) << said;
        EXPECT_TRUE (said.contains ("Samples read")) << said;

        EXPECT_FALSE (qv_dsp::completeFloatWavHeader (file)) << "a completed header is left alone";
    }
}

// ---- WAV writer for existing files --------------------------------------------------------

struct WavLayout
{
    // The tests fill these members by position: { 1, 1, 32, 48000, 100 } is 100 frames of one
    // 32-bit integer channel at 48 kHz. Changing the order would silently change what those lists
    // mean.
    int formatTag = 1, channels = 2, bits = 24, rate = 48000, frames = 96000;
    int subFormat = 0;           // for the extensible header
    bool junkBeforeFmt = false;  // an odd-sized chunk before "fmt "
    bool dataBeforeFmt = false;
    int declaredFrames = -1;     // data chunk size in frames; -1 = frames
};

// Hand-made files, byte by byte, so that each header feature is exactly what the case says.
juce::MemoryBlock makeWav (const WavLayout& l)
{
    juce::MemoryOutputStream out;
    // One frame over all channels: 24-bit stereo takes 6 bytes, so the default 96000 frames make
    // 576000 bytes.
    const auto blockAlign = l.bits / 8 * l.channels;
    const auto dataBytes = l.frames * blockAlign;

    juce::MemoryOutputStream fmt;
    fmt.writeShort ((short) l.formatTag);
    fmt.writeShort ((short) l.channels);
    fmt.writeInt (l.rate);
    fmt.writeInt (l.rate * blockAlign);
    fmt.writeShort ((short) blockAlign);
    fmt.writeShort ((short) l.bits);
    // 65534 marks the extensible header. Its extension counts 22 bytes: 2 for the valid bits, 4
    // for the channel mask, 2 for the sub-format and 14 for the rest of the identifier.
    if (l.formatTag == 65534)
    {
        fmt.writeShort (22);
        fmt.writeShort ((short) l.bits);
        fmt.writeInt (3);
        fmt.writeShort ((short) l.subFormat);
        const uint8_t guidRest[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        fmt.write (guidRest, 14);
    }

    juce::MemoryOutputStream body;
    // size is what is written and declared is what the header claims, so a case can let the two
    // differ. Chunks start at even offsets, hence the padding byte after an odd size; it isn't
    // part of the declared size.
    auto writeChunk = [&] (const char* id, const void* data, size_t size, size_t declared) {
        body.write (id, 4);
        body.writeInt ((int) declared);
        body.write (data, size);
        if (size % 2 == 1)
            body.writeByte (0);
    };
    juce::MemoryBlock frames ((size_t) dataBytes);
    auto* bytes = static_cast<uint8_t*> (frames.getData());
    // A pattern in which neighbouring bytes differ and which repeats only after 256 bytes, so
    // stray or shifted writes stand out.
    for (int i = 0; i < dataBytes; ++i)
        bytes[i] = (uint8_t) (i * 7 + 3);

    // declaredFrames = 100 in 24-bit stereo claims 600 bytes although all frames still follow.
    const auto declaredBytes = (size_t) ((l.declaredFrames < 0 ? l.frames : l.declaredFrames) * blockAlign);
    if (l.junkBeforeFmt)
        writeChunk ("JUNK", "abc", 3, 3);
    if (l.dataBeforeFmt)
        writeChunk ("data", frames.getData(), frames.getSize(), declaredBytes);
    writeChunk ("fmt ", fmt.getData(), fmt.getDataSize(), fmt.getDataSize());
    // A chunk between format and data, so a writer that expects the samples right after "fmt "
    // would miss them.
    writeChunk ("LIST", "info", 4, 4);
    if (! l.dataBeforeFmt)
        writeChunk ("data", frames.getData(), frames.getSize(), declaredBytes);

    // The size written here is that of the real content, plus 4 for "WAVE", even when the data
    // chunk claims another.
    out.write ("RIFF", 4);
    out.writeInt ((int) body.getDataSize() + 4);
    out.write ("WAVE", 4);
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

class WavWriter : public AudioFiles
{
protected:
    // Replaces any earlier content, so that the cases of a loop can share one name and still each
    // start from their own bytes.
    juce::File write (const juce::MemoryBlock& data, const char* name = "target.wav")
    {
        folder().createDirectory();
        const auto file = folder().getChildFile (name);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    // Returns the position of the first sample byte, 8 past the start of the chunk's name, or -1
    // without such a chunk. In the default layout the format chunk takes bytes 12 to 35 and the
    // list 36 to 47, so the name is at 48 and the samples start at 56.
    static juce::int64 dataOffsetOf (const juce::MemoryBlock& data)
    {
        const auto* bytes = static_cast<const char*> (data.getData());
        for (size_t i = 12; i + 8 <= data.getSize(); ++i)
            if (std::memcmp (bytes + i, "data", 4) == 0)
                return (juce::int64) i + 8;
        return -1;
    }
};

TEST_F (WavWriter, overwritesExactlyTheRangeInTheFilesOwnFormat)
{
    struct Case
    {
        const char* name;
        WavLayout layout;
        std::function<void (const uint8_t* frame, float value)> check; // first channel of a frame
    };
    // The low bits are cut, not rounded: negative values land up to one step lower.
    auto int16At = [] (const uint8_t* p) { return (int16_t) (p[0] | (p[1] << 8)); };
    // The three bytes go into the upper part of the word, and the shift back down by 8 then
    // extends the sign: ff ff ff becomes -1 and not 16777215.
    auto int24At = [] (const uint8_t* p) { return (int32_t) ((p[0] << 8) | (p[1] << 16) | (p[2] << 24)) >> 8; };
    auto floatAt = [] (const uint8_t* p) { float f; std::memcpy (&f, p, 4); return f; };
    auto int32At = [] (const uint8_t* p) { int32_t v; std::memcpy (&v, p, 4); return v; };

    // Integer formats are compared in steps of their own depth. The 32-bit case allows 256 steps,
    // because a float has only 24 significant bits. Float files have to hold the exact value.
    const Case cases[] = {
        { "16-bit", { 1, 2, 16 }, [&] (const uint8_t* p, float v) { EXPECT_NEAR (int16At (p), v * 32767.0f, 2.0f); } },
        { "24-bit", { 1, 2, 24 }, [&] (const uint8_t* p, float v) { EXPECT_NEAR (int24At (p), v * 8388607.0f, 2.0f); } },
        { "32-bit integer", { 1, 2, 32 }, [&] (const uint8_t* p, float v) { EXPECT_NEAR ((double) int32At (p), v * 2147483647.0, 256.0); } },
        { "32-bit float", { 3, 2, 32 }, [&] (const uint8_t* p, float v) { EXPECT_EQ (floatAt (p), v); } },
        { "extensible float", { 65534, 2, 32, 48000, 96000, 3 }, [&] (const uint8_t* p, float v) { EXPECT_EQ (floatAt (p), v); } },
        { "extensible 24-bit", { 65534, 2, 24, 48000, 96000, 1 }, [&] (const uint8_t* p, float v) { EXPECT_NEAR (int24At (p), v * 8388607.0f, 2.0f); } },
        { "chunk of odd size before fmt", [] { WavLayout l; l.junkBeforeFmt = true; return l; }(),
          [&] (const uint8_t* p, float v) { EXPECT_NEAR (int24At (p), v * 8388607.0f, 2.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto original = makeWav (c.layout);
        const auto file = write (original);
        // Opens the range from frame 48000 for 1000 frames, in the middle of the file, so that
        // damage on either side can be seen.
        auto writer = qv_dsp::WavAudioFormatWriter::openExisting (file, 48000, 1000);
        ASSERT_NE (writer, nullptr);

        juce::AudioBuffer<float> chunk (2, 1000);
        for (int i = 0; i < 1000; ++i)
        {
            chunk.setSample (0, i, 0.5f * std::sin ((float) i * 0.01f));
            // The file has two channels and so needs both; the checks look at the first one only.
            chunk.setSample (1, i, -0.25f);
        }
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (chunk, 0, 1000));
        // Closes the file, so that all bytes are there when it is read back.
        writer.reset();

        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        ASSERT_EQ (after.getSize(), original.getSize());
        const auto offset = dataOffsetOf (original);
        const auto blockAlign = c.layout.bits / 8 * c.layout.channels;
        // Frames turned into byte positions: for 16-bit stereo the range runs from 56 + 48000 * 4
        // = 192056 up to, but not including, 196056.
        const auto first = offset + 48000 * blockAlign, last = first + 1000 * blockAlign;
        const auto* a = static_cast<const uint8_t*> (original.getData());
        const auto* b = static_cast<const uint8_t*> (after.getData());
        // Covers the header too, which has to stay as it is, since neither length nor format
        // changes.
        for (juce::int64 i = 0; i < (juce::int64) after.getSize(); ++i)
            if (i < first || i >= last)
                ASSERT_EQ (a[i], b[i]) << "byte " << i << " outside the range changed";
        // Eleven frames from 0 to 970 are enough of a sample, spread over the sine.
        for (int i = 0; i < 1000; i += 97)
            c.check (b + first + i * blockAlign, chunk.getSample (0, i));
    }
}

// Each case has to be refused on opening, before any write, and to keep its bytes. Each range is
// small enough that only the property named in the case stands in its way.
TEST_F (WavWriter, refusesFilesItCannotWriteSafely)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        juce::int64 start, length;
    };
    auto bytes = [] (const char* text) { return juce::MemoryBlock (text, strlen (text)); };
    // Only the first four bytes differ from a valid file, so the refusal can come from nothing but
    // the identifier.
    auto withId = [] (WavLayout l, const char* id) {
        auto block = makeWav (l);
        std::memcpy (block.getData(), id, 4);
        return block;
    };
    // In the range cases the end decides: 500 + 600 = 1100 frames exceed the 1000 present, and 200
    // exceed the 100 declared although the file holds more.
    const Case cases[] = {
        { "not RIFF", bytes ("RIFX....WAVEfmt "), 0, 10 },
        { "64-bit RIFF variant", withId ({}, "RF64"), 0, 10 },
        { "not WAVE", bytes ("RIFF....AVI LIST"), 0, 10 },
        { "no data chunk", bytes ("RIFF\x04\0\0\0WAVE"), 0, 10 },
        { "data before fmt", [] { WavLayout l; l.dataBeforeFmt = true; return makeWav (l); }(), 0, 10 },
        { "data shorter than the range", [] { WavLayout l; l.frames = 1000; return makeWav (l); }(), 500, 600 },
        { "declared size shorter than the range", [] { WavLayout l; l.declaredFrames = 100; return makeWav (l); }(), 0, 200 },
        { "compressed samples", [] { WavLayout l; l.formatTag = 2; return makeWav (l); }(), 0, 10 },
        { "extensible with an unknown sub-format", [] { WavLayout l; l.formatTag = 65534; l.subFormat = 2; return makeWav (l); }(), 0, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.data);
        EXPECT_EQ (qv_dsp::WavAudioFormatWriter::openExisting (file, c.start, c.length), nullptr);
        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_TRUE (after == c.data);
    }
    // A missing file is reported in the same way, by a null writer.
    EXPECT_EQ (qv_dsp::WavAudioFormatWriter::openExisting (folder().getChildFile ("nothing.wav"), 0, 10), nullptr);
}

TEST_F (WavWriter, writesAreCutAtTheLimitAndMissingChannelsAreRefused)
{
    const auto file = write (makeWav ({}));
    auto writer = qv_dsp::WavAudioFormatWriter::openExisting (file, 0, 100);
    ASSERT_NE (writer, nullptr);
    juce::AudioBuffer<float> block (2, 150);
    block.clear();
    // The range holds 100 frames. A write across its end succeeds with the part that fits, and the
    // next one, starting at the limit, fails.
    EXPECT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, 150));
    EXPECT_FALSE (writer->writeFromAudioSampleBuffer (block, 0, 1));
    EXPECT_TRUE (writer->setWritePosition (10));
    // Positions count within the opened range, so one past its length is refused, as is a negative
    // one.
    EXPECT_FALSE (writer->setWritePosition (101));
    EXPECT_FALSE (writer->setWritePosition (-1));
    // Frame 2 of 24-bit stereo lies 2 * 6 = 12 bytes after the first sample byte. The write
    // position, 10 at this point, has no influence.
    EXPECT_EQ (writer->getByteOffset (2), dataOffsetOf (makeWav ({})) + 2 * 6);

    // One array for a two-channel file: refused, nothing written.
    const float mono[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    // The null entry stands where the second channel should be. At position 10 there is room for 4
    // frames, so the missing channel is the only reason to refuse.
    const float* arrays[] = { mono, nullptr };
    EXPECT_FALSE (writer->writeFloats (arrays, 4));

    // An 8-bit file opens, but nothing can be written into it.
    const auto eight = write ([] { WavLayout l; l.bits = 8; return makeWav (l); }(), "eight.wav");
    auto eightWriter = qv_dsp::WavAudioFormatWriter::openExisting (eight, 0, 10);
    ASSERT_NE (eightWriter, nullptr);
    // Ten frames fit the range exactly, which leaves the sample depth as the cause of the refusal.
    EXPECT_FALSE (eightWriter->writeFromAudioSampleBuffer (block, 0, 10));
}

TEST_F (WavWriter, floatsIntoAnIntegerFileAreConverted)
{
    // One channel, so the null after the first array only ends the list here.
    const auto file = write (makeWav ({ 1, 1, 32, 48000, 100 }));
    auto writer = qv_dsp::WavAudioFormatWriter::openExisting (file, 0, 3);
    ASSERT_NE (writer, nullptr);
    const float values[3] = { 1.0f, -1.0f, 0.5f };
    const float* arrays[] = { values, nullptr };
    ASSERT_TRUE (writer->writeFloats (arrays, 3));
    writer.reset();

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    int32_t stored[3];
    std::memcpy (stored, static_cast<const char*> (after.getData()) + dataOffsetOf (after), sizeof (stored));
    // Full scale, 2^31, is one more than an int32 can hold, so 1.0 has to stop at the largest
    // value instead of wrapping to the smallest.
    EXPECT_EQ (stored[0], 2147483647);
    // Written as a difference, because 2147483648 doesn't fit an int. 0.5 in the next line is
    // 2^30.
    EXPECT_EQ (stored[1], -2147483647 - 1);
    EXPECT_EQ (stored[2], 1073741824);
}

TEST_F (WavWriter, newFileIsSilenceWithTheCanonicalHeader)
{
    folder().createDirectory();
    const auto file = folder().getChildFile ("new.wav");
    {
        // The range covers 1000 frames but only 10 are written, so the rest shows what a new file
        // holds by itself.
        qv_dsp::WavAudioFormatWriter writer (file, 44100.0, 2, 16, 0, 1000);
        ASSERT_TRUE (writer.isOpen());
        juce::AudioBuffer<float> block (2, 10);
        block.clear();
        block.setSample (0, 5, 0.5f);
        ASSERT_TRUE (writer.writeFromAudioSampleBuffer (block, 0, 10));
    }
    // 44 bytes of header plus 1000 frames of 4 bytes: the file has its full length however little
    // was written.
    EXPECT_EQ (file.getSize(), 44 + 4000);
    double rate = 0.0;
    const auto loaded = qv_test::audio::readFile (file, &rate);
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (loaded.getNumSamples(), 1000);
    EXPECT_NEAR (loaded.getSample (0, 5), 0.5f, 1.0e-4f);
    // The 990 frames after the written block read as exact zeros.
    EXPECT_EQ (loaded.getMagnitude (0, 10, 990), 0.0f);
}
} // namespace
