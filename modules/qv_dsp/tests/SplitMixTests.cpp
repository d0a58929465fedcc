// Width, dry/wet mixing, smoothed values, automation points, the declicker, the gain helpers,
// the split processors and the diffuser.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <cmath>

namespace
{
// At this rate one millisecond is 48 samples, so the offsets used below, such as 480 for 10 ms and
// 24000 for half a second, are tied to it.
constexpr double rate = 48000.0;

TEST (WidthProcessor, targetsAndProcessing)
{
    struct Case
    {
        float percent, target, tolerance;
    };
    // The targets do not follow the percentage in a straight line: 25 gives about 0.269 and 75
    // about 0.744. A tolerance of 0 in the first case demands an exact 0. These processors are not
    // prepared, so the target has to be available before prepare.
    for (const auto& c : { Case { 0.0f, 0.0f, 0.0f }, Case { 25.0f, 0.269f, 0.002f }, Case { 50.0f, 0.501f, 0.002f }, Case { 75.0f, 0.744f, 0.002f },
                           Case { 100.0f, 1.0f, 1.0e-6f } })
    {
        qv_dsp::WidthProcessor width;
        width.setWidthPercent (c.percent);
        EXPECT_NEAR (width.getTargetWidth(), c.target, c.tolerance) << c.percent;
    }

    qv_dsp::WidthProcessor width;
    width.prepare ({ rate, 1024, 2 });
    width.setWidthPercent (0.0f);
    juce::AudioBuffer<float> opposite (2, 1024), mono (2, 1024);
    for (int i = 0; i < 1024; ++i)
    {
        // The first buffer holds nothing but difference between its channels, the second none at
        // all. Width 0 must therefore empty the first and leave the second as it was.
        const float v = std::sin ((float) i * 0.05f);
        opposite.setSample (0, i, v);
        opposite.setSample (1, i, -v);
        mono.setSample (0, i, v);
        mono.setSample (1, i, v);
    }
    const auto monoBefore = mono;
    juce::dsp::AudioBlock<float> oppositeBlock (opposite);
    width.process (juce::dsp::ProcessContextReplacing<float> (oppositeBlock));
    EXPECT_LT (opposite.getMagnitude (0, 480, 544), 1.0e-5f); // silent once the 10 ms glide is done
    // At the very start the glide has only begun, so the signal must still be heard. A jump
    // straight to width 0 would pass the silence check but fail here.
    EXPECT_GT (opposite.getMagnitude (0, 0, 100), 0.1f);

    qv_dsp::WidthProcessor again;
    again.prepare ({ rate, 1024, 2 });
    again.setWidthPercent (0.0f);
    juce::dsp::AudioBlock<float> monoBlock (mono);
    again.process (juce::dsp::ProcessContextReplacing<float> (monoBlock));
    for (int i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ (mono.getSample (1, i), monoBefore.getSample (1, i));

    // With one or three channels the samples come through bit for bit, although this processor was
    // prepared for two and still has a target of 0.
    for (int channels : { 1, 3 })
    {
        auto audio = qv_test::audio::noise (rate, 0.01, 0.5f, channels);
        const auto before = audio;
        juce::dsp::AudioBlock<float> block (audio);
        again.process (juce::dsp::ProcessContextReplacing<float> (block));
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (ch, i), before.getSample (ch, i));
    }
}

TEST (DryWetMixer, lawsLimitsAndFifo)
{
    struct Case
    {
        const char* name;
        int rule;
        float dry, wet;
    };
    // At a proportion of 0.5 the sine laws start from sin of 45 degrees = 0.7071; to the power 1.5
    // that is 0.5946, squared 0.5. The root laws give 0.5^0.5 = 0.7071 and 0.5^0.75 = 0.5946.
    // Balanced keeps both sides at full level in the middle. Rule 9 has no law of its own and
    // yields the linear values.
    const Case cases[] = {
        { "linear", 0, 0.5f, 0.5f },      { "balanced", 1, 1.0f, 1.0f },        { "sine 3 dB", 2, 0.7071f, 0.7071f },
        { "sine 4.5 dB", 3, 0.5946f, 0.5946f }, { "sine 6 dB", 4, 0.5f, 0.5f }, { "root 3 dB", 5, 0.7071f, 0.7071f },
        { "root 4.5 dB", 6, 0.5946f, 0.5946f }, { "other", 9, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv_dsp::DryWetMixerBase<float> mixer;
        mixer.setMixingRule (c.rule);
        mixer.setWetMixProportion (0.5f);
        EXPECT_NEAR (mixer.getDryVolumeTarget(), c.dry, 1.0e-4f);
        EXPECT_NEAR (mixer.getWetVolumeTarget(), c.wet, 1.0e-4f);
    }

    qv_dsp::DryWetMixerBase<double> mixer;
    mixer.setWetMixProportion (1.7);
    EXPECT_EQ (mixer.getWetMixProportion(), 1.0);
    mixer.setWetMixProportion (-0.2);
    EXPECT_EQ (mixer.getWetMixProportion(), 0.0);
    mixer.prepare ({ rate, 100, 2 });
    EXPECT_EQ (mixer.getFifoSize(), 128);

    // Linear at 0.5 with volumes jumped: out = 0.5 wet + 0.5 dry, the dry delayed by the latency.
    qv_dsp::DryWetMixerBase<float> delayed (16);
    delayed.prepare ({ rate, 64, 1 });
    delayed.setWetLatency (4.0f);
    // The jump skips the smoothing. With a glide the volumes would still be moving at sample 4,
    // and the exact comparison with 0.5 would not hold.
    delayed.setWetMixProportionAndJump (0.5f);
    juce::AudioBuffer<float> dry (1, 64), wet (1, 64);
    dry.clear();
    // A single 1 in the dry signal and nothing in the wet: what appears in the output is the
    // delayed dry path alone, 0.5 * 1 at index 4 and 0 at index 0.
    dry.setSample (0, 0, 1.0f);
    wet.clear();
    delayed.pushDrySamples (juce::dsp::AudioBlock<const float> (dry));
    delayed.mixWetSamples (juce::dsp::AudioBlock<float> (wet));
    EXPECT_FLOAT_EQ (wet.getSample (0, 4), 0.5f);
    EXPECT_FLOAT_EQ (wet.getSample (0, 0), 0.0f);
}

TEST (DryWetAdder, modes)
{
    struct Case
    {
        int mode;
        float dry, wet;
    };
    // The same arguments are read differently by each mode. Mode 0 uses the mix of 0.5 at equal
    // power, 0.7071 each; mode 1 keeps dry at 1 and takes wet from -6 dB, 10^(-6/20) = 0.5012;
    // mode 2 drops dry and takes wet from -3 dB, 0.7079. An unknown mode such as 7 gives 0 on both
    // sides.
    for (const auto& c : { Case { 0, 0.7071f, 0.7071f }, Case { 1, 1.0f, 0.5012f }, Case { 2, 0.0f, 0.7079f }, Case { 7, 0.0f, 0.0f } })
    {
        qv_dsp::DryWetAdder adder;
        adder.setMix (c.mode, 0.5f, -6.0f, -3.0f);
        EXPECT_NEAR (adder.getDryGainTarget(), c.dry, 1.0e-4f) << c.mode;
        EXPECT_NEAR (adder.getWetGainTarget(), c.wet, 1.0e-4f) << c.mode;
    }
    qv_dsp::DryWetAdder adder;
    adder.setMix (1, 0.0f, -100.0f, 0.0f);
    EXPECT_EQ (adder.getWetGainTarget(), 0.0f);
}

TEST (AutomationPoint, streamForm)
{
    juce::MemoryOutputStream out;
    qv_dsp::AutomationPoint (3, 0.5).write (out);
    // The layout is pinned byte for byte, so a change of field order, width or byte order fails
    // here even when write and read still agree with each other.
    const juce::uint8 expected[] = { 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F };
    ASSERT_EQ (out.getDataSize(), sizeof (expected));
    EXPECT_EQ (std::memcmp (out.getData(), expected, sizeof (expected)), 0);

    // With false the stream refers to the memory of out instead of copying it, so out has to stay
    // alive and unchanged while reading.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    const auto point = qv_dsp::AutomationPoint::read (in);
    ASSERT_NE (point, nullptr);
    EXPECT_EQ (point->getPosition(), 3);
    EXPECT_EQ (point->getValue(), 0.5);
    EXPECT_EQ (point->copy()->getValue(), 0.5);

    // One byte short of the full 12: reading must return null rather than a point with a half-read
    // value.
    juce::MemoryInputStream truncated (out.getData(), 11, false);
    EXPECT_EQ (qv_dsp::AutomationPoint::read (truncated), nullptr);
}

TEST (BlockChannelCopy, layouts)
{
    juce::AudioBuffer<float> mono (1, 8), stereo (2, 8), three (3, 8), toMono (1, 8), other (2, 7);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.25f, 8);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (three.getWritePointer (ch), (float) ch + 1.0f, 8);
    other.clear();

    juce::dsp::AudioBlock<float> stereoBlock (stereo), toMonoBlock (toMono), otherBlock (other);
    qv_dsp::copyBlockAdaptingChannels (juce::dsp::AudioBlock<float> (mono), stereoBlock);
    EXPECT_EQ (stereo.getSample (1, 5), 0.25f);
    // Several channels into one are averaged: (1 + 2 + 3) / 3 = 2.
    qv_dsp::copyBlockAdaptingChannels (juce::dsp::AudioBlock<float> (three), toMonoBlock);
    EXPECT_FLOAT_EQ (toMono.getSample (0, 2), 2.0f);
    // Three channels into two are not adapted; the destination is cleared instead. It still held
    // 0.25 from the first copy, so the 0 proves a real write.
    qv_dsp::copyBlockAdaptingChannels (juce::dsp::AudioBlock<float> (three), stereoBlock);
    EXPECT_EQ (stereo.getMagnitude (0, 8), 0.0f);
    qv_dsp::copyBlockAdaptingChannels (juce::dsp::AudioBlock<float> (mono), otherBlock);
    EXPECT_EQ (other.getMagnitude (0, 7), 0.0f);
}

TEST (Declicker, fadesOutCallsBackOnceAndFadesIn)
{
    qv_dsp::Declicker declicker;
    declicker.prepare ({ rate, 4096, 1 });
    // Half a second is 24000 samples each way. The gain falls from 1 by 1/24000 per sample, so it
    // is still 1/24000 at index 23998 and reaches 0 at 23999.
    declicker.setRampLength (0.5);
    int calls = 0;
    juce::int64 calledAt = -1, position = 0;
    declicker.onSilence = [&] { ++calls; };

    juce::AudioBuffer<float> audio (1, 4096);
    declicker.startFadeOut();
    std::vector<float> gains;
    for (int b = 0; b < 14; ++b)
    {
        // The block is scaled in place, so it is refilled with ones each time; what comes out is
        // then the gain curve itself.
        juce::FloatVectorOperations::fill (audio.getWritePointer (0), 1.0f, 4096);
        const int before = calls;
        declicker.process (juce::dsp::AudioBlock<float> (audio));
        for (int i = 0; i < 4096; ++i)
            gains.push_back (audio.getSample (0, i));
        if (calls != before)
            calledAt = position;
        position += 4096;
    }
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (calledAt, 5 * 4096); // the block holding sample 24000
    EXPECT_EQ (gains[23999], 0.0f);
    EXPECT_GT (gains[23998], 0.0f);
    for (int i = 24000; i < 6 * 4096; ++i)
        ASSERT_EQ (gains[(size_t) i], 0.0f) << i; // rest of that block muted
    // The rise is counted from sample 23999, not from the block where sound returns. At index
    // 24676 it has therefore already climbed 677 steps, about 0.028.
    EXPECT_NEAR (gains[6 * 4096 + 100], (6 * 4096 + 100 - 23999) / 24000.0f, 1.0e-3f);
    EXPECT_EQ (gains.back(), 1.0f);

    // Without a request the audio passes; without a callback installed it only dips.
    qv_dsp::Declicker idle;
    idle.prepare ({ rate, 512, 1 });
    auto noise = qv_test::audio::noise (rate, 512 / rate, 0.5f);
    const auto before = noise;
    idle.process (noise);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (noise.getSample (0, i), before.getSample (0, i));
    // Unprepared: 0 at the next sample and back at once; only the rest of that block is muted.
    qv_dsp::Declicker plain;
    int plainCalls = 0;
    plain.onSilence = [&] { ++plainCalls; };
    plain.startFadeOut();
    juce::AudioBuffer<float> ones (1, 8);
    for (int b = 0; b < 2; ++b)
    {
        juce::FloatVectorOperations::fill (ones.getWritePointer (0), 1.0f, 8);
        plain.process (juce::dsp::AudioBlock<float> (ones));
        EXPECT_EQ (ones.getMagnitude (0, 8), b == 0 ? 0.0f : 1.0f) << b;
    }
    EXPECT_EQ (plainCalls, 1);
}

TEST (GainHelpers, riderDetectorAndMatcher)
{
    qv_dsp::GainRider rider;
    // The tone below peaks at -20 dB, so a target of -9 dB asks for 11 dB, a factor of about 3.55.
    // The applied gain is only required to pass 2.5.
    rider.setTargetLevelDb (-9.0f);
    rider.prepare ({ rate, 4800, 1 });
    auto tone = qv_test::audio::sine (rate, 3.0, 200.0, 0.1f); // -20 dB peak
    for (int start = 0; start < tone.getNumSamples(); start += 4800)
        rider.process (juce::dsp::AudioBlock<float> (tone).getSubBlock ((size_t) start, 4800));
    EXPECT_NEAR (rider.getLastGainDb(), 11.0f, 0.5f); // the peak envelope ripples just below the peak
    EXPECT_GT (rider.getCurrentGain (0), 2.5f);

    qv_dsp::GainRider quietRider;
    quietRider.prepare ({ rate, 4800, 1 });
    auto quiet = qv_test::audio::sine (rate, 0.1, 200.0, 0.0005f); // -66 dB
    quietRider.process (juce::dsp::AudioBlock<float> (quiet));
    EXPECT_EQ (quiet.getMagnitude (0, quiet.getNumSamples()), 0.0f);

    qv_dsp::TransientDetector detector;
    detector.prepare ({ 44100.0, 200, 1 });
    // The 200 samples fall into segments 0 to 87, 88 to 175 and a last one of only 24 samples, 176
    // to 199.
    EXPECT_EQ (detector.getSegmentLength(), 88u);
    juce::AudioBuffer<float> ramp (2, 200);
    for (int i = 0; i < 200; ++i)
    {
        // Channel 0 is the louder one, and the expected 0.087, 0.175 and 0.199 are its values at
        // the segment ends. They are read from channel 1, so process replaces that channel with
        // the segment peaks.
        ramp.setSample (0, i, (float) i / 1000.0f);
        ramp.setSample (1, i, -(float) i / 2000.0f);
    }
    detector.process (juce::dsp::AudioBlock<float> (ramp));
    EXPECT_FLOAT_EQ (ramp.getSample (1, 0), 0.087f);   // segment 0: peak of samples 0 .. 87
    EXPECT_FLOAT_EQ (ramp.getSample (1, 100), 0.175f); // segment 1
    EXPECT_FLOAT_EQ (ramp.getSample (1, 199), 0.199f); // the short last one
    EXPECT_EQ (ramp.getSample (0, 0), 0.0f);           // below -20 dB

    auto steady = qv_test::audio::sine (44100.0, 2.0, 300.0, 0.5f);
    qv_dsp::TransientDetector steadyDetector;
    steadyDetector.prepare ({ 44100.0, 88200, 1 });
    steadyDetector.process (juce::dsp::AudioBlock<float> (steady));
    EXPECT_LT (steady.getSample (0, 88199), 0.5f);

    qv_dsp::GainMatchProcessor matcher;
    matcher.prepare ({ rate, 4800, 1 });
    for (int b = 0; b < 20; ++b)
    {
        auto processed = qv_test::audio::sine (rate, 0.1, 300.0, 0.3f);
        // The reference is taken before process changes the block in place. Both levels are then
        // equal, yet the expected target is about 1.3 rather than 1.
        matcher.copyToReference (juce::dsp::AudioBlock<float> (processed));
        matcher.process (juce::dsp::AudioBlock<float> (processed));
    }
    EXPECT_NEAR (matcher.getTargetGain (0), 1.3f, 0.05f);

    // A glide that reached 0 restarts without NaN.
    matcher.setGlideTimeMs (0);
    juce::AudioBuffer<float> reference (1, 4800), silent (1, 4800);
    reference.clear();
    silent.clear();
    for (int b = 0; b < 3; ++b)
    {
        auto loud = qv_test::audio::sine (rate, 0.1, 300.0, 0.3f);
        matcher.process (juce::dsp::AudioBlock<const float> (reference), juce::dsp::AudioBlock<float> (loud)); // gate closed: keeps its course
    }
    matcher.setGlideTimeMs (100);
    auto loud = qv_test::audio::sine (rate, 0.1, 300.0, 0.3f);
    auto reference2 = qv_test::audio::sine (rate, 0.1, 300.0, 0.3f);
    matcher.process (juce::dsp::AudioBlock<const float> (reference2), juce::dsp::AudioBlock<float> (loud));
    EXPECT_TRUE (std::isfinite (matcher.getCurrentGain (0)));
    EXPECT_TRUE (std::isfinite (loud.getSample (0, 4799)));
}

TEST (FrequencySplitProcessor, oneBandSumsToTheInput)
{
    // The argument is the number of band slots. One band is active from the start and the rest
    // wait for splitBand.
    qv_dsp::FrequencySplitProcessor splitter (4);
    splitter.prepare ({ rate, 512, 2 });
    ASSERT_EQ (splitter.getBandList().size(), 1);
    EXPECT_EQ (splitter.getBand (0).previous, nullptr);
    EXPECT_EQ (splitter.getBand (0).next, nullptr);

    auto audio = qv_test::audio::noise (rate, 512 / rate, 0.5f, 2);
    const auto input = audio;
    // JUCE leaves a new buffer's contents undefined, and sum is not cleared. The comparison below
    // thus relies on sumSplits overwriting it when given true.
    juce::AudioBuffer<float> sum (2, 512);
    juce::dsp::AudioBlock<float> block (audio), sumBlock (sum);
    splitter.process (block, block);
    splitter.sumSplits (sumBlock, true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (sum.getSample (ch, i), input.getSample (ch, i));

    splitter.removeBand (0); // the last active band stays
    EXPECT_EQ (splitter.getBandList().size(), 1);
}

TEST (FrequencySplitProcessor, splittingSumsFlatAndStateRoundTrips)
{
    qv_dsp::FrequencySplitProcessor splitter (3);
    splitter.prepare ({ rate, 512, 1 });
    // The lower part gets the 1000 Hz as its low pass, the upper part as its high pass. The return
    // value names a slot, while getBandList is ordered by frequency, so the two kinds of number
    // are not interchangeable.
    const int added = splitter.splitBand (0, 1000.0f);
    auto bands = splitter.getBandList();
    ASSERT_EQ (bands.size(), 2);
    EXPECT_EQ (bands[0]->getLowPassFrequency(), 1000.0f);
    EXPECT_EQ (bands[1]->getHighPassFrequency(), 1000.0f);
    EXPECT_EQ (bands[0]->next, bands[1]);
    EXPECT_EQ (bands[1]->previous, bands[0]);
    EXPECT_GE (added, 0);
    // Two Linkwitz-Riley bands sum to an all-pass: the magnitude of a tone stays.
    for (const float frequency : { 200.0f, 1000.0f, 2500.0f, 8000.0f })
    {
        SCOPED_TRACE (frequency);
        auto tone = qv_test::audio::sine (rate, 0.5, frequency, 0.5f);
        juce::AudioBuffer<float> sum (1, tone.getNumSamples());
        for (int start = 0; start < tone.getNumSamples(); start += 512)
        {
            const auto length = (size_t) std::min (512, tone.getNumSamples() - start);
            auto block = juce::dsp::AudioBlock<float> (tone).getSubBlock ((size_t) start, length);
            auto out = juce::dsp::AudioBlock<float> (sum).getSubBlock ((size_t) start, length);
            splitter.process (block, block);
            splitter.sumSplits (out, true);
        }
        // Only the second half is measured, after the filters have settled. A sine of amplitude
        // 0.5 has an RMS level of 0.5 / sqrt(2) = 0.354.
        EXPECT_NEAR (sum.getRMSLevel (0, 12000, 12000), 0.5f / std::sqrt (2.0f), 0.005f);
    }

    splitter.splitBand (1, 4000.0f);
    ASSERT_EQ (splitter.getBandList().size(), 3);
    const auto full = splitter.splitBand (0, 300.0f); // no slot left
    EXPECT_EQ (full, splitter.getBandList()[0]->getIndex());
    EXPECT_EQ (splitter.getBandList().size(), 3);

    // Solo of the middle band sends the others' solo gains to 0 within 10 ms.
    splitter.setBandSolo (true, splitter.getBandList()[1]->getIndex());
    // 512 samples are 10.7 ms, just longer than the glide's 480 samples, so one block is enough
    // for the gains to arrive exactly.
    auto block = qv_test::audio::noise (rate, 512 / rate, 0.1f);
    juce::dsp::AudioBlock<float> b (block);
    splitter.process (b, b);
    EXPECT_EQ (splitter.getBandList()[0]->getSoloGain(), 0.0f);
    EXPECT_EQ (splitter.getBandList()[1]->getSoloGain(), 1.0f);
    splitter.getBandList()[2]->setMuted (true);

    juce::ValueTree state ("state");
    splitter.saveState (state);
    splitter.saveState (state); // replaces its own child
    EXPECT_EQ (state.getNumChildren(), 1);
    // A plain copy of a ValueTree shares the same data and would change along with state.
    // createCopy makes an independent tree, which gives the later comparison something to fail
    // against.
    const auto stored = state.createCopy();

    qv_dsp::FrequencySplitProcessor restored (3);
    restored.restoreState (state);
    EXPECT_TRUE (state.isEquivalentTo (stored)); // reading leaves the tree alone
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (restored.getBand (i).isActive(), splitter.getBand (i).isActive());
        EXPECT_EQ (restored.getBand (i).isSolo(), splitter.getBand (i).isSolo());
        EXPECT_EQ (restored.getBand (i).isMuted(), splitter.getBand (i).isMuted());
        EXPECT_EQ (restored.getBand (i).getLowPassFrequency(), splitter.getBand (i).getLowPassFrequency());
        EXPECT_EQ (restored.getBand (i).getHighPassFrequency(), splitter.getBand (i).getHighPassFrequency());
    }
    EXPECT_EQ (restored.getBandList().size(), 3);
    EXPECT_EQ (restored.getBandList()[1]->previous, restored.getBandList()[0]);
}

TEST (FrequencySplitProcessor, removingKeepsTheChainWhole)
{
    qv_dsp::FrequencySplitProcessor splitter (4);
    splitter.prepare ({ rate, 512, 1 });
    splitter.splitBand (0, 1000.0f);
    splitter.splitBand (1, 4000.0f);
    splitter.splitBand (0, 300.0f);
    auto bands = splitter.getBandList();
    ASSERT_EQ (bands.size(), 4);

    // Every link agrees with the active list after the splits.
    for (int i = 0; i < bands.size(); ++i)
    {
        EXPECT_EQ (bands[i]->previous, i > 0 ? bands[i - 1] : nullptr) << i;
        EXPECT_EQ (bands[i]->next, i + 1 < bands.size() ? bands[i + 1] : nullptr) << i;
    }

    // Read before the removal. After cuts at 1000, 4000 and 300 Hz, bands[2] runs from 1000 to
    // 4000 Hz, and the band above has to take over its lower edge so that no gap opens.
    const float removedHighPass = bands[2]->getHighPassFrequency();
    splitter.removeBand (bands[2]->getIndex());
    // The list is a snapshot and must be fetched again after each change; until then it still
    // holds the removed band.
    bands = splitter.getBandList();
    ASSERT_EQ (bands.size(), 3);
    EXPECT_EQ (bands[2]->getHighPassFrequency(), removedHighPass);
    EXPECT_EQ (bands[1]->next, bands[2]);
    // The top band has no upper neighbour, so when it goes the band below opens to 20000 Hz.
    // Removing the lowest one likewise drops the next band's high pass to 20 Hz.
    splitter.removeBand (bands[2]->getIndex());
    EXPECT_EQ (splitter.getBandList()[1]->getLowPassFrequency(), 20000.0f);
    splitter.removeBand (splitter.getBandList()[0]->getIndex());
    EXPECT_EQ (splitter.getBandList()[0]->getHighPassFrequency(), 20.0f);
}

TEST (TransientSplitProcessor, gateSoloMuteAndState)
{
    qv_dsp::TransientSplitProcessor splitter;
    splitter.prepare ({ rate, 512, 1 });
    EXPECT_EQ (splitter.getSplitBlock (2, 512).getNumChannels(), 0u);

    // Detection is a separate copy of the signal, so neither can alter the other. 20 blocks of 512
    // samples are about 213 ms, time for the gains to settle.
    const auto run = [&] (qv_dsp::TransientSplitProcessor& s)
    {
        auto signal = qv_test::audio::sine (rate, 512 / rate, 300.0, 0.5f);
        auto detection = signal;
        juce::dsp::AudioBlock<float> signalBlock (signal), detectionBlock (detection);
        for (int i = 0; i < 20; ++i)
            s.process (detectionBlock, signalBlock);
        return signal;
    };

    const auto input = run (splitter);
    EXPECT_EQ (splitter.getSplitBlock (0, 512).getSample (0, 100), 0.0f); // no bands: gate 0
    // The steady tone goes to split 1 alone, multiplied by pi / 2, so that split does not come out
    // at the input's level.
    EXPECT_FLOAT_EQ (splitter.getSplitBlock (1, 512).getSample (0, 100), input.getSample (0, 100) * 1.5707964f);

    // Solo on split 0 takes split 1 down, and mute keeps split 0 itself silent even while it is
    // soloed.
    splitter.setMuted (0, true);
    splitter.setSolo (0, true);
    run (splitter);
    const auto peakOf = [] (const juce::dsp::AudioBlock<float>& b)
    {
        const auto range = b.findMinAndMax();
        return std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
    };
    EXPECT_LT (peakOf (splitter.getSplitBlock (1, 512)), 1.0e-6f);
    EXPECT_EQ (peakOf (splitter.getSplitBlock (0, 512)), 0.0f);

    // More sensitivity means a lower threshold: 0.5 gives 9 dB, 1 gives 4.5 dB. The curve bends,
    // as 0.75 gives 6.43 and not the midpoint 6.75.
    splitter.setSensitivity (0.75f);
    EXPECT_NEAR (splitter.getThresholdDb(), 6.43f, 0.02f);
    splitter.setSensitivity (1.0f);
    EXPECT_NEAR (splitter.getThresholdDb(), 4.5f, 1.0e-4f);
    splitter.setSensitivity (0.5f);
    EXPECT_NEAR (splitter.getThresholdDb(), 9.0f, 0.05f);

    juce::ValueTree state ("state");
    splitter.saveState (state);
    const auto stored = state.createCopy();
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass);
        qv_dsp::TransientSplitProcessor fresh;
        fresh.restoreState (state);
        EXPECT_TRUE (fresh.isMuted (0) && fresh.isSolo (0));
        EXPECT_FALSE (fresh.isMuted (1) || fresh.isSolo (1));
    }
    EXPECT_TRUE (state.isEquivalentTo (stored));
}

