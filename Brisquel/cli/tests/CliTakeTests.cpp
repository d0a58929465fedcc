// The built standalone program on takes that are short or Ogg Vorbis, run as a child process.
#include "../../files/tests/EncodedTestFile.h"
#include "CliProgramRun.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class CliTakeTest : public qv_test::TempHomeTest
{
protected:
    /** Spoken words, at espeak's rate. */
    juce::AudioBuffer<float> speech (double& rate)
    {
        const auto file = home().getChildFile ("spoken.wav");
        EXPECT_TRUE (qv_test::audio::speak ("Seven silver swans swam silently seaward.", file)) << "espeak-ng could not speak";
        return qv_test::audio::readFile (file, &rate);
    }

    juce::File out (const juce::String& name) const { return home().getChildFile ("out").getChildFile (name); }
};
} // namespace

TEST_F (CliTakeTest, theNoiseOfAShortTakeIsWhatTheVoiceLeavesOut)
{
    // The stand-in models return the voice as it came, so the isolated noise is near silence
    // for a take of any length. Each take is cut from the middle of a word: it stops mid-sound.
    double rate = 0.0;
    const auto spoken = speech (rate);
    ASSERT_GT (spoken.getNumSamples(), (int) rate);
    for (const auto seconds : { 0.03, 0.06, 0.1, 0.5 })
    {
        SCOPED_TRACE (seconds);
        const auto length = (int) (seconds * rate);
        juce::AudioBuffer<float> take (1, length);
        take.copyFrom (0, 0, spoken, 0, (int) (0.5 * rate), length);
        const auto name = juce::String (juce::roundToInt (seconds * 1000.0)) + "ms";
        const auto input = home().getChildFile ("in").getChildFile (name + ".wav");
        input.getParentDirectory().createDirectory();
        ASSERT_TRUE (qv_test::audio::writeWav (input, take, rate, 24));

        const auto result = cli_program_run::run (
            { "--input", input.getFullPathName(), "--output", out (name + ".wav").getFullPathName(), "--export-noise" }, 300000);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto voice = qv_test::audio::readFile (out (name + ".wav"));
        const auto noise = qv_test::audio::readFile (out (name + "_noise.wav"));
        ASSERT_EQ (noise.getNumSamples(), length);
        const auto takeLevel = take.getRMSLevel (0, 0, length);
        EXPECT_GT (voice.getRMSLevel (0, 0, voice.getNumSamples()), 0.3f * takeLevel) << "the processed voice is missing";
        EXPECT_LT (noise.getRMSLevel (0, 0, length), 0.1f * takeLevel) << "the noise holds the voice";
    }
}

TEST_F (CliTakeTest, anOggVorbisTakeIsReadWholeAndTranscodedOnImport)
{
    // Two seconds of a tone at 48 kHz: the rate the encoder takes.
    constexpr double rate = 48000.0;
    const auto spoken = qv_test::audio::sine (rate, 2.0, 220.0, 0.3f);
    const auto input = home().getChildFile ("in/take.ogg");
    input.getParentDirectory().createDirectory();
    ASSERT_TRUE (encoded_test_file::write (input, spoken, (int) rate, "libvorbis")) << "this FFmpeg has no Vorbis encoder";

    ::setenv ("QV_LOG_LEVEL", "INFO", 1);
    const auto result = cli_program_run::run ({ "--input", input.getFullPathName(), "--output", out ("take.wav").getFullPathName() }, 300000);
    ::unsetenv ("QV_LOG_LEVEL");
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto voice = qv_test::audio::readFile (out ("take.wav"));
    EXPECT_EQ (voice.getNumSamples(), spoken.getNumSamples());
    EXPECT_GT (voice.getRMSLevel (0, 0, voice.getNumSamples()), 0.3f * spoken.getRMSLevel (0, 0, spoken.getNumSamples()));
    const auto log = home().getChildFile (".config/Quorvane/Brisquel/logs/Brisquel.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("Transcoded to: ")) << log;
}
