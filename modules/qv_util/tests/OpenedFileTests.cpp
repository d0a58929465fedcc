// The one way a user's file is opened: once, without waiting, checked on its descriptor and
// read through it; and its audio reader, which never makes up what a cut-off FLAC lacks.
#include "OutsideFileTest.h"

#include <qv_util/audio/AudioFileOpening.h>
#include <qv_util/audio/AudioFileReport.h>
#include <qv_util/audio/DamagedSpans.h>
#include <qv_util/audio/FlacLength.h>
#include <qv_util/audio/FlacLengthMemo.h>
#include <qv_util/files/OpenedFile.h>
#include <support/CountingInputStream.h>
#include <support/TestAudio.h>
#include <support/TestFiles.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class OpenedFileTest : public OutsideFileTest
{
protected:
    /** Opens on a thread of its own; nothing when the open waited. */
    static std::optional<qv_util::OpenedFile> openSoon (const juce::File& file)
    {
        std::optional<qv_util::OpenedFile> opened;
        if (! endsSoon ([&opened, file] { opened = qv_util::OpenedFile::open (file); }))
            return std::nullopt;
        return opened;
    }

    static juce::String readAll (juce::InputStream& stream) { return stream.readEntireStreamAsString(); }

    /** The bytes of `audio` at 8 kHz as the `flac` tool encodes it with the options. */
    juce::MemoryBlock encodedByFlac (const juce::String& name, const juce::AudioBuffer<float>& audio, int bits,
                                     const juce::StringArray& options) const
    {
        const auto wav = home().getChildFile (name + ".wav"), flac = home().getChildFile (name + ".flac");
        EXPECT_TRUE (qv_test::audio::writeWav (wav, audio, 8000.0, bits));
        juce::StringArray command { "flac", "--silent", "--force" };
        command.addArray (options);
        command.addArray ({ "-o", flac.getFullPathName(), wav.getFullPathName() });
        juce::ChildProcess tool;
        EXPECT_TRUE (tool.start (command) && tool.waitForProcessToFinish (120000) && tool.getExitCode() == 0)
            << command.joinIntoString (" ");
        return qv_test::bytesOf (flac);
    }

    /** The whole file through the product's reader; empty when it has none. */
    static juce::AudioBuffer<float> readThroughProductReader (const juce::File& file)
    {
        const auto reader = qv_util::createAudioFileReader (file);
        juce::AudioBuffer<float> audio;
        if (reader == nullptr)
            return audio;
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        EXPECT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
        return audio;
    }

    juce::File flacOf (const juce::String& name, double seconds) const
    {
        const auto file = home().getChildFile (name);
        EXPECT_TRUE (qv_test::audio::writeFlac (file, qv_test::audio::noise (48000.0, seconds, 0.3f, 2), 48000.0));
        return file;
    }
};
} // namespace

TEST_F (OpenedFileTest, onlyARegularFileIsOpenedAndWhatElseThePathNamesIsSaidInWords)
{
    const auto regular = home().getChildFile ("take.wav");
    ASSERT_TRUE (regular.replaceWithText ("RIFF"));
    const auto link = home().getChildFile ("link.wav");
    ASSERT_TRUE (regular.createSymbolicLink (link, true));
    const auto pipe = fifo ("pipe.wav");
    const auto linkToPipe = home().getChildFile ("link to pipe.wav");
    ASSERT_TRUE (pipe.createSymbolicLink (linkToPipe, true));
    const auto linkToZero = home().getChildFile ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (linkToZero, true));
    const auto socketFile = home().getChildFile ("socket.wav");
    const int socketFd = bindSocket (socketFile);

    using K = qv_util::OpenedFile::Kind;
    struct Case
    {
        const char* name;
        juce::File file;
        K kind;
        const char* fault;
    };
    const Case cases[] = {
        { "regular file", regular, K::regular, "" },
        { "link to a regular file", link, K::regular, "" },
        { "missing", home().getChildFile ("missing.wav"), K::missing, "does not exist" },
        { "folder", home(), K::folder, "is a folder" },
        { "named pipe", pipe, K::namedPipe, "is a named pipe, not a regular file" },
        { "link to a named pipe", linkToPipe, K::namedPipe, "is a named pipe, not a regular file" },
        { "link to a device", linkToZero, K::device, "is a device, not a regular file" },
        { "socket", socketFile, K::socket, "is a socket, not a regular file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto opened = openSoon (c.file);
        ASSERT_TRUE (opened.has_value()) << "the open waited";
        EXPECT_EQ (opened->getKind(), c.kind);
        EXPECT_EQ (opened->getFault(), juce::String (c.fault));
        EXPECT_EQ (opened->isOpen(), c.kind == K::regular);
        EXPECT_EQ (opened->createInputStream() != nullptr, c.kind == K::regular);
        EXPECT_EQ (opened->getDescriptor() >= 0, c.kind == K::regular);
    }
    ::close (socketFd);
}