TEST (SplitController, modesLatencyAndClickFreeSwitch)
{
    qv_dsp::SplitController controller (4);
    controller.prepare ({ rate, 4800, 1 });
    EXPECT_EQ (controller.getLatencySamples(), 0);
    EXPECT_EQ (controller.getNumSplitOutputs(), 4);

    auto tone = qv_test::audio::sine (rate, 0.1, 300.0, 0.5f);
    const auto processBlock = [&]
    {
        auto signal = tone;
        auto detection = tone;
        juce::dsp::AudioBlock<float> s (signal), d (detection);
        controller.process (d, s);
        return signal;
    };

    controller.setSplitMode (0); // the current mode: no fade
    EXPECT_EQ (processBlock().getMagnitude (0, 0, 4800), tone.getMagnitude (0, 0, 4800));

    // The request only starts a fade; the mode does not change at once. Twelve blocks of 4800
    // samples are 1.2 s, enough to go down and up again.
    controller.setSplitMode (1);
    float largestStep = 0.0f;
    // Starting from 1 and carrying the value across blocks also catches a jump at the first sample
    // or at a block border.
    float previousGain = 1.0f;
    for (int b = 0; b < 12; ++b)
    {
        processBlock();
        const auto* gains = controller.getDeclicker().getGains();
        for (int i = 0; i < 4800; ++i)
        {
            largestStep = std::max (largestStep, std::abs (gains[i] - previousGain));
            previousGain = gains[i];
        }
    }
    EXPECT_EQ (controller.getSplitMode(), 1);
    EXPECT_LT (largestStep, 1.0e-3f); // a glide, never a jump
    EXPECT_EQ (controller.getLatencySamples(), (15 + 10) * 48);
    EXPECT_EQ (controller.getNumSplitOutputs(), 2);

    // Asking for the current mode during a fade cancels the pending switch.
    controller.setSplitMode (0);
    // One block is 0.1 s, so the fade is under way but the switch has not happened when mode 1 is
    // asked for. Without the cancelling, the mode would be 0 after the twelve blocks.
    processBlock();
    controller.setSplitMode (1);
    for (int b = 0; b < 12; ++b)
        processBlock();
    EXPECT_EQ (controller.getSplitMode(), 1);
}

