/*
 * Drives the offline mode end to end in a temporary home folder: a generated take goes in, and the
 * tests look at the return code and at the file left in the working folder. The working folder
 * matters because the result is written there and not beside the input.
 */
#include "../OfflineFileMode.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

namespace
{
// Moves the whole process into home()/work for the length of a test, so the output of a run lands
// in the temporary home.
class OfflineTest : public qv_test::TempHomeTest
{
protected:
    // The base set-up comes first, since home() is used right after it, and the folder has to
    // exist before the process can enter it.
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        previous = juce::File::getCurrentWorkingDirectory();
        home().getChildFile ("work").createDirectory();
        home().getChildFile ("work").setAsCurrentWorkingDirectory();
    }

    // Undoes SetUp in reverse: the process leaves the temporary folder before the base class tears
    // down.
    void TearDown() override
    {
        previous.setAsCurrentWorkingDirectory();
        qv_test::TempHomeTest::TearDown();
    }

    juce::File writeInput (double seconds)
    {
        const auto file = home().getChildFile ("take.wav");
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot stand in a function that returns a file.
        EXPECT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::sine (44100.0, seconds, 220.0, 0.3f, 1), 44100.0));
        return file;
    }

    juce::File output() const { return home().getChildFile ("work/take_processed.wav"); }

    juce::File previous;
};
} // namespace

TEST_F (OfflineTest, blocksAreJoinedIntoAFileAsLongAsTheInput)
{
    struct Case
    {
        const char* name;
        double blockSeconds;
        juce::Array<InferenceStep> steps;
        bool saved;
    };

    // On this machine the Bandwidth step runs on the CPU.
    const Case cases[] = {
        { "isolation in blocks of 1 s", 1.0, { InferenceStep::Isolation }, true },
        { "isolation as one block", 0.0, { InferenceStep::Isolation }, true },
        { "bandwidth in blocks of 1 s", 1.0, { InferenceStep::Bandwidth }, true },
        { "bandwidth as one block", 0.0, { InferenceStep::Bandwidth }, true },
        { "detection only", 1.0, { InferenceStep::Detection }, false },
    };

    const auto input = writeInput (2.5);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without this, a file saved by the previous case would satisfy the check for this one.
        output().deleteFile();
        EXPECT_EQ (runOfflineFileMode (input.getFullPathName(), c.steps, BandwidthSettings(), c.blockSeconds), 0);
        // Detection changes no audio, so its run returns 0 and still leaves no file. ASSERT stops
        // here, as reading a missing file would tell nothing more.
        ASSERT_EQ (output().existsAsFile(), c.saved);

        if (c.saved)
        {
            double rate = 0.0;
            const auto saved = qv_test::audio::readFile (output(), &rate);
            // 2.5 s at 44100 Hz are 110250 samples; with blocks of 1 s the last block is only half
            // full, and its length must be neither padded nor dropped.
            EXPECT_EQ (saved.getNumSamples(), (int) (2.5 * 44100));
            EXPECT_EQ (rate, 44100.0);
        }
    }
}

TEST_F (OfflineTest, anUnreadableFileIsReportedBeforeAnyModelLoads)
{
    EXPECT_EQ (runOfflineFileMode (home().getChildFile ("none.wav").getFullPathName(), { InferenceStep::Isolation }, BandwidthSettings(), 1.0), 1);
}

TEST_F (OfflineTest, aFailedSaveIsNotHiddenByAnOlderFileOfTheSameName)
{
    ASSERT_TRUE (output().replaceWithText ("left over from an earlier run"));
    juce::AudioBuffer<float> audio (1, 100);
    audio.clear();

    // A sample rate no file can have makes the write fail.
    const auto result = saveProcessedAudio (home().getChildFile ("take.wav"), audio, 0.0);
    EXPECT_FALSE (result.existsAsFile());
    EXPECT_EQ (output().loadFileAsString(), "left over from an earlier run");

    // The same buffer with a usable rate is saved, which shows that the rate alone caused the
    // failure above.
    EXPECT_EQ (saveProcessedAudio (home().getChildFile ("take.wav"), audio, 44100.0), output());
}
