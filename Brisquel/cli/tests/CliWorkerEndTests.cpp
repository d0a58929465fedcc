// The built program's command line with the real worker, where the worker's end or the disk
// under the program's folders meets a run: what the run says, and what it leaves behind.
#include "CliProgramRun.h"

#include <support/SmallDisk.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TimingFactor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace
{
class CliWorkerEndTest : public qv_test::TempHomeTest
{
protected:
    juce::File recording (double seconds) const
    {
        const auto file = home().getChildFile ("in/take.wav");
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::noise (44100.0, seconds, 0.3f), 44100.0, 16));
        return file;
    }

    juce::File applicationData() const { return home().getChildFile (".config/Quorvane/Brisquel"); }
    juce::File handOff() const { return applicationData().getChildFile ("temp/ipc_cache"); }
    juce::File out (const juce::String& name) const { return home().getChildFile ("out").getChildFile (name); }

    /** Asks `ready` every millisecond; false when the time ran out. */
    static bool waitUntil (const std::function<bool()>& ready, int timeoutMs)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (timeoutMs);
             juce::Time::getMillisecondCounter() < end;)
        {
            if (ready())
                return true;
            juce::Thread::sleep (1);
        }
        return false;
    }
};
} // namespace

// A worker killed as it wrote an answer left the answer's two or three hand-off files (up to
// 9 MB each) for a day: the run recovered, and nobody knew the files, which no message named.
TEST_F (CliWorkerEndTest, aWorkerKilledAsItWritesAnAnswerLeavesNoneOfItsFilesOnceTheRunHasEnded)
{
    const auto input = recording (70.0); // three chunks
    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        const auto log = home().getChildFile ("run.log");
        const auto child = cli_program_run::start ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName() },
                                                   log);
        ASSERT_GT (child, 0);

        std::vector<int> workers;
        EXPECT_TRUE (waitUntil ([&] { return ! (workers = cli_program_run::findWorkersOf (home())).empty(); }, 60000));
        // An answer's files carry the name of the worker's pipe; the request's do not.
        EXPECT_TRUE (waitUntil ([&] { return handOff().getNumberOfChildFiles (juce::File::findFiles, "*@*.wav") > 0; }, 120000))
            << "no answer file appeared";
        for (const auto worker : workers)
            ::kill (worker, SIGKILL);

        const auto exitCode = cli_program_run::waitForEnd (child, qv_test::scaledTimeoutMs (300000));
        const auto output = log.loadFileAsString();
        EXPECT_EQ (exitCode, 0) << output;
        EXPECT_TRUE (output.contains ("Processing take.wav... done")) << output;
        const auto left = handOff().findChildFiles (juce::File::findFiles, false, "*");
        EXPECT_TRUE (left.isEmpty()) << left.size() << " hand-off files left, the first " << left.getFirst().getFileName();
        EXPECT_TRUE (cli_program_run::findWorkersOf (home()).empty());
        out ("take.wav").deleteFile();
    }
}

// A signal in the tenth of a second after "done" found the handler already gone: the program
// died by it (143, 129) with its output written, and its worker outlived it by up to 108 ms.
TEST_F (CliWorkerEndTest, aSignalJustAfterTheOutputIsWrittenEndsTheRunAsASuccessWithItsWorkerReaped)
{
    const auto input = recording (3.0);
    // The signal lands anywhere from the last lines of the run to its end, JUCE's own ending
    // included: each signal at once and a few tens of milliseconds later.
    struct Late
    {
        int signalNumber;
        int afterMs;
    };
    int run = 0;
    for (const auto [signalNumber, afterMs] : { Late { SIGTERM, 0 }, Late { SIGHUP, 0 }, Late { SIGINT, 0 }, Late { SIGTERM, 20 },
                                                Late { SIGHUP, 40 }, Late { SIGINT, 60 }, Late { SIGTERM, 90 }, Late { SIGHUP, 120 },
                                                Late { SIGINT, 150 } })
    {
        SCOPED_TRACE ("signal " + juce::String (signalNumber) + " " + juce::String (afterMs) + " ms after \"done\", run "
                      + juce::String (++run));
        // A log of its own: the last run's "done" would be read before this run empties the file.
        const auto log = home().getChildFile ("run" + juce::String (run) + ".log");
        const auto child = cli_program_run::start ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName() },
                                                   log);
        ASSERT_GT (child, 0);
        EXPECT_TRUE (waitUntil ([&] { return log.loadFileAsString().contains ("Processing take.wav... done"); }, 120000));
        if (afterMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (afterMs));
        ::kill (child, signalNumber);

        const auto exitCode = cli_program_run::waitForEnd (child, qv_test::scaledTimeoutMs (60000));
        EXPECT_EQ (exitCode, 0) << log.loadFileAsString();
        EXPECT_TRUE (cli_program_run::findWorkersOf (home()).empty()) << "the worker outlived the program";
        EXPECT_TRUE (out ("take.wav").existsAsFile());
        out ("take.wav").deleteFile();
    }
}

// With the program's temporary folder on a full volume the run failed with what that caused
// further on ("Input buffer is empty", "the answer holds no isolated voice"), and with its
// cache there with "Failed to save isolation buffer to cache": now the folder is named, with
// the room its volume lacks, as the output's own check says it.
TEST_F (CliWorkerEndTest, aFullVolumeUnderTheTemporaryOrCacheFolderIsNamedWithTheRoomItLacks)
{
    struct Case
    {
        const char* name;
        const char* mountedFolder; // below the application-data folder
        int kilobytes;
        const char* namedFolder;
        const char* saying;
    };
    const Case cases[] = {
        { "no room for the request", "temp", 1024, "temp/ipc_cache", "Error: Inference failed - could not write audio into the temporary folder " },
        { "no room for the answer", "temp", 6144, "temp/ipc_cache", "Error: Inference failed - error: could not write audio into the temporary folder " },
        { "no room in the cache", "analysable_cache", 20480, "analysable_cache/", "Error: Failed to save isolation buffer to cache folder " },
    };

    const auto input = recording (20.0); // one chunk: 3.5 MB of request, 7 MB of answer
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const qv_test::SmallDisk disk (applicationData().getChildFile (c.mountedFolder), c.kilobytes);
        if (! disk.isMounted())
            GTEST_SKIP() << "mounting a small disk needs root";

        const auto result = cli_program_run::run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName() },
                                                  qv_test::scaledTimeoutMs (300000));

        EXPECT_EQ (result.exitCode, 4) << result.output;
        EXPECT_TRUE (result.output.contains (c.saying + applicationData().getChildFile (c.namedFolder).getFullPathName()))
            << result.output;
        EXPECT_TRUE (result.output.contains (": not enough room on its volume: ")) << result.output;
        EXPECT_FALSE (out ("take.wav").exists());
    }
}