// A pipe swapped in for the file after its open (renameat2's exchange, as a hostile loop
// does) is never read: every stream reads the file that was checked, each from its own
// position, for as long as one of them is held.
TEST_F (OpenedFileTest, whatIsSwappedInAfterTheOpenIsNeverReadAndStreamsKeepTheirOwnPositions)
{
    const auto file = home().getChildFile ("take.wav");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    const auto pipe = fifo ("pipe");

    auto first = qv_util::OpenedFile::open (file).createInputStream();
    ASSERT_NE (first, nullptr);
    ASSERT_EQ (::renameat2 (AT_FDCWD, pipe.getFullPathName().toRawUTF8(), AT_FDCWD, file.getFullPathName().toRawUTF8(),
                            RENAME_EXCHANGE),
               0);

    const auto reopened = openSoon (file);
    ASSERT_TRUE (reopened.has_value());
    EXPECT_EQ (reopened->getFault(), "is a named pipe, not a regular file") << "a new open sees what the path names now";

    char head[4] = {};
    ASSERT_EQ (first->read (head, 4), 4);
    auto second = qv_util::OpenedFile::open (pipe).createInputStream(); // the file, under its new name
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (juce::String (head, 4), "0123");
    EXPECT_EQ (readAll (*second), "0123456789");
    EXPECT_EQ (readAll (*first), "456789");
    EXPECT_EQ (first->getTotalLength(), 10);
}

// JUCE's FLAC reader fills whatever a cut-off file lacks with silence and calls the read a
// success; the header's length is believed only when the frames that hold it decode.
TEST_F (OpenedFileTest, aFlacFileThatEndsBeforeItsHeaderSaysHasNoReaderAndSaysWhereItEnds)
{
    const auto bytes = qv_test::bytesOf (flacOf ("take.flac", 3.0));

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        size_t count;
        const char* fault; // a wildcard; empty: read as a whole file
    };
    const auto all = bytes.getSize();
    const Case cases[] = {
        { "whole", bytes, all, "" },
        { "cut to 64 bytes", bytes, 64, "ends after 0.0 s of its declared 3.0 s" },
        { "cut in half", bytes, all / 2, "ends after 1.? s of its declared 3.0 s" },
        { "its last byte missing", bytes, all - 1, "ends after 2.9?? s of its declared 3.000 s" },
        { "a header that claims two hours", qv_test::audio::withFlacLength (bytes, 48000 * 7200), all,
          "ends after 3.0 s of its declared 7200.0 s" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = qv_test::writeBytes (home().getChildFile ("case.flac"), c.bytes, c.count);
        juce::String fault = "stale";
        const auto reader = qv_util::createAudioFileReader (file, fault);
        EXPECT_TRUE (fault.matchesWildcard (c.fault, false)) << fault;
        EXPECT_EQ (reader != nullptr, juce::String (c.fault).isEmpty());
        if (reader != nullptr)
            EXPECT_EQ (reader->lengthInSamples, 3 * 48000);
    }
}

