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
    };
    const auto silenceWav = home().getChildFile ("silence8.wav");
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
            const auto frames = ffprobeFrames (c.input);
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

// The check of a FLAC file's length sought its last sample through libFLAC, which without a
// seek table crept to it one frame at a time: seconds at each of the run's opens, and one
// SIGTERM ended the run 33 s after it came. Now a signal ends the run within a second at any
// moment, while the file is opened or analysed.
TEST_F (CliCommonToolFilesTest, aSigtermEndsARunOnALongFlacWithoutASeekTableWithinASecond)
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
    const auto log = home().getChildFile ("run.log");
    const juce::StringArray arguments { "--input", flac.getFullPathName(), "--output", home().getChildFile ("out/long.wav").getFullPathName() };

    for (const int afterProcessingMs : { -1, 0, 1000 }) // -1: as soon as it has started
    {
        SCOPED_TRACE (afterProcessingMs);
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
        const auto code = cli_program_run::waitForEnd (child, qv_test::scaledTimeoutMs (1000));
        EXPECT_NE (code, -1) << "still running a second after the signal:\n" << log.loadFileAsString();
        if (afterProcessingMs >= 0)
            EXPECT_EQ (code, 128 + SIGTERM) << log.loadFileAsString();
    }
}
