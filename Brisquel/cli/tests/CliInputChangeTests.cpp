// The built program over an input that is renamed over, rewritten or deleted while its run
// processes it: the run reads the file it checked, from its check to its export.
#include "CliProgramRun.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>
#include <support/TestFiles.h>
#include <support/TimingFactor.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace
{
class CliInputChangeTest : public qv_test::TempHomeTest
{
protected:
    juce::File out (const juce::String& name) const { return home().getChildFile ("out").getChildFile (name); }

    /** The run's arguments for an output of `name` and its noise. */
    juce::StringArray argumentsFor (const juce::File& input, const juce::String& name) const
    {
        return { "--input", input.getFullPathName(), "--output", out (name + ".wav").getFullPathName(), "--export-noise" };
    }

    /** Writes `bytes` over the file from its start, through its own inode, as an editor that
        saves in place does; `truncate` cuts it to them first. */
    static bool writeInPlace (const juce::File& file, const juce::MemoryBlock& bytes, bool truncate)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
        if (fd < 0)
            return false;
        const auto written = ::write (fd, bytes.getData(), bytes.getSize());
        ::close (fd);
        return written == (ssize_t) bytes.getSize();
    }
};
} // namespace

// The chunks' reading and the export opened the input again by name (a 10-minute run about 90
// times): an input renamed over by a 20 s file during its run came out "done", with an output
// of the whole length whose blocks after the swap were silent; one overwritten did the same,
// and a deleted one failed on a cache write. A rename or a deletion now changes nothing; a
// change in place is refused by name, with nothing written.
TEST_F (CliInputChangeTest, anInputRenamedOverRewrittenOrDeletedDuringItsRunGivesTheUndisturbedOutputOrIsRefused)
{
    const double rate = 16000.0;
    auto take = qv_test::audio::noise (rate, 300.0, 0.1f); // ten chunks
    take.addFrom (0, 0, qv_test::audio::sine (rate, 300.0, 220.0, 0.3f), 0, 0, take.getNumSamples());
    const auto original = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (original, take, rate, 16));
    const auto other = home().getChildFile ("other.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (other, qv_test::audio::sine (rate, 20.0, 500.0), rate, 16));
    const auto otherBytes = qv_test::bytesOf (other);

    const auto undisturbed = cli_program_run::run (argumentsFor (original, "plain"), qv_test::scaledTimeoutMs (300000));
    ASSERT_EQ (undisturbed.exitCode, 0) << undisturbed.output;

    const auto cache = home().getChildFile (".config/Quorvane/Brisquel/analysable_cache");
    const auto input = home().getChildFile ("in.wav");

    struct Case
    {
        const char* name;
        std::function<bool()> disturb;
        bool refused;
    };
    const Case cases[] = {
        { "renamed over", [&]
          {
              const auto next = other.getSiblingFile ("next.wav");
              return other.copyFileTo (next)
                  && std::rename (next.getFullPathName().toRawUTF8(), input.getFullPathName().toRawUTF8()) == 0;
          }, false },
        { "deleted", [&] { return input.deleteFile(); }, false },
        { "overwritten in place", [&] { return writeInPlace (input, otherBytes, true); }, true },
        // Its size stays: only its modification time tells.
        { "rewritten in place at its size", [&] { return writeInPlace (input, juce::MemoryBlock (4096, true), false); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (original.copyFileTo (input));
        const auto name = juce::String (c.name).replaceCharacter (' ', '_');
        const auto log = home().getChildFile ("run.log");
        const auto child = cli_program_run::start (argumentsFor (input, name), log);
        ASSERT_GT (child, 0);
        // Mid-analysis: the first chunks have their cleaned voice, most are still to come.
        EXPECT_TRUE (qv_test::waitFor ([&] { return cache.findChildFiles (juce::File::findFiles, true, "iso_*.wav").size() >= 2; },
                                       120000));
        ASSERT_TRUE (c.disturb());
        const auto code = cli_program_run::waitForEnd (child, qv_test::scaledTimeoutMs (300000));
        const auto text = log.loadFileAsString();

        if (c.refused)
        {
            EXPECT_EQ (code, 4) << text;
            EXPECT_TRUE (text.contains ("Processing in.wav... FAILED (input changed)")) << text;
            EXPECT_TRUE (text.contains ("Error: in.wav changed while it was processed; nothing was written.")) << text;
            EXPECT_FALSE (out (name + ".wav").exists());
            EXPECT_FALSE (out (name + "_noise.wav").exists());
        }
        else
        {
            EXPECT_EQ (code, 0) << text;
            EXPECT_TRUE (out (name + ".wav").hasIdenticalContentTo (out ("plain.wav")));
            EXPECT_TRUE (out (name + "_noise.wav").hasIdenticalContentTo (out ("plain_noise.wav")));
        }
        EXPECT_EQ (out ({}).findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no hidden temporary file";
        input.deleteFile();
    }
}
