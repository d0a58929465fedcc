/*
 * Checks the level history, the spectrum analyser, the frequency scale and the gain meter by
 * feeding known signals or values and comparing the results with figures worked out by hand. The
 * spectrum tests stop the analysis first and then push samples and, where they need levels,
 * compute the bands themselves, which makes the outcome independent of thread timing. One test
 * drives both analysers' audio side under an allocation counter.
 */
#include <qv_gui/qv_gui.h>

#include <support/AllocationCounter.h>
#include <support/CountingOperatorNew.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qv_gui;

// Both channels point at the same samples, so the level does not depend on how the analyser
// combines them.
void pushConstant (EnvelopeAnalyzerComponent& analyser, float value, int samples)
{
    std::vector<float> block ((size_t) samples, value);
    const float* channels[] = { block.data(), block.data() };
    analyser.pushBlock (channels, 2, 0, samples);
}

TEST (EnvelopeAnalyzer, keepsOneValuePerColumnAndNeverWritesPastItsRing)
{
    struct Case
    {
        const char* name;
        int width;
        int expectedRing;
    };
    // 1000 Hz and 1 ms per pixel: one step every 5 samples.
    const Case cases[] = { { "narrow", 100, 100 }, { "wider than the ring", 20000, EnvelopeAnalyzerComponent::ringCapacity } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EnvelopeAnalyzerComponent analyser;
        analyser.setSize (c.width, 50);
        analyser.setSampleRate (1000.0);
        analyser.setMillisecondsPerPixel (1.0f);
        int largestIndex = 0;
        // 80 blocks of 512 samples make 40960 samples, or 8192 steps, enough to go round a ring of
        // 100 more than eighty times. The index is read only between blocks; a block is 102.4
        // steps, so in the small ring the reading moves on by about two each time and sweeps
        // nearly all of it.
        for (int block = 0; block < 80; ++block)
        {
            pushConstant (analyser, 0.5f, 512);
            largestIndex = juce::jmax (largestIndex, analyser.getWriteIndex());
        }
        EXPECT_LT (largestIndex, c.expectedRing);
        EXPECT_GT (largestIndex, c.expectedRing / 2) << "the ring is used in full";
    }
}

TEST (EnvelopeAnalyzer, silenceLeavesTheMaximumAtATenthAndTheOutlineShowsAValuePerFivePixels)
{
    EnvelopeAnalyzerComponent analyser;
    analyser.setSize (100, 50);
    EXPECT_TRUE (analyser.createEnvelopePath().isEmpty()) << "nothing before the audio side has run";
    analyser.setSampleRate (1000.0);
    analyser.setMillisecondsPerPixel (1.0f);
    // 2000 samples are 400 steps, four times the width, so the history holds nothing but silence
    // when the maximum is read.
    pushConstant (analyser, 0.0f, 2000);
    EXPECT_FLOAT_EQ (analyser.getRunningMaximum(), 0.1f);

    // Levels that settle at 0.1 then draw at full height.
    pushConstant (analyser, 0.1f, 5000);
    const auto path = analyser.createEnvelopePath();
    int points = 0;
    // Starts at the component's height, the bottom edge. Y grows downwards, so the highest point
    // is the smallest y.
    float highest = 50.0f;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo)
        {
            ++points;
            highest = juce::jmin (highest, it.y1);
        }
    EXPECT_EQ (points, 20 + 1) << "20 values and the bottom-left corner";
    EXPECT_NEAR (highest, 0.0f, 0.5f);
}

TEST (FrequencyAnalyzer, aSineLandsInTheBandOfItsBinAndSilenceInNone)
{
    FrequencyAnalyzerComponent analyser;
    analyser.stopAnalysis(); // the bands are computed here, not on the FFT thread

    for (int i = 0; i < FrequencyAnalyzerComponent::fftSize; ++i)
        analyser.pushSample (0.0f);
    // One sample more than fftSize: the test relies on the full block being handed over by then.
    // The loops further down reach the same count with <=.
    analyser.pushSample (0.0f);
    ASSERT_TRUE (analyser.isBlockReady());
    analyser.computeBands();
    for (int b = 0; b < FrequencyAnalyzerComponent::numBands; ++b)
        ASSERT_EQ (analyser.getBandLevel (b), 0.0f) << b;

    // 1 kHz at 40 kHz (20 kHz is the top of the scale): bin 409.
    FrequencyAnalyzerComponent tone;
    tone.stopAnalysis();
    for (int i = 0; i <= FrequencyAnalyzerComponent::fftSize; ++i)
        tone.pushSample (0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 40000.0f));
    ASSERT_TRUE (tone.isBlockReady());
    tone.computeBands();
    // Band 0 is the first candidate and the comparison is strict, so the lowest of equally loud
    // bands would win.
    int loudest = 0;
    for (int b = 1; b < FrequencyAnalyzerComponent::numBands; ++b)
        if (tone.getBandLevel (b) > tone.getBandLevel (loudest))
            loudest = b;
    // A range excludes its end, so contains alone would reject a band that stops exactly at 409.
    // The second condition accepts that neighbour, as the tone falls between bins.
    EXPECT_TRUE (FrequencyAnalyzerComponent::getBinsOfBand (loudest).contains (409)
                 || FrequencyAnalyzerComponent::getBinsOfBand (loudest).getEnd() == 409);
    EXPECT_GT (tone.getBandLevel (loudest), 0.5f);
}

