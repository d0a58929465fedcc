// The built program over files as ffmpeg, sox and flac write them: written to a pipe, cut off
// behind kilobytes of chunks, FLAC silence in the largest blocks, 64-bit floats, a socket in
// a file's place. What is read comes out with as many frames as ffprobe counts; what is
// refused says why, and a cut-off file counts what it holds as ffprobe does.
#include "CliProgramRun.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestFiles.h>
#include <support/TimingFactor.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
class CliCommonToolFilesTest : public qv_test::TempHomeTest
{
protected:
    static juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName().replace ("'", "'\\''") + "'"; }

    /** Runs a shell line of tools; false when it fails. */
    static bool shell (const juce::String& line)
    {
        const auto result = cli_program_run::runCommand ({ "sh", "-c", line }, qv_test::scaledTimeoutMs (300000));
        EXPECT_EQ (result.exitCode, 0) << line << "\n" << result.output;
        return result.exitCode == 0;
    }

    /** The frames ffprobe decodes from the file's first audio stream. */
    static juce::int64 ffprobeFrames (const juce::File& file)
    {
        const auto result = cli_program_run::runCommand ({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                                           "frame=nb_samples", "-of", "csv=p=0", file.getFullPathName() },
                                                         qv_test::scaledTimeoutMs (120000), cli_program_run::Streams::outputOnly);
        juce::int64 frames = 0;
        for (const auto& line : juce::StringArray::fromLines (result.output))
            frames += line.trim().getLargeIntValue();
        return frames;
    }

    /** `file` with a chunk of `junkBytes` inserted before its data chunk (the 44-byte header
        sox writes) and its last `cutBytes` gone. */
    static juce::File withJunkAndCut (const juce::File& wav, const juce::File& file, int junkBytes, size_t cutBytes)
    {
        const auto bytes = qv_test::bytesOf (wav);
        const auto* data = static_cast<const char*> (bytes.getData());
        EXPECT_EQ (juce::String (data + 36, 4), "data");
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) bytes.getSize() - 8 + (junkBytes > 0 ? 8 + junkBytes : 0));
        out.write (data + 8, 28);
        if (junkBytes > 0)
        {
            out.write ("JUNK", 4);
            out.writeInt (junkBytes);
            out.writeRepeatedByte (0, (size_t) junkBytes);
        }
        out.write (data + 36, bytes.getSize() - 36 - cutBytes);
        return qv_test::writeBytes (file, out.getMemoryBlock());
    }

    static juce::String secondsOf (juce::int64 frames, int decimals) { return juce::String ((double) frames / 48000.0, decimals); }

    /** The 16-bit samples of the 44-byte WAV sox writes. */
    static juce::MemoryBlock samplesOf (const juce::File& wav)
    {
        const auto bytes = qv_test::bytesOf (wav);
        return { static_cast<const char*> (bytes.getData()) + 44, bytes.getSize() - 44 };
    }

    /** An RF64 of the mono 16-bit samples at 48 kHz, with the sizes its ds64 chunk names (a
        RIFF size of 0: its own) and what comes between its format and data chunks. */
    static juce::File rf64 (const juce::File& file, const juce::MemoryBlock& samples, juce::uint64 riffSize, juce::uint64 dataSize,
                            const juce::MemoryBlock& beforeData = {})
    {
        juce::MemoryOutputStream out;
        out.write ("RF64", 4);
        out.writeInt (-1);
        out.write ("WAVEds64", 8);
        out.writeInt (28);
        out.writeInt64 ((juce::int64) riffSize);
        out.writeInt64 ((juce::int64) dataSize);
        out.writeInt64 ((juce::int64) samples.getSize() / 2);
        out.writeInt (0);
        writeFormat (out, 1, 16);
        out << beforeData;
        out.write ("data", 4);
        out.writeInt (-1);
        out << samples;
        auto bytes = out.getMemoryBlock();
        if (riffSize == 0) // 0: the file's own
        {
            const auto own = (juce::uint64) bytes.getSize() - 8;
            bytes.copyFrom (&own, 20, 8);
        }
        return qv_test::writeBytes (file, bytes);
    }

    static void writeFormat (juce::OutputStream& out, int tag, int bits)
    {
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort ((short) tag);
        out.writeShort (1);
        out.writeInt (rate);
        out.writeInt (rate * bits / 8);
        out.writeShort ((short) (bits / 8));
        out.writeShort ((short) bits);
    }

    /** An AIFF of the samples (byte-swapped to big-endian), with the FORM size and sound data
        offset given (-1: its real size). */
    static juce::File aiff (const juce::File& file, const juce::MemoryBlock& samples, int formSize, int soundOffset)
    {
        juce::MemoryOutputStream out;
        const auto frames = (int) samples.getSize() / 2;
        out.write ("FORM", 4);
        out.writeIntBigEndian (formSize >= 0 ? formSize : 4 + 26 + 16 + (int) samples.getSize());
        out.write ("AIFFCOMM", 8);
        out.writeIntBigEndian (18);
        out.writeShortBigEndian (1);
        out.writeIntBigEndian (frames);
        out.writeShortBigEndian (16);
        const unsigned char rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
        out.write (rate48k, sizeof (rate48k));
        out.write ("SSND", 4);
        out.writeIntBigEndian (8 + (int) samples.getSize());
        out.writeIntBigEndian (soundOffset);
        out.writeIntBigEndian (0);
        const auto* pcm = static_cast<const juce::int16*> (samples.getData());
        for (int i = 0; i < frames; ++i)
            out.writeShortBigEndian (pcm[i]);
        return qv_test::writeBytes (file, out.getMemoryBlock());
    }

    static constexpr int rate = 48000;
};
} // namespace

