/*
 * Tests the path from audio samples to a drawn level history. Processors reduce runs of samples to
 * one normalised level, smooth it and write it to a ring, from which the view components draw
 * columns. The helpers set a known number of samples per value, make a 1 kHz sine and push it, so
 * the tests can predict how many values arrive. The dual variants run two traces side by side
 * through one shared interface. Attaching a processor to a view sets the ring size from the view's
 * width, so the size has to be set first.
 */
#include <qv_gui/qv_gui.h>

#include <support/AllocationCounter.h>
#include <support/GuiTestWindow.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qv_gui;

/** A processor at 48 kHz whose values each take `perValue` samples (480 s over 48000 x 480 / perValue values). */
void setUp (EnvelopeAnalyzerProcessorBase& processor, int numValues, int perValue)
{
    processor.prepare ({ 48000.0, 512, 2 });
    processor.setNumValues (numValues);
    // Inverts samples per value = 480 / scale x sample rate / values. For 400 values of 480
    // samples the scale is 120, and 480 / 120 x 48000 / 400 gives 480 again.
    processor.setScale (480.0f * 48000.0f / (float) (numValues * perValue) / 1.0f);
}

std::vector<float> sine (int samples, float amplitude)
{
    std::vector<float> out ((size_t) samples);
    // One period is 48 samples, so a value of 480 samples covers ten whole periods and its RMS
    // does not depend on the phase.
    for (int i = 0; i < samples; ++i)
        out[(size_t) i] = amplitude * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 48000.0f);
    return out;
}

void push (EnvelopeAnalyzerProcessor& processor, const std::vector<float>& samples, int channels = 1)
{
    // Both channels point at the same samples, so channels may be 1 or 2 at most. The block only
    // refers to the vector, which has to outlive the call.
    const float* pointers[] = { samples.data(), samples.data() };
    processor.pushBlock (juce::dsp::AudioBlock<const float> (pointers, (size_t) channels, samples.size()));
}

TEST (EnvelopeProcessor, aFullScaleSineSettlesAtMinus3DbAndSilenceAtTheBottom)
{
    EnvelopeAnalyzerProcessor processor;
    setUp (processor, 400, 480);
    EXPECT_EQ (processor.getSamplesPerValue(), 480);

    const auto loud = sine (480 * 200, 1.0f);
    {
        // The sine is built before the guard, so its own allocation is not counted and only the
        // push is measured.
        qv_test::ScopedNoAllocation guard;
        push (processor, loud, 2);
        EXPECT_EQ (guard.getCount(), 0u);
    }
    const auto& ring = processor.getValueBuffer (0);
    EXPECT_EQ (processor.getWriteIndex (0), 200);
    const auto range = processor.getLevelRange();
    // Index 200 holds the newest of 200 values, so the write index names the last slot written,
    // not the next free one. The RMS of a full-scale sine is 0.707, about -3 dB.
    EXPECT_NEAR (ring.getSample (0, 200), range.convertTo0to1 (-3.0f), 0.01f);
    EXPECT_GT (range.convertTo0to1 (-3.0f), 0.9f) << "-32 dB sits at the middle, so -3 dB is high up";
    EXPECT_LT (ring.getSample (0, 1), ring.getSample (0, 200)) << "the attack smooths the rise";

    push (processor, std::vector<float> (480 * 100, 0.0f));
    // The ring is held by reference and sees this push too. The match is exact because silence has
    // to land on the very bottom of the range.
    EXPECT_EQ (ring.getSample (0, processor.getWriteIndex (0)), 0.0f);

    juce::AudioBuffer<float> block (1, 480);
    block.clear();
    // An exact 0 also rules out a NaN or an infinity from taking the decibels of zero.
    EXPECT_EQ (processor.processBlock (block), 0.0f) << "a cleared block is silence";
}

TEST (EnvelopeProcessor, settingsDecideTheSamplesPerValueAndTheRingWrapsWithinItsSize)
{
    EnvelopeAnalyzerProcessor processor;
    EXPECT_EQ (processor.getSamplesPerValue(), 0) << "nothing prepared";
    push (processor, std::vector<float> (4096, 0.5f));
    EXPECT_EQ (processor.getWriteIndex (0), 0) << "no values while samples per value is 0";

    processor.prepare ({ 44100.0, 512, 1 });
    processor.setScale (2.0f);
    processor.setNumValues (100);
    // 480 / 2 x 44100 / 100 = 105840 samples. Here the scale is set before the number of values,
    // the reverse of setUp, and the result has to follow both.
    EXPECT_EQ (processor.getSamplesPerValue(), juce::roundToInt (480.0f / 2.0f * 44100.0f / 100.0f));

    setUp (processor, 10, 16);
    push (processor, std::vector<float> (16 * 25, 0.5f));
    // No value was written before, so the index starts at 0 and 25 values leave it at 5.
    EXPECT_EQ (processor.getWriteIndex (0), 25 % 10);
    EXPECT_EQ (processor.getValueBuffer (0).getSize(), 10);
    EXPECT_EQ (processor.getValueBuffer (0).getSample (0, 10), 0.0f) << "beyond the size";

    processor.setNumValues (4); // index 5 no longer fits
    EXPECT_EQ (processor.getWriteIndex (0), 0);
    processor.setNumValues (EnvelopeValueRing::capacity + 100);
    EXPECT_EQ (processor.getValueBuffer (0).getSize(), EnvelopeValueRing::capacity);
}

