// Recover Highs and Recover Lowend through the built program, with the real worker and its
// stand-in bandwidth models, on a machine without a graphics adapter.
#include "CliProgramRun.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
class CliBandwidthTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        ::setenv ("QV_LOG_LEVEL", "INFO", 1);
    }

    void TearDown() override
    {
        ::unsetenv ("QV_LOG_LEVEL");
        qv_test::TempHomeTest::TearDown();
    }

    /** Runs the program on the input with the two amounts and gives the processed file's samples
        and rate; the console and every log that the program and its worker wrote go into `text`. */
    juce::AudioBuffer<float> render (const juce::File& input, const char* highs, const char* lows, juce::String& text, double& rate)
    {
        const auto output = home().getChildFile ("out").getChildFile (juce::String (highs) + "_" + juce::String (lows) + ".wav");
        logFolder().deleteRecursively(); // each run's logs alone
        const auto run = cli_program_run::run ({ "--input", input.getFullPathName(), "--output", output.getFullPathName(), "--param",
                                                 juce::String ("RecoverHighsAmount=") + highs, "--param",
                                                 juce::String ("RecoverLowend=") + lows },
                                               300000);
        text = run.output;
        EXPECT_TRUE (run.started);
        EXPECT_TRUE (run.finished);
        EXPECT_EQ (run.exitCode, 0) << text;

        for (const auto& log : logFolder().findChildFiles (juce::File::findFiles, false, "*.log"))
            text << "\n" << log.getFileName() << ":\n" << log.loadFileAsString();

        return qv_test::audio::readFile (output, &rate);
    }

    juce::File logFolder() const { return home().getChildFile (".config/Quorvane/Brisquel/logs"); }

    /** Level in dB of one band of the first channel: four second-order filters in a row. */
    static double bandLevelDb (const juce::AudioBuffer<float>& audio, double sampleRate, bool high, double hz)
    {
        juce::AudioBuffer<float> band;
        band.makeCopyOf (audio);
        for (int stage = 0; stage < 4; ++stage)
        {
            juce::IIRFilter filter;
            filter.setCoefficients (high ? juce::IIRCoefficients::makeHighPass (sampleRate, hz) : juce::IIRCoefficients::makeLowPass (sampleRate, hz));
            filter.processSamples (band.getWritePointer (0), band.getNumSamples());
        }
        return juce::Decibels::gainToDecibels ((double) band.getRMSLevel (0, 0, band.getNumSamples()), -200.0);
    }
};
} // namespace

// Each amount adds its own band: the highs above the 3 kHz cut-off, the low end below 300 Hz.
TEST_F (CliBandwidthTest, eachRecoverAmountAddsItsBandWithoutAGraphicsCard)
{
    const auto input = home().getChildFile ("in/take.wav");
    input.getParentDirectory().createDirectory();
    ASSERT_TRUE (qv_test::audio::speak ("The quick brown fox jumps over the lazy dog. Then it takes a breath and speaks again.", input))
        << "espeak-ng could not speak";

    juce::String text;
    double rate = 0.0;
    const auto neither = render (input, "0", "0", text, rate);
    ASSERT_GT (neither.getNumSamples(), 0);
    EXPECT_FALSE (text.contains ("Bandwidth")) << "with both amounts at 0 no bandwidth step is asked for:\n" << text;

    struct Case
    {
        const char* name;
        const char* highs;
        const char* lows;
        bool highsRise; // else the low end rises
    } cases[] = {
        { "Recover Highs alone", "1", "0", true },
        { "Recover Lowend alone", "0", "1", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto processed = render (input, c.highs, c.lows, text, rate);
        ASSERT_EQ (processed.getNumSamples(), neither.getNumSamples());

        EXPECT_TRUE (text.contains ("Bandwidth step completed in ")) << text;
        EXPECT_TRUE (text.contains ("BandwidthExtensionProcessor: models on ONNX Runtime (CPU)")) << text;
        EXPECT_FALSE (text.contains ("skipped")) << text;
        EXPECT_FALSE (text.contains ("DirectML")) << text;

        const auto highRise = bandLevelDb (processed, rate, true, 3500.0) - bandLevelDb (neither, rate, true, 3500.0);
        const auto lowRise = bandLevelDb (processed, rate, false, 250.0) - bandLevelDb (neither, rate, false, 250.0);
        EXPECT_GT (c.highsRise ? highRise : lowRise, 2.0) << "highs " << highRise << " dB, low end " << lowRise << " dB";
        EXPECT_LT (c.highsRise ? lowRise : highRise, 0.5) << "highs " << highRise << " dB, low end " << lowRise << " dB";
    }
}
