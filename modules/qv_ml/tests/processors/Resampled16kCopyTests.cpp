/*
 * Checks that one shared 16 kHz copy can stand in for the separate resampling of detection and
 * pitch. The two helpers produce what each processor makes by itself, channel 0 for detection and
 * the channel mix for pitch, and the first test compares them with the two parts of
 * Resampled16kCopy. The second test lists the inputs for which make() must return nothing.
 */
#include "ProcessorTestSupport.h"

#include <qv_ml/qv_ml.h>

#include <gmock/gmock.h>

using namespace qv_ml_test;

namespace
{
/** What detection resampled on its own: channel 0 of the whole block. */
std::vector<float> detectionOnItsOwn (const juce::AudioBuffer<float>& block, double rate)
{
    qv_ml::DetectionModelProcessor detection;
    juce::AudioBuffer<float> copy (block);
    std::vector<float> samples;
    detection.resampleTo16k (copy, samples, rate);
    return samples;
}

/** What pitch resampled on its own: the mix of the channels. */
std::vector<float> pitchOnItsOwn (const juce::AudioBuffer<float>& block, double rate)
{
    qv_ml::CrepeProcessor pitch;
    auto mono = qv_ml::CrepeProcessor::mixToMono (
        juce::dsp::AudioBlock<const float> (block.getArrayOfReadPointers(), (size_t) block.getNumChannels(), (size_t) block.getNumSamples()));
    // The mix is resampled in place, so the length for the returned vector is read from it
    // afterwards.
    pitch.resampleTo16kIfNeeded (mono, rate);
    return { mono.getReadPointer (0), mono.getReadPointer (0) + mono.getNumSamples() };
}
} // namespace

TEST (Resampled16kCopy, givesDetectionAndPitchWhatEachResampledOnItsOwn)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
        double seconds;
        bool equalChannels;
    };

    // 1 s plus 7 samples is 44107 samples, which correspond to about 16002.5 at 16 kHz, so the
    // output length has to be rounded.
    const Case cases[] = {
        { "48 kHz mono", 48000.0, 1, 2.0, false },
        { "44.1 kHz stereo", 44100.0, 2, 1.5, false },
        { "48 kHz stereo, equal channels", 48000.0, 2, 1.0, true },
        { "44.1 kHz, a length that does not divide", 44100.0, 1, 1.0 + 7.0 / 44100.0, false },
        { "22.05 kHz stereo, upwards", 22050.0, 2, 0.5, false },
        { "a few milliseconds", 48000.0, 1, 0.004, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto block = tones (c.rate, c.seconds, c.channels);
        // tones() gives each channel its own pitch, so equal channels must be made by copying.
        if (c.equalChannels)
            block.copyFrom (1, 0, block, 0, 0, block.getNumSamples());

        const auto copy = qv_ml::Resampled16kCopy::make (block, c.rate);
        ASSERT_TRUE (copy.has_value());
        // Pointwise also fails when the lengths differ, so a missing or extra sample at the end is
        // noticed.
        EXPECT_THAT (copy->channelZero, ::testing::Pointwise (::testing::FloatNear (1.0e-6f), detectionOnItsOwn (block, c.rate)));
        EXPECT_THAT (copy->mix, ::testing::Pointwise (::testing::FloatNear (1.0e-6f), pitchOnItsOwn (block, c.rate)));
        // Two empty vectors would match each other above; this makes sure that something was
        // compared.
        EXPECT_FALSE (copy->channelZero.empty());
    }
}

TEST (Resampled16kCopy, isNotMadeWhereTheStepsResampleDifferently)
{
    // At 16 kHz pitch leaves the samples as they are while detection still resamples them.
    EXPECT_FALSE (qv_ml::Resampled16kCopy::make (tones (16000.0, 1.0, 1), 16000.0).has_value());
    EXPECT_FALSE (qv_ml::Resampled16kCopy::make (juce::AudioBuffer<float> (1, 0), 48000.0).has_value());
    EXPECT_FALSE (qv_ml::Resampled16kCopy::make (tones (48000.0, 0.1, 1), 0.0).has_value());
    // A NaN rate compares false with everything, so a plain check for rates of zero or less would
    // let it through.
    EXPECT_FALSE (qv_ml::Resampled16kCopy::make (tones (48000.0, 0.1, 1), std::nan ("")).has_value());
}