TEST (EnvelopeProcessor, theDualSetSetsUpBothAndKeepsOneRingPerTrace)
{
    DualEnvelopeAnalyzerProcessor dual;
    setUp (dual, 50, 64);
    dual.setAttackTime (1, 1);
    const auto loud = sine (64 * 20, 0.9f);
    const std::vector<float> quiet (64 * 20, 0.0f);
    const float* loudChannels[] = { loud.data() };
    const float* quietChannels[] = { quiet.data() };
    // The first block feeds trace 0 and the second trace 1. Giving them silence and a loud sine
    // shows up any mixing of the two.
    dual.pushBlocks (juce::dsp::AudioBlock<const float> (quietChannels, 1, quiet.size()),
                     juce::dsp::AudioBlock<const float> (loudChannels, 1, loud.size()));
    EXPECT_EQ (dual.getWriteIndex (0), 20);
    EXPECT_EQ (dual.getWriteIndex (1), 20);
    EXPECT_EQ (dual.getValueBuffer (0).getSample (0, 20), 0.0f);
    EXPECT_GT (dual.getValueBuffer (1).getSample (0, 20), 0.8f);
    EXPECT_EQ (dual.getProcessor (0).getSamplesPerValue(), dual.getProcessor (1).getSamplesPerValue());
}

TEST (EnvelopeHistory, newValuesBecomeColumnsAndTheNewestIsDrawnAtTheRightEdge)
{
    EnvelopeAnalyzerProcessor processor;
    EnvelopeAnalyzerComponentBase view;
    view.setSize (200, 100);
    view.setProcessor (&processor);
    EXPECT_EQ (processor.getValueBuffer (0).getSize(), 200) << "one value per column";
    setUp (processor, 200, 32);

    push (processor, std::vector<float> (32 * 10, 0.0f));
    push (processor, sine (32 * 30, 1.0f));
    view.drawNewValues();
    // 10 silent and 30 loud values make 40 columns, the silent ones on the left of the history.
    EXPECT_EQ (view.getReadPosition(), 40);
    const auto& history = view.getHistoryImage();
    EXPECT_EQ (history.getPixelAt (5, 99), qv_laf::getColour (qv_laf::grey6)) << "silence fills nothing";
    EXPECT_EQ (history.getPixelAt (38, 20), juce::Colour (juce::Colours::white)) << "a loud column reaches high up";

    // The newest column sits at the right edge of the painted view.
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    EXPECT_GT (image.getPixelAt (198, 20).getBrightness(), 0.9f);
    // The 40 columns reach back only to about x = 160, so x = 150 lies before the first value and
    // stays dark.
    EXPECT_LT (image.getPixelAt (150, 20).getBrightness(), 0.2f);

    // Heights map back onto the level range.
    EXPECT_FLOAT_EQ (view.yToLevel (0), 0.0f);
    EXPECT_FLOAT_EQ (view.yToLevel (100), -72.0f);
    EXPECT_FLOAT_EQ (view.yToLevel (500), -72.0f);
    // The scale is skewed: a linear one would give -36 dB at half height.
    EXPECT_NEAR (view.yToLevel (50), -32.0f, 0.1f);

    view.setFrozen (true);
    EXPECT_TRUE (view.isFrozen());
    view.setFrozen (false);
    EXPECT_FALSE (view.isFrozen());
}

TEST (EnvelopeHistory, theDualViewsDrawBothTracesInTheirColours)
{
    DualEnvelopeAnalyzerProcessor dual;
    DualEnvelopeAnalyzerComponent view;
    DEACNeutral neutral;
    // The casts give both pointers one type, without which the braced list has no common element
    // type to loop over.
    for (auto* v : { (EnvelopeAnalyzerComponentBase*) &view, (EnvelopeAnalyzerComponentBase*) &neutral })
    {
        v->setSize (100, 100);
        v->setProcessor (&dual);
    }
    setUp (dual, 100, 32);
    const auto loud = sine (32 * 30, 1.0f);
    const auto soft = sine (32 * 30, 0.01f);
    const float* loudChannels[] = { loud.data() };
    const float* softChannels[] = { soft.data() };
    dual.pushBlocks (juce::dsp::AudioBlock<const float> (loudChannels, 1, loud.size()),
                     juce::dsp::AudioBlock<const float> (softChannels, 1, soft.size()));

    // Both views read the same rings, so drawing the first must not use up the values for the
    // second.
    view.drawNewValues();
    neutral.drawNewValues();
    const auto heights = view.getHeightsAt (99 - 1);
    EXPECT_LT (heights.first, 15) << "the loud trace is near the top";
    // An amplitude of 0.01 lies 40 dB below the first trace, hence the clear gap between the
    // lines.
    EXPECT_GT (heights.second, heights.first + 20);

    const auto& history = view.getHistoryImage();
    EXPECT_GT (history.getPixelAt (25, 95).getAlpha(), 0) << "the first trace is filled below its line";
    const auto& lines = neutral.getHistoryImage();
    EXPECT_EQ (lines.getPixelAt (25, 95).getAlpha(), 0) << "the neutral view draws lines only";
    // With 30 columns numbered 0 to 29 and the newest shown at x = 99, view position 95 is history
    // column 25, the one read next.
    const auto top = neutral.getHeightsAt (99 - 4);
    const auto drawn = lines.getPixelAt (25, top.first);
    const auto expected = neutral.findColour (DEACNeutral::firstNeutralLineColourId);
    EXPECT_GT (drawn.getAlpha(), 200);
    // Only the hue is compared, and loosely, so that blending along the line does not matter.
    EXPECT_NEAR (drawn.getHue(), expected.getHue(), 0.02f);
}
} // namespace
