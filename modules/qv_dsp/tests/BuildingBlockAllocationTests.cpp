// The real-time helpers must not allocate in their process calls: the counting operator new
// of CountingOperatorNew.h counts inside a ScopedNoAllocation on the current thread.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/CountingOperatorNew.h>
#include <support/TestAudio.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
const juce::dsp::ProcessSpec stereoSpec { rate, (juce::uint32) blockSize, 2 };

// noise takes its length in seconds, so blockSize / rate (512 / 48000, about 10.7 ms) is what
// yields one block of samples.
juce::AudioBuffer<float> block (int channels = 2)
{
    return qv_test::audio::noise (rate, blockSize / rate, 0.3f, channels, 7);
}

// Each helper runs a while (with its parameters changing) inside the guard.
TEST (BuildingBlockRealTimePaths, mixingAndGainHelpersDoNotAllocate)
{
    // Construction, prepare and the first settings come before the guard, because they may
    // allocate; only what runs per block is held to zero.
    qv_dsp::WidthProcessor width;
    width.prepare (stereoSpec);
    qv_dsp::DryWetMixerBase<float> mixer (64);
    mixer.prepare (stereoSpec);
    mixer.setWetLatency (32.0f);
    qv_dsp::DryWetAdder adder;
    adder.prepare (stereoSpec);
    qv_dsp::Declicker declicker;
    declicker.prepare (stereoSpec);
    declicker.setRampLength (0.002);
    qv_dsp::GainRider rider;
    rider.prepare (stereoSpec);
    qv_dsp::GainMatchProcessor matcher;
    matcher.prepare (stereoSpec);
    matcher.setReferenceDelay (100);
    qv_dsp::TransientDetector detector;
    detector.prepare (stereoSpec);
    qv_dsp::PeakHoldBank peaks (10);
    peaks.prepare (stereoSpec);
    qv_dsp::LatencyDelay latency (nullptr);
    latency.prepare (stereoSpec);
    qv_dsp::PlayPositionJumpDetector jumps;

    auto audio = block();
    auto wet = block();
    const auto reference = block();
    juce::dsp::AudioBlock<float> audioBlock (audio), wetBlock (wet);
    juce::dsp::AudioBlock<const float> referenceBlock (reference);

    // Counting starts here, so the buffers and the AudioBlocks over them have to exist already.
    // Anything added below this line is counted too.
    qv_test::ScopedNoAllocation guard;
    for (int i = 0; i < 40; ++i)
    {
        width.setWidthPercent ((float) (i % 5) * 25.0f);
        width.process (juce::dsp::ProcessContextReplacing<float> (audioBlock));
        mixer.setWetMixProportion ((float) (i % 3) * 0.5f);
        // The proportion repeats every 3 passes and the rule every 8, so the 40 passes meet each
        // of the 24 pairs at least once.
        mixer.setMixingRule (i % 8);
        mixer.pushDrySamples (referenceBlock);
        mixer.mixWetSamples (wetBlock);
        adder.setMix (i % 4, 0.5f, -6.0f, -3.0f);
        adder.process (audioBlock, wetBlock);
        // Fades start in passes 0, 10, 20 and 30. The nine passes after each run the declicker
        // without a new start.
        if (i % 10 == 0)
            declicker.startFadeOut();
        declicker.process (audioBlock);
        declicker.computeGains (blockSize);
        rider.process (audioBlock);
        matcher.copyToReference (referenceBlock);
        // The one-block call works with the reference copied in the line before; the two-block
        // call gets its reference directly. Both forms need to stay free of allocations.
        matcher.process (audioBlock);
        matcher.process (referenceBlock, audioBlock);
        detector.processFlushingDenormals (wetBlock);
        detector.processMixed (referenceBlock);
        // The window changes on each pass, from 200 to 239 samples, so a change of length is
        // measured as well as the steady state.
        peaks.setWindowSamples (200 + i);
        peaks.process (wetBlock);
        latency.setLatency (i % 7);
        latency.process (audioBlock);
        // Each position follows the last by exactly one block, as in steady playback. The cast
        // comes before the product, which is therefore computed in 64 bits.
        jumps.update ((juce::int64) i * blockSize, blockSize);
        jumps.consumeJump();
    }
    EXPECT_EQ (guard.getCount(), 0u);
}

TEST (BuildingBlockRealTimePaths, splittersAndDiffuserDoNotAllocate)
{
    qv_dsp::SplitController controller (4);
    controller.prepare (stereoSpec);
    controller.getFrequencySplitter().splitBand (0, 1000.0f);
    qv_dsp::Diffuser diffuser;
    diffuser.prepare (stereoSpec);
    diffuser.setDelayRange (juce::NormalisableRange<float> (50.0f, 900.0f));

    auto audio = block();
    auto detection = block();
    juce::AudioBuffer<float> sum (2, blockSize);
    juce::dsp::AudioBlock<float> audioBlock (audio), detectionBlock (detection), sumBlock (sum);

    qv_test::ScopedNoAllocation guard;
    // The mode changes at passes 20 and 120, which leaves 100 blocks and then 80 blocks for a
    // switch to settle before the next event or the final check.
    for (int i = 0; i < 200; ++i)
    {
        if (i == 20)
            controller.setSplitMode (1);
        if (i == 120)
            controller.setSplitMode (0);
        // Both splitters are changed in all passes, whichever mode is active, so their setters are
        // measured in both modes.
        controller.getTransientSplitter().setSolo (0, i % 2 == 0);
        controller.getFrequencySplitter().getBand (0).setMuted (i % 3 == 0);
        controller.process (detectionBlock, audioBlock);
        controller.sumSplits (sumBlock, true);
        diffuser.process (audioBlock);
    }
    EXPECT_EQ (guard.getCount(), 0u);
    EXPECT_EQ (controller.getSplitMode(), 0); // both switches happened inside the guard
}
} // namespace