// The check reads the file's tail, whatever else the file holds or lacks: libFLAC's seek to
// the last sample, without a seek table, crept through the last frames one read at a time
// (168,750 reads of a two-hour file). The frames of a tail that a tag follows, or whose last
// frame is damaged, are counted as far as they decode, or to the header's length where that
// frame was read whole and only failed its check sum (it is damaged, not cut off). The count is the file's length also
// where its header names none (written to a pipe) or half of it, and a copy of its start
// appended to it (whose frames are numbered from 0 again) is no end.
TEST_F (OpenedFileTest, aFlacFileIsCountedFromItsTailWithOrWithoutASeekTable)
{
    const auto encode = [this] (const juce::String& name, const juce::AudioBuffer<float>& audio, int bits, juce::StringArray options)
    { return encodedByFlac (name, audio, bits, options); };

    const auto speech = qv_test::audio::noise (8000.0, 600.0, 0.3f);
    const auto frames = (juce::int64) speech.getNumSamples();
    const auto seekable = encode ("seekable", speech, 16, {});
    auto tagged = seekable;
    tagged.append ("TAG", 3);
    tagged.append (juce::HeapBlock<char> (125, true), 125); // an ID3v1 tag, as some players append
    auto damaged = seekable, checkSumDamaged = seekable;
    static_cast<char*> (damaged.getData())[damaged.getSize() - 20] ^= 0x55;
    static_cast<char*> (checkSumDamaged.getData())[checkSumDamaged.getSize() - 1] ^= 0x55;
    auto copiedStart = seekable;
    copiedStart.append (seekable.getData(), 200 * 1024);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 declared, holdsAtLeast, holdsAtMost;
    };
    const Case cases[] = {
        { "with a seek table", seekable, frames, frames, frames },
        { "without one", encode ("plain", speech, 16, { "--no-seektable" }), frames, frames, frames },
        { "silence in the largest blocks", encode ("silence", qv_test::audio::silence (8000.0, 600.0), 8, { "--lax", "-b", "65535", "--no-seektable" }),
          frames, frames, frames },
        { "a tag after the frames", tagged, frames, frames, frames },
        { "its last frame damaged", damaged, frames, frames - 65535, frames },
        { "its last frame's check sum damaged", checkSumDamaged, frames, frames, frames },
        { "a header that claims an hour more", qv_test::audio::withFlacLength (seekable, frames + 8000 * 3600), frames + 8000 * 3600,
          frames, frames },
        { "a header that names no length", qv_test::audio::withFlacLength (seekable, 0), 0, frames, frames },
        { "a header that names half of it", qv_test::audio::withFlacLength (seekable, frames / 2), frames / 2, frames, frames },
        { "a copy of its first 200 kB after it", copiedStart, frames, frames, frames },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = qv_test::writeBytes (home().getChildFile ("case.flac"), c.bytes);
        const auto opened = qv_util::OpenedFile::open (file);
        qv_test::CountingInputStream stream (opened.createInputStream());
        const auto counted = qv_util::countDecodableFlacFrames (stream, c.declared);
        EXPECT_GE (counted, c.holdsAtLeast);
        EXPECT_LE (counted, c.holdsAtMost);
        // A count short of the header's length tries one wider tail, to its last one's start.
        EXPECT_LE (stream.bytesRead, 512 * 1024) << "of " << opened.getSize();
    }
}

