// The demo recording that scripts/run processes without an input, run through the built
// program's command line: its regions show the breath and the popped p it says it holds.
#include "CliProgramRun.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A span in seconds, used for regions and plosives alike.
struct Stretch
{
    juce::String section;
    double start = 0.0, end = 0.0;
};

// Keeps the list's order. Anything that is not an array gives an empty result, so the size checks
// fail instead of a lookup crashing.
std::vector<Stretch> stretches (const juce::var& list)
{
    std::vector<Stretch> result;
    if (const auto* array = list.getArray())
        for (const auto& item : *array)
            result.push_back ({ item["section"].toString(), (double) item["start"], (double) item["end"] });
    return result;
}

// Everything not labelled Breath counts as voiced. Room tone is expected under the Breath label
// too, so loudness has to tell the two apart.
bool isVoiced (const Stretch& stretch) { return stretch.section != "Breath"; }

class CliDemoRecordingTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        demo = qv_test::audio::readFile (juce::File (QV_TEST_DEMO_RECORDING), &rate);
        // A fatal failure here keeps the test body from running on an empty buffer.
        ASSERT_GT (demo.getNumSamples(), 0) << "no demo recording at " << QV_TEST_DEMO_RECORDING;
    }

    // RMS of the first channel. Both ends are clamped to the recording and the end to the start,
    // so a reversed or outlying stretch gives 0 rather than a bad range.
    float level (const Stretch& stretch) const
    {
        const auto start = juce::jlimit (0, demo.getNumSamples(), (int) (stretch.start * rate));
        const auto end = juce::jlimit (start, demo.getNumSamples(), (int) (stretch.end * rate));
        return end > start ? demo.getRMSLevel (0, start, end - start) : 0.0f;
    }

    juce::AudioBuffer<float> demo;
    // Filled in by SetUp; level() needs it to turn seconds into samples.
    double rate = 0.0;
};
} // namespace

TEST_F (CliDemoRecordingTest, itsBreathAndPlosiveLieInThePauseBetweenSentences)
{
    const auto output = home().getChildFile ("out/demo.wav");
    const auto result = cli_program_run::run (
        { "--input", QV_TEST_DEMO_RECORDING, "--output", output.getFullPathName(), "--export-regions" }, 300000);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto json = juce::JSON::parse (output.getSiblingFile ("demo_regions.json").loadFileAsString());
    const auto regions = stretches (json["regions"]);
    const auto plosives = stretches (json["plosives"]);
    // Room tone, voice and room tone make three, and the loop below needs a region with a
    // neighbour on each side.
    ASSERT_GE (regions.size(), 3u) << juce::JSON::toString (json);

    // The demo starts and ends with a second of room tone only.
    ASSERT_FALSE (isVoiced (regions.front()));
    ASSERT_FALSE (isVoiced (regions.back()));
    // The yardstick for the thresholds below: the closing tone must stay under 1.5 times this
    // level, a real breath must exceed twice it.
    const auto roomTone = level (regions.front());
    EXPECT_LT (level (regions.back()), 1.5f * roomTone) << "something was added after the last word";

    ASSERT_FALSE (plosives.empty()) << juce::JSON::toString (json);
    // One match is enough, while each plosive must lie between the outer regions. For a breath
    // ending at 3.20 s, a plosive starting at 3.25 s matches and one at 3.35 s does not.
    bool breathBeforePlosive = false;

    for (const auto& plosive : plosives)
    {
        EXPECT_GT (plosive.start, regions.front().end) << "a plosive in the room tone before the voice";
        EXPECT_LT (plosive.end, regions.back().start) << "a plosive in the room tone after the voice";

        // The breath fills the pause; the p pops where the voice starts again.
        for (size_t i = 1; i + 1 < regions.size(); ++i)
            if (! isVoiced (regions[i]) && isVoiced (regions[i - 1]) && isVoiced (regions[i + 1])
                && std::abs (plosive.start - regions[i].end) < 0.1 && level (regions[i]) > 2.0f * roomTone)
                breathBeforePlosive = true;
    }

    EXPECT_TRUE (breathBeforePlosive) << "no audible breath between two voiced stretches just before a plosive\n"
                                      << juce::JSON::toString (json);
}
