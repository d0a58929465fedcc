// The built program over inputs that are not what they seem: a compressed file that ends
// before its header says, and a file or preset that a named pipe takes the place of while
// the program runs.
#include "CliProgramRun.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestFiles.h>
#include <support/TimingFactor.h>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class CliInputOpeningTest : public qv_test::TempHomeTest
{
protected:
    static double secondsOf (const juce::File& file)
    {
        double rate = 0.0;
        const auto audio = qv_test::audio::readFile (file, &rate);
        return rate > 0.0 ? audio.getNumSamples() / rate : 0.0;
    }
};

/** The swapping loop, for as long as it lives. */
class PathSwapper
{
public:
    PathSwapper (const juce::File& first, const juce::File& second)
    {
        const auto a = first.getFullPathName().toStdString(), b = second.getFullPathName().toStdString();
        processId = ::fork();
        if (processId == 0)
        {
            ::execl (QV_TEST_PATH_SWAPPER, QV_TEST_PATH_SWAPPER, a.c_str(), b.c_str(), (char*) nullptr);
            ::_exit (98);
        }
    }

    ~PathSwapper()
    {
        ::kill (processId, SIGKILL);
        ::waitpid (processId, nullptr, 0);
    }

    /** Still swapping: it ends only on an error. */
    bool isSwapping() const { return ::waitpid (processId, nullptr, WNOHANG) == 0; }

private:
    pid_t processId = -1;
};

bool isNamedPipe (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}
} // namespace

// JUCE's FLAC reader makes up what a cut-off file lacks as silence and calls the read a
// success: 64 bytes of a take came out as 3 s of silence, "done", and a 3 s file whose header
// claimed two hours took 101 s into a 939 MB output. FFmpeg's formats end where the file does.
TEST_F (CliInputOpeningTest, aCompressedInputThatEndsBeforeItsHeaderSaysIsRefusedOrReadToItsEndNeverPadded)
{
    const auto take = qv_test::audio::noise (48000.0, 3.0, 0.3f, 2);
    const auto flac = home().getChildFile ("take.flac");
    ASSERT_TRUE (qv_test::audio::writeFlac (flac, take, 48000.0));
    const auto ogg = home().getChildFile ("take.ogg");
    ASSERT_TRUE (qv_test::audio::writeOgg (ogg, take, 48000.0));
    const auto flacBytes = qv_test::bytesOf (flac);
    const auto oggBytes = qv_test::bytesOf (ogg);
    const auto cutTo = [this] (const juce::String& name, const juce::MemoryBlock& bytes, size_t count)
    { return qv_test::writeBytes (home().getChildFile (name), bytes, count); };

    struct Case
    {
        const char* name;
        juce::File input;
        const char* refusal; // a wildcard; nullptr: read to where the file ends
        double holdsSeconds; // of a file that is read: what it really holds
    };
    const Case cases[] = {
        { "FLAC cut to 64 bytes", cutTo ("t.flac", flacBytes, 64),
          "FAILED - Cannot read: t.flac (it ends after 0.0 s of its declared 3.0 s)", 0 },
        { "FLAC cut in half", cutTo ("half.flac", flacBytes, flacBytes.getSize() / 2),
          "FAILED - Cannot read: half.flac (it ends after 1.? s of its declared 3.0 s)", 0 },
        { "FLAC whose header claims two hours", qv_test::writeBytes (home().getChildFile ("claims.flac"),
                                                                     qv_test::audio::withFlacLength (flacBytes, 48000 * 7200)),
          "FAILED - Cannot read: claims.flac (it ends after 3.0 s of its declared 7200.0 s)", 0 },
        { "Ogg cut in half", cutTo ("half.ogg", oggBytes, oggBytes.getSize() / 2), nullptr, 1.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto output = home().getChildFile ("out").getChildFile (c.input.getFileNameWithoutExtension() + ".wav");
        const auto result = cli_program_run::run ({ "--input", c.input.getFullPathName(), "--output", output.getFullPathName() },
                                                  qv_test::scaledTimeoutMs (120000));
        ASSERT_TRUE (result.finished) << result.output;

        if (c.refusal != nullptr)
        {
            EXPECT_EQ (result.exitCode, 4) << result.output;
            EXPECT_TRUE (result.output.matchesWildcard ("*" + juce::String (c.refusal) + "*", false)) << result.output;
            EXPECT_FALSE (output.exists()) << secondsOf (output) << " s written";
        }
        else
        {
            EXPECT_EQ (result.exitCode, 0) << result.output;
            EXPECT_GT (secondsOf (output), 0.5);
            EXPECT_LE (secondsOf (output), c.holdsSeconds) << "no more than the file holds";
        }
    }
}

// A loop that swapped the input with a named pipe (renameat2's exchange) held 17 of 40 runs
// in open() for ever, deaf to Ctrl+C and SIGTERM: the path was checked, then opened again
// on the message thread. A preset was read the same way. Every run now ends on its own, its
// file processed or refused, and a SIGTERM ends it at any moment.
TEST_F (CliInputOpeningTest, aFileSwappedWithANamedPipeWhileTheProgramRunsNeverHoldsTheRun)
{
    const auto input = home().getChildFile ("x.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (input, qv_test::audio::sine (16000.0, 1.0, 220.0), 16000.0));
    const auto preset = home().getChildFile ("x.QV");
    const auto made = cli_program_run::run ({ "create-preset", preset.getFullPathName(), "--param", "Gain=2" }, 60000);
    ASSERT_EQ (made.exitCode, 0) << made.output;
    const auto pipe = home().getChildFile ("pipe");
    const auto log = home().getChildFile ("run.log");
    const juce::StringArray arguments { "--input", input.getFullPathName(), "--output",
                                        home().getChildFile ("out/x.wav").getFullPathName(), "--preset", preset.getFullPathName() };

    for (const auto& swapped : { input, preset })
    {
        SCOPED_TRACE ("swapped: " + swapped.getFileName());
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
        {
            PathSwapper swapper (swapped, pipe);

            for (int run = 0; run < 20; ++run)
            {
                const auto child = cli_program_run::start (arguments, log);
                const auto code = cli_program_run::waitForEnd (child, qv_test::scaledTimeoutMs (60000));
                const auto text = log.loadFileAsString();
                ASSERT_NE (code, -1) << "run " << run << " was held and killed:\n" << text;
                EXPECT_TRUE (code == 0 || code == 1 || code == 4) << code << "\n" << text;
                EXPECT_TRUE (code == 0 ? text.contains (" done (") : text.trim().isNotEmpty()) << "processed or refused\n" << text;
            }

            for (const int delayMs : { 30, 150, 600 })
            {
                const auto child = cli_program_run::start (arguments, log);
                juce::Thread::sleep (delayMs);
                ::kill (child, SIGTERM);
                const auto code = cli_program_run::waitForEnd (child, qv_test::scaledTimeoutMs (30000));
                ASSERT_NE (code, -1) << "a SIGTERM after " << delayMs << " ms did not end it:\n" << log.loadFileAsString();
            }
            EXPECT_TRUE (swapper.isSwapping());
        }
        // The loop stops at either arrangement.
        if (isNamedPipe (swapped))
            ASSERT_EQ (::renameat2 (AT_FDCWD, pipe.getFullPathName().toRawUTF8(), AT_FDCWD, swapped.getFullPathName().toRawUTF8(),
                                    RENAME_EXCHANGE),
                       0);
        ASSERT_TRUE (pipe.deleteFile());
    }
}