// JUCE's reader placed each frame after the one before, so a frame libFLAC refuses moved all
// that followed it a frame early, and the end was made-up silence. Every frame keeps the place
// its number gives it, a lost span reads as silence in its place and is named for the file,
// and a read from anywhere (a seek, with or without a seek table or a length) gives the same.
TEST_F (OpenedFileTest, aDamagedFlacFileKeepsItsTimelineWithSilenceWhereFramesWereLost)
{
    const auto speech = qv_test::audio::noise (8000.0, 10.0, 0.3f);
    const auto whole = encodedByFlac ("whole", speech, 16, { "--no-seektable" });
    const auto original = readThroughProductReader (qv_test::writeBytes (home().getChildFile ("whole.flac"), whole));
    ASSERT_EQ (original.getNumSamples(), speech.getNumSamples());
    const auto size = whole.getSize();
    const auto* bytes = static_cast<const char*> (whole.getData());

    auto oneByte = whole;
    static_cast<char*> (oneByte.getData())[size / 2] ^= 0x10;
    juce::MemoryBlock middleMissing (bytes, size * 4 / 10);
    middleMissing.append (bytes + size / 2, size - size / 2);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int mostLostFrames;
    };
    const Case cases[] = {
        { "one byte changed in a middle frame", oneByte, 2 * 4096 },
        { "one byte changed, no length in its header", qv_test::audio::withFlacLength (oneByte, 0), 2 * 4096 },
        { "a tenth of its bytes missing in the middle", middleMissing, 5 * 4096 },
        { "a seek table, one byte changed", encodedByFlac ("seekable", speech, 16, {}), 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto damaged = c.bytes;
        if (c.mostLostFrames == 0) // the seekable encoding, damaged as the first case
            static_cast<char*> (damaged.getData())[damaged.getSize() / 2] ^= 0x10;
        const auto file = qv_test::writeBytes (home().getChildFile (juce::String (c.name).replaceCharacter (' ', '_') + ".flac"), damaged);
        const auto read = readThroughProductReader (file);
        ASSERT_EQ (read.getNumSamples(), original.getNumSamples());

        // Every sample is the original's, or silence in one span of lost frames.
        int firstLost = -1, lastLost = -1;
        for (int i = 0; i < read.getNumSamples(); ++i)
            if (read.getSample (0, i) != original.getSample (0, i))
            {
                ASSERT_EQ (read.getSample (0, i), 0.0f) << "at " << i;
                firstLost = firstLost < 0 ? i : firstLost;
                lastLost = i;
            }
        ASSERT_GE (firstLost, 0);
        EXPECT_LE (lastLost - firstLost, c.mostLostFrames > 0 ? c.mostLostFrames : 2 * 4096);
        EXPECT_TRUE (qv_util::describeDamage (file).matchesWildcard ("is damaged between *.?? s and *.?? s (read as silence)", false))
            << qv_util::describeDamage (file);

        // Reads from anywhere, before, across and after the lost span.
        const auto reader = qv_util::createAudioFileReader (file);
        ASSERT_NE (reader, nullptr);
        for (const int start : { 7 * 8000, 100, firstLost - 50, 3 * 8000 + 17, lastLost - 10, 9 * 8000 })
        {
            SCOPED_TRACE (start);
            juce::AudioBuffer<float> block (1, 1000);
            ASSERT_TRUE (reader->read (&block, 0, 1000, start, true, true));
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ (block.getSample (0, i), read.getSample (0, start + i)) << "at " << start + i;
        }
    }
}

// A file is counted once while it stays as it is; one that changed since is counted again.
TEST_F (OpenedFileTest, aFlacFileIsCountedOncePerFileAsItIsOnDisk)
{
    const auto file = flacOf ("take.flac", 3.0);
    const auto bytes = qv_test::bytesOf (file);
    for (int open = 0; open < 3; ++open)
        EXPECT_EQ (qv_util::countDecodableFlacFramesOnce (qv_util::OpenedFile::open (file), 3 * 48000), 3 * 48000);

    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) bytes.getSize() / 2), 0);
    EXPECT_LT (qv_util::countDecodableFlacFramesOnce (qv_util::OpenedFile::open (file), 3 * 48000), 2 * 48000);

    // Rewritten whole under the same name: a new file, a new count.
    qv_test::writeBytes (file, bytes);
    EXPECT_EQ (qv_util::countDecodableFlacFramesOnce (qv_util::OpenedFile::open (file), 3 * 48000), 3 * 48000);
}

// The readers of every road (readAudioFileInfo for one) read nothing through a path that
// names no regular file, and never wait on one.
TEST_F (OpenedFileTest, anAudioReaderIsMadeOnlyForARegularFileAndSaysWhyNot)
{
    const auto pipe = fifo ("pipe.flac");
    const auto notAudio = home().getChildFile ("notes.flac");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));

    for (const auto& [file, fault] : { std::pair { pipe, "is a named pipe, not a regular file" },
                                       std::pair { notAudio, qv_util::noFormatReadsItFault } })
    {
        SCOPED_TRACE (file.getFileName());
        bool hasReader = true;
        juce::String why;
        ASSERT_TRUE (endsSoon ([&, file = file] { hasReader = qv_util::createAudioFileReader (file, why) != nullptr; }));
        EXPECT_FALSE (hasReader);
        EXPECT_EQ (why, juce::String (fault));
        EXPECT_FALSE (qv_util::readAudioFileInfo (file).sampleRate.has_value());
    }
}