TEST (FrequencyAnalyzer, aWaitingBlockIsNeverOverwrittenByLaterSamples)
{
    FrequencyAnalyzerComponent analyser;
    analyser.stopAnalysis();
    for (int i = 0; i <= FrequencyAnalyzerComponent::fftSize; ++i)
        analyser.pushSample (1.0f);
    ASSERT_TRUE (analyser.isBlockReady());
    // computeBands is deliberately not called, so the block stays waiting. Zeros after a block of
    // ones would change this magnitude if they got through, hence the exact comparison.
    const float firstMagnitude = analyser.getBandMagnitude (0);

    // While the block waits, later samples leave the FFT data alone.
    for (int i = 0; i < 3 * FrequencyAnalyzerComponent::hop; ++i)
        analyser.pushSample (0.0f);
    EXPECT_EQ (analyser.getBandMagnitude (0), firstMagnitude);
}

TEST (Analysers, theAudioSideNeverAllocates)
{
    EnvelopeAnalyzerComponent envelope;
    envelope.setSize (300, 40);
    envelope.setSampleRate (48000.0);
    FrequencyAnalyzerComponent spectrum;
    spectrum.stopAnalysis();
    juce::AudioBuffer<float> block (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, std::sin ((float) i * 0.05f));

    // Counting starts here, after the sizes, the sample rate and the test buffer are set up,
    // because those steps may allocate.
    const qv_test::ScopedNoAllocation guard;
    for (int n = 0; n < 64; ++n) // past a full FIFO and several hand-overs
    {
        envelope.pushBlock (block.getArrayOfReadPointers(), 2, 0, 512);
        spectrum.pushBlock (block);
    }
    EXPECT_EQ (guard.getCount(), 0u);
}

TEST (FrequencyScale, axisEndsAndLogarithmicRanges)
{
    EXPECT_EQ (frequencyScale::frequencyToX (20.0f, 500.0f), 0);
    // On a logarithmic axis from 20 to 20000 Hz, 10000 Hz lies at log(500) / log(1000), about 0.9.
    EXPECT_NEAR (frequencyScale::frequencyToProportion (10000.0f), 0.9f, 0.01f);
    // The middle of a logarithmic axis is the geometric mean of its ends, here about 632 Hz; for
    // 100 to 10000 below it is 1000.
    EXPECT_NEAR (frequencyScale::proportionToFrequency (0.5f), std::sqrt (20.0f * 20000.0f), 0.1f);
    const auto range = getFrequencyRange (100.0f, 10000.0f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 1000.0f, 0.1f);
    EXPECT_NEAR (range.convertTo0to1 (1000.0f), 0.5f, 1.0e-5f);
    EXPECT_EQ (range.snapToLegalValue (5.0f), 100.0f);
    EXPECT_EQ (FrequencyAnalyzerComponent::AnalyserNumberComponent::labelFor (10000, true), "10 KHz");
    EXPECT_EQ (FrequencyAnalyzerComponent::AnalyserNumberComponent::labelFor (500, false), "500");
}

TEST (GainMultiMeter, placesTheValueOnItsOwnScaleWithMargins)
{
    float gain = 6.0f;
    GainMultiMeter meter (&gain);
    meter.setSize (60, 100);
    // 6 units move the value 10 pixels up from the centre at 50. Values of 100 and -100 would
    // leave the component at that rate, so they are held at the margins, 10 pixels from either
    // edge.
    EXPECT_FLOAT_EQ (meter.valueToY (6.0f), 40.0f);
    EXPECT_FLOAT_EQ (meter.valueToY (0.0f), 50.0f);
    EXPECT_FLOAT_EQ (meter.valueToY (100.0f), 10.0f);
    EXPECT_FLOAT_EQ (meter.valueToY (-100.0f), 90.0f);
}
} // namespace