TEST (Diffuser, hadamardPrimesAndLevels)
{
    juce::AudioBuffer<float> internal (16, 4);
    internal.clear();
    internal.setSample (0, 0, 1.0f);
    // The transform is scaled by 1 / sqrt(16) = 0.25, so a single 1 spreads evenly and its energy
    // stays: 16 * 0.25^2 = 1.
    qv_dsp::hadamard16 (internal);
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_FLOAT_EQ (internal.getSample (ch, 0), 0.25f);

    auto noise = qv_test::audio::noise (rate, 4 / rate, 1.0f, 16, 5);
    const auto original = noise;
    qv_dsp::hadamard16 (noise);
    qv_dsp::hadamard16 (noise);
    for (int ch = 0; ch < 16; ++ch)
        for (int i = 0; i < 4; ++i)
            ASSERT_NEAR (noise.getSample (ch, i), original.getSample (ch, i), 1.0e-6f);

    struct Case
    {
        int n, prime;
    };
    // The search goes both ways: 10 moves up to 11 and 25 down to 23. A prime stays as it is, and
    // 1 is returned unchanged although it is not a prime.
    for (const auto& c : { Case { 10, 11 }, Case { 24, 23 }, Case { 25, 23 }, Case { 13, 13 }, Case { 1, 1 } })
        EXPECT_EQ (qv_dsp::nearestPrime (c.n), c.prime) << c.n;

    // All delays 0: stereo comes out as twice the mono mix before matching; the matcher and
    // the clip keep it in range and near the input's level.
    qv_dsp::Diffuser diffuser;
    diffuser.prepare ({ rate, 4800, 2 });
    EXPECT_EQ (diffuser.getLatencySamples(), 0);
    juce::AudioBuffer<float> stereo (2, 4800);
    for (int i = 0; i < 4800; ++i)
    {
        stereo.setSample (0, i, 0.2f);
        stereo.setSample (1, i, 0.1f);
    }
    juce::dsp::AudioBlock<float> block (stereo);
    diffuser.getGainMatcher().setGlideTimeMs (1000000); // hold the gain at 1 for this block
    diffuser.process (block);
    EXPECT_NEAR (stereo.getSample (0, 10), 0.3f, 1.0e-3f); // twice the mono mix 0.15
    EXPECT_NEAR (stereo.getSample (1, 10), 0.3f, 1.0e-3f);

    diffuser.setDelayRange (juce::NormalisableRange<float> (50.0f, 900.0f));
    // 47 and 53 both lie 3 away from 50, and the upper one wins such a tie.
    EXPECT_EQ (diffuser.getStage (0).getMinimumDelay(), 53); // 50, 51 and 49, 52 and 48 are not prime
    EXPECT_GT (diffuser.getLatencySamples(), 4 * 53);
    // The matcher was held still for the exact comparison above, so its glide is made short again
    // before the noise runs through.
    diffuser.getGainMatcher().setGlideTimeMs (50);
    auto speechLike = qv_test::audio::noise (rate, 2.0, 0.9f, 2, 8);
    for (int start = 0; start < speechLike.getNumSamples(); start += 4800)
    {
        auto part = juce::dsp::AudioBlock<float> (speechLike).getSubBlock ((size_t) start, 4800);
        diffuser.process (part);
    }
    EXPECT_LE (speechLike.getMagnitude (0, speechLike.getNumSamples()), 1.0f);
}
} // namespace