// A WAV or AIFF written to a pipe names sizes of 2 to 4 GB: it was refused as cut ("it ends
// after 4.0 s of its declared 22369.6 s"). A WAV cut behind 1 MB of chunks gave its declared
// length with the rest silent, one cut by 44 bytes 22 frames it does not hold; FLAC silence
// in blocks of 65,535 (16 s at 384 kHz: more samples per byte than the old bound of 4,096, in
// one short chunk) was refused as cut; a 64-bit float WAV was "not a readable audio
// file", and a socket "Permission denied (Not a directory)".
TEST_F (CliCommonToolFilesTest, filesAsCommonToolsWriteThemAreReadAsFfprobeReadsThemOrRefusedForWhatTheyAre)
{
    const auto take = home().getChildFile ("take.wav");
    ASSERT_TRUE (shell ("sox -n -r 48000 -c 1 -b 16 " + quoted (take) + " synth 4 sine 440 vol 0.3"));
    const auto make = [this] (const char* name, const std::function<juce::String (const juce::File&)>& line)
    {
        const auto file = home().getChildFile (name);
        EXPECT_TRUE (shell (line (file)));
        return file;
    };

    const auto socketFile = home().getChildFile ("socket.wav");
    const int socketFd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (socketFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    struct Case
    {
        const char* name;
        juce::File input;
        const char* refusal; // nullptr: read whole
        int cutDecimals;     // above 0: refused as cut off, with ffprobe's frames in seconds to so many decimals
        // Read whole with as many frames as ffprobe counts in this file (none: the input); ffprobe
        // reads no frames of ffmpeg's own AIFF and RF64 written to a pipe.
        juce::File framesAsIn = {};
    };
    const auto silenceWav = home().getChildFile ("silence8.wav");
    const auto samples = samplesOf (take);
    const auto noiseFlac = home().getChildFile ("noise.flac");
    ASSERT_TRUE (shell ("sox -n -r 48000 -c 1 -b 16 " + quoted (home().getChildFile ("noise.wav")) + " synth 10 pinknoise vol 0.3 && flac --silent --force -o "
                        + quoted (noiseFlac) + " " + quoted (home().getChildFile ("noise.wav"))));
    const auto flacBytes = qv_test::bytesOf (noiseFlac);
    const auto write = [this] (const char* name, const juce::MemoryBlock& bytes) { return qv_test::writeBytes (home().getChildFile (name), bytes); };
    const auto withBytesAt = [] (juce::MemoryBlock bytes, size_t at, juce::uint32 value)
    {
        bytes.copyFrom (&value, (int) at, 4);
        return bytes;
    };
    auto trailingZeros = qv_test::bytesOf (take);
    trailingZeros.append (juce::HeapBlock<char> (65536, true), 65536);
    trailingZeros = withBytesAt (trailingZeros, 4, (juce::uint32) trailingZeros.getSize() - 8);
    auto copiedStart = flacBytes;
    copiedStart.append (flacBytes.getData(), 200 * 1024);
    // 8 KB of samples, then a cue chunk whose header starts 4 bytes before the RIFF's end and
    // claims 16 MB; the file runs on for 4 KB.
    juce::MemoryOutputStream straddling;
    straddling.write (qv_test::bytesOf (take).getData(), 40);
    straddling.writeInt (8192);
    straddling.write (samples.getData(), 8192);
    straddling.write ("cue ", 4);
    straddling.writeInt (16 << 20);
    straddling.writeRepeatedByte (0, 4096);
    auto straddlingBytes = withBytesAt (straddling.getMemoryBlock(), 4, (juce::uint32) (44 + 8192 + 4 - 8));
    juce::MemoryOutputStream secondData;
    secondData.write ("data", 4);
    secondData.writeInt (8000);
    secondData.writeRepeatedByte (0, 8000);
    // Two hours and ten minutes of 192 kHz float samples behind a WAV header written to a pipe
    // (a data size of 0xffffffff): a sparse file, only its header is read.
    juce::MemoryOutputStream longHeader;
    longHeader.write ("RIFF", 4);
    longHeader.writeInt (-1);
    longHeader.write ("WAVE", 4);
    writeFormat (longHeader, 3, 32);
    longHeader.write ("data", 4);
    longHeader.writeInt (-1);
    const auto longWav = write ("long_pipe.wav", longHeader.getMemoryBlock());
    ASSERT_EQ (::truncate (longWav.getFullPathName().toRawUTF8(), (off_t) (44 + (juce::int64) 130 * 60 * 192000 * 4)), 0);

    const Case cases[] = {
        { "WAV from ffmpeg to a pipe", make ("ffmpeg_pipe.wav", [&] (auto& f) { return "ffmpeg -v error -i " + quoted (take) + " -f wav pipe:1 | cat > " + quoted (f); }),
          nullptr, 0 },
        { "WAV from sox to a pipe", make ("sox_pipe.wav", [] (auto& f) { return "sox -n -r 48000 -c 1 -b 16 -t wav - synth 4 sine 440 vol 0.3 | cat > " + quoted (f); }),
          nullptr, 0 },
        { "AIFF from sox to a pipe", make ("sox_pipe.aiff", [&] (auto& f) { return "sox " + quoted (take) + " -t aiff - | cat > " + quoted (f); }), nullptr, 0 },
        { "WAV cut behind 1 MB of chunks", withJunkAndCut (take, home().getChildFile ("junk_cut.wav"), 1 << 20, 300000), nullptr, 1 },
        { "WAV cut by 44 bytes", withJunkAndCut (take, home().getChildFile ("cut.wav"), 0, 44), nullptr, 6 },
        { "FLAC silence in the largest blocks", make ("silence.flac", [&] (auto& f)
          { return "sox -D -n -r 384000 -c 1 -b 8 " + quoted (silenceWav) + " trim 0 16 && flac --silent --force --lax -b 65535 --no-padding -o " + quoted (f) + " " + quoted (silenceWav); }),
          nullptr, 0 },
        { "64-bit float WAV", make ("doubles.wav", [&] (auto& f) { return "ffmpeg -v error -i " + quoted (take) + " -c:a pcm_f64le " + quoted (f); }),
          "FAILED - Cannot read: doubles.wav (it is a 64-bit float WAV; Brisquel reads integer and 32-bit float WAVs)", 0 },
        { "socket", socketFile, "FAILED - Cannot read: socket.wav (it is a socket, not a regular file)", 0 },
        // Headers whose sizes a writer to a pipe left at 0, or at a placeholder
        { "AIFF from ffmpeg to a pipe", make ("ffmpeg_pipe_aiff.aiff", [&] (auto& f) { return "ffmpeg -v error -i " + quoted (take) + " -f aiff pipe:1 | cat > " + quoted (f); }), nullptr, 0, take },
        { "RF64 from ffmpeg to a pipe", make ("ffmpeg_pipe_rf64.wav", [&] (auto& f) { return "ffmpeg -v error -i " + quoted (take) + " -rf64 always -f wav pipe:1 | cat > " + quoted (f); }),
          nullptr, 0, take },
        { "WAV whose data size is 0", write ("data_size_0.wav", withBytesAt (qv_test::bytesOf (take), 40, 0)), nullptr, 0 },
        { "AIFF-C from sox to a pipe", make ("sox_pipe_aifc.aifc", [&] (auto& f) { return "sox " + quoted (take) + " -t aifc - | cat > " + quoted (f); }), nullptr, 0 },
        { "130 minutes of WAV to a pipe, past 4 GiB", longWav, "FAILED - Exceeds 2 hour limit: long_pipe.wav", 0 },
        { "FLAC from ffmpeg to a pipe", make ("ffmpeg_pipe_flac.flac", [&] (auto& f) { return "ffmpeg -v error -i " + quoted (take) + " -f flac pipe:1 | cat > " + quoted (f); }), nullptr, 0 },
        { "FLAC from flac, standard input to standard output", make ("flac_pipe.flac", [&] (auto& f) { return "flac --silent -c - < " + quoted (take) + " | cat > " + quoted (f); }),
          nullptr, 0 },
        // The kind the bytes hold, whatever the name says
        { "W64", make ("take.w64", [&] (auto& f) { return "ffmpeg -v error -i " + quoted (take) + " -f w64 " + quoted (f); }), nullptr, 0 },
        { "Ogg FLAC named .flac", make ("ogg.flac", [&] (auto& f) { return "ffmpeg -v error -i " + quoted (take) + " -c:a flac -f ogg " + quoted (f); }), nullptr, 0 },
        { "WAV named .flac", write ("wav_inside.flac", qv_test::bytesOf (take)), nullptr, 0 },
        { "BWF cut by 44 bytes", withJunkAndCut (take, home().getChildFile ("cut_bwf.bwf"), 0, 44), nullptr, 6 },
        // Whole files
        { "WAV with 64 KB of zeros after its data chunk", write ("trailing_zeros.wav", trailingZeros), nullptr, 0 },
        { "FLAC whose header names half its frames", write ("half.flac", qv_test::audio::withFlacLength (flacBytes, 5 * 48000)), nullptr, 0, noiseFlac },
        { "FLAC followed by a copy of its first 200 kB", write ("copied_start.flac", copiedStart), nullptr, 0, noiseFlac },
        // Chunks that do not say where the samples are, or claim more than the file holds
        { "RF64 whose ds64 RIFF size is 2^63 - 1, naming 60 s", rf64 (home().getChildFile ("huge_riff.wav"), samples, 0x7fffffffffffffffull, 60 * 96000),
          "FAILED - Cannot read: huge_riff.wav (it ends after 4.0 s of its declared 60.0 s)", 0 },
        { "RF64 with a second data chunk", rf64 (home().getChildFile ("second_data.wav"), samples, 0, samples.getSize(), secondData.getMemoryBlock()),
          "FAILED - Cannot read: second_data.wav (it is damaged: its chunks do not say where its samples are)", 0 },
        { "AIFF whose FORM ends where its sound data begins", aiff (home().getChildFile ("form_short.aiff"), samples, 4 + 26, 0),
          "FAILED - Cannot read: form_short.aiff (it is damaged: its chunks do not say where its samples are)", 0 },
        { "AIFF whose sound data offset is negative", aiff (home().getChildFile ("negative_offset.aiff"), samples, -1, -16),
          "FAILED - Cannot read: negative_offset.aiff (it is damaged: its chunks do not say where its samples are)", 0 },
        { "WAV whose cue chunk straddles the RIFF's end, claiming 16 MB", write ("straddling_cue.wav", straddlingBytes),
          "FAILED - Cannot read: straddling_cue.wav (it is not a readable audio file)", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto output = home().getChildFile ("out").getChildFile (c.input.getFileNameWithoutExtension() + ".wav");
        const auto result = cli_program_run::run ({ "--input", c.input.getFullPathName(), "--output", output.getFullPathName() },
                                                  qv_test::scaledTimeoutMs (300000));
        ASSERT_TRUE (result.finished) << result.output;

        if (c.refusal == nullptr && c.cutDecimals == 0)
        {
            EXPECT_EQ (result.exitCode, 0) << result.output;
            const auto frames = ffprobeFrames (c.framesAsIn != juce::File() ? c.framesAsIn : c.input);
            EXPECT_GT (frames, 0);
            EXPECT_EQ (ffprobeFrames (output), frames);
            continue;
        }

        EXPECT_EQ (result.exitCode, 4) << result.output;
        EXPECT_FALSE (output.exists());
        // ffprobe reads a cut-off file to its end: the refusal counts as much.
        const auto shown = c.refusal != nullptr ? juce::String (c.refusal)
                                                : "FAILED - Cannot read: " + c.input.getFileName() + " (it ends after "
                                                      + secondsOf (ffprobeFrames (c.input), c.cutDecimals) + " s of its declared "
                                                      + secondsOf (4 * 48000, c.cutDecimals) + " s)";
        EXPECT_TRUE (result.output.contains (shown)) << shown << "\n" << result.output;
    }
    ::close (socketFd);
}

// JUCE's reader dropped a frame that libFLAC refused and ran on: exit 0, "done", everything
// after it 4,096 frames early and the end silent; frames missing from the middle came out as
// silence with no word, and a damaged last frame was refused as a cut. The lost span is
// silence in its place: the output has the undamaged file's length, lines up with the
// undamaged file's output after the damage, and a Warning line names the span.
TEST_F (CliCommonToolFilesTest, aDamagedFlacKeepsItsTimeAndTheRunNamesTheLostSpan)
{
    const auto wav = home().getChildFile ("noise.wav"), flac = home().getChildFile ("noise.flac");
    ASSERT_TRUE (shell ("sox -n -r 48000 -c 1 -b 16 " + quoted (wav) + " synth 10 pinknoise vol 0.3 && flac --silent --force -o " + quoted (flac)
                        + " " + quoted (wav)));
    const auto bytes = qv_test::bytesOf (flac);
    const auto size = bytes.getSize();
    auto oneByte = bytes;
    static_cast<char*> (oneByte.getData())[size / 2] ^= 0x10;
    auto lastCheckSum = bytes;
    static_cast<char*> (lastCheckSum.getData())[size - 1] ^= 0x10;
    juce::MemoryBlock middleMissing (bytes.getData(), 100 * 1024);
    middleMissing.append (static_cast<const char*> (bytes.getData()) + size - 70 * 1024, 70 * 1024);

    const auto process = [this] (const juce::File& input)
    {
        const auto output = home().getChildFile ("out").getChildFile (input.getFileNameWithoutExtension() + ".wav");
        const auto result = cli_program_run::run ({ "--input", input.getFullPathName(), "--output", output.getFullPathName() },
                                                  qv_test::scaledTimeoutMs (300000));
        EXPECT_TRUE (result.finished && result.exitCode == 0) << result.output;
        return std::pair { result.output, qv_test::audio::readFile (output) };
    };
    const auto [wholeLog, whole] = process (flac);
    EXPECT_FALSE (wholeLog.contains ("Warning"));
    ASSERT_EQ (whole.getNumSamples(), 10 * 48000);

    /** How alike two outputs are over a span, one moved by `lag` frames: 1 when equal up to gain. */
    const auto likeness = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to, int lag)
    {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (int i = from; i < to; ++i)
        {
            const double x = a.getSample (0, i), y = b.getSample (0, i + lag);
            ab += x * y, aa += x * x, bb += y * y;
        }
        return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        double compareFromSeconds; // the outputs are compared from here to 0.1 s before the end
    };
    const Case cases[] = {
        { "one byte changed in its middle frame", oneByte, 6.0 },
        { "one byte changed, no length in its header", qv_test::audio::withFlacLength (oneByte, 0), 6.0 },
        { "only its first 100 kB and its last 70 kB", middleMissing, 9.6 },
        // Refused as "it ends after 9.915 s of its declared 10.000 s", though nothing is missing.
        { "the check sum of its last frame changed", lastCheckSum, 6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = qv_test::writeBytes (home().getChildFile (juce::String (c.name).replaceCharacter (' ', '_').removeCharacters (",") + ".flac"),
                                                c.bytes);
        const auto [log, damaged] = process (input);
        EXPECT_TRUE (log.matchesWildcard ("*Warning: " + input.getFileName() + " is damaged between *.?? s and *.?? s (read as silence)*", false)) << log;
        ASSERT_EQ (damaged.getNumSamples(), whole.getNumSamples());
        const int from = (int) (c.compareFromSeconds * 48000), to = whole.getNumSamples() - 4800;
        EXPECT_GT (likeness (whole, damaged, from, to, 0), 0.9);
        // Where JUCE's reader put it: a frame early.
        EXPECT_LT (likeness (whole, damaged, from, to, -4096), 0.5);
    }
}

// The check of a FLAC file's length sought its last sample through libFLAC, which without a
// seek table crept to it one frame at a time: seconds at each of the run's opens, and one
// SIGTERM ended the run 33 s after it came. A FLAC whose header gives no length (from ffmpeg
// or flac to a pipe) was decoded whole by JUCE's reader at every opening: SIGTERM took 12 to
// 65 s. Now a signal ends the run promptly at any moment, while the file is opened or
// analysed (within a second; the bound here is generous, the opening's cost is benchmarked).
TEST_F (CliCommonToolFilesTest, aSigtermEndsARunOnALongFlacWithoutASeekTableOrALengthPromptly)
{
    // Written a second at a time: sox takes half a minute to make two hours of a tone.
    const auto wav = home().getChildFile ("long.wav");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            wav.createOutputStream().release(), 8000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> second (1, 8000);
        for (int i = 0; i < 7190; ++i)
        {
            for (int n = 0; n < 8000; ++n)
                second.setSample (0, n, 0.3f * (float) std::sin (0.001 * (double) (i + 1) * n));
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (second, 0, 8000));
        }
    }
    const auto flac = home().getChildFile ("long.flac");
    ASSERT_TRUE (shell ("flac -0 --silent --force --no-seektable -o " + quoted (flac) + " " + quoted (wav)));
    ASSERT_TRUE (wav.deleteFile());
    const auto unknownLength = qv_test::writeBytes (home().getChildFile ("long_no_length.flac"),
                                                    qv_test::audio::withFlacLength (qv_test::bytesOf (flac), 0));
    const auto log = home().getChildFile ("run.log");

    for (const auto& [input, afterProcessingMs] : { std::pair { flac, -1 }, std::pair { flac, 0 }, std::pair { flac, 1000 },
                                                    std::pair { unknownLength, -1 }, std::pair { unknownLength, 0 },
                                                    std::pair { unknownLength, 1000 } }) // -1: as soon as it has started
    {
        SCOPED_TRACE (input.getFileName() + " " + juce::String (afterProcessingMs));
        const juce::StringArray arguments { "--input", input.getFullPathName(), "--output",
                                            home().getChildFile ("out").getChildFile (input.getFileNameWithoutExtension() + ".wav").getFullPathName() };
        const auto child = cli_program_run::start (arguments, log);
        ASSERT_GT (child, 0);
        if (afterProcessingMs >= 0)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (60000);
            while (! log.loadFileAsString().contains ("Processing") && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (5);
            ASSERT_TRUE (log.loadFileAsString().contains ("Processing")) << log.loadFileAsString();
            juce::Thread::sleep (afterProcessingMs);
        }
        else
        {
            juce::Thread::sleep (100);
        }

        ::kill (child, SIGTERM);
        const auto code = cli_program_run::waitForEnd (child, qv_test::scaledTimeoutMs (3000));
        EXPECT_NE (code, -1) << "still running 3 s (times the build's timing factor) after the signal:\n" << log.loadFileAsString();
        if (afterProcessingMs >= 0)
            EXPECT_EQ (code, 128 + SIGTERM) << log.loadFileAsString();
    }
}
