/*
 * Checks how MouthNoiseStep turns strength and per-slice edits into repair settings, and how it
 * reports the level change of each slice. The repair itself is injected: a simple fake mutes loud
 * samples and can log the settings it receives, so the tests see both whether it ran and with what
 * values. A second injected function measures the change in dB between the audio before and after.
 */
#include "StepsTestSupport.h"

#include <Brisquel/processing/steps/MouthNoiseStep.h>

#include <support/TestAudio.h>

#include <gtest/gtest.h>

namespace
{
// Stand-in for the DSP library's repair: silences samples that jump far above their neighbours.
MouthNoiseStep::Repair clickRemover (std::vector<MouthNoiseStep::RepairSettings>* seen = nullptr)
{
    MouthNoiseStep::Repair r;
    // Maps percent to sensitivity in two straight pieces that meet at 4.0: 1 gives 1.5, 50 gives
    // 4.0, 60 gives 5.2 and 100 gives 10.0. Below 1 the result drops to 0.
    r.sensitivity = [] (double percent) {
        percent = juce::jlimit (0.0, 100.0, percent);
        if (percent < 1.0)
            return 0.0;
        return percent <= 50.0 ? 1.5 + 2.5 * (percent - 1.0) / 49.0 : 4.0 + 6.0 * (percent - 50.0) / 50.0;
    };
    // The lambda keeps the pointer, so the vector behind seen must outlive the returned Repair.
    r.repair = [seen] (const juce::AudioBuffer<float>& in, double, const MouthNoiseStep::RepairSettings& s) {
        if (seen != nullptr)
            seen->push_back (s);
        auto out = qv_util::PagedAudioBuffer::copyOf (in);
        for (int ch = 0; ch < out->getNumChannels(); ++ch)
            for (int i = 0; i < out->getNumSamples(); ++i)
                if (std::abs (in.getSample (ch, i)) > 0.5f)
                    out->setSample (ch, i, 0.0f);
        return out;
    };
    return r;
}

const auto change = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) { return steps_test::sliceChange (a, b, 479); };
} // namespace

TEST (MouthNoise, onlyTheClickSlicesAreLowered)
{
    auto buffer = qv_test::audio::noise (48000.0, 1.0, 0.05f);
    const std::vector<int> clicks { 5000, 20000, 33000 };
    qv_test::audio::addClicks (buffer, clicks, 0.9f);

    juce::Array<float> changeDb;
    MouthNoiseStep::Settings settings;
    settings.strength = 0.5f;
    MouthNoiseStep::process (buffer, 48000.0, settings, {}, clickRemover(), change, changeDb);

    // 48000 samples make 100 full slices of 479 and one of 100 samples, so 101 values.
    ASSERT_EQ (changeDb.size(), (48000 + 478) / 479);
    for (int k = 0; k < changeDb.size(); ++k)
    {
        // The clicks fall in slices 10, 41 and 68. The others must report exactly 0.
        const auto hasClick = std::any_of (clicks.begin(), clicks.end(), [k] (int c) { return c / 479 == k; });
        if (hasClick)
            EXPECT_LT (changeDb[k], -3.0f) << k;
        else
            EXPECT_EQ (changeDb[k], 0.0f) << k;
    }
}

TEST (MouthNoise, strengthAndEditsDecideWhetherAndHowSensitivelyToRepair)
{
    const auto input = qv_test::audio::noise (48000.0, 0.2, 0.05f);
    std::vector<MouthNoiseStep::RepairSettings> seen;
    // Starts with a stale value that the call has to replace.
    juce::Array<float> changeDb { 5.0f };

    // Strength 0 without edits: no repair, unchanged buffer, a curve of zeros.
    auto buffer = input;
    MouthNoiseStep::process (buffer, 48000.0, {}, {}, clickRemover (&seen), change, changeDb);
    EXPECT_TRUE (seen.empty());
    EXPECT_TRUE (steps_test::identical (buffer, input));
    for (const auto v : changeDb)
        EXPECT_EQ (v, 0.0f);

    // Strength 0 with one slice edited to +60 %: the repair runs with per-sample sensitivities,
    // 0 wherever the interpolated strength is below 1 %.
    juce::Array<float> edits;
    // 21 points spaced 480 samples apart span the 9600 samples, both ends included, so point 10
    // sits at sample 4800.
    edits.insertMultiple (0, 0.0f, 21);
    edits.set (10, 60.0f);
    MouthNoiseStep::process (buffer, 48000.0, {}, edits, clickRemover (&seen), change, changeDb);
    ASSERT_EQ (seen.size(), 1u);
    const auto& s = seen.front().perSampleSensitivity;
    ASSERT_EQ (s.size(), static_cast<size_t> (buffer.getNumSamples()));
    EXPECT_EQ (s[0], 0.0f);
    EXPECT_EQ (s[480 * 5], 0.0f);
    // Halfway between point 9 at 0 % and point 10 at 60 % the strength is 30 %, which maps to 1.5
    // + 2.5 * 29 / 49, about 2.98.
    EXPECT_NEAR (s[480 * 9 + 240], clickRemover().sensitivity (30.0), 1.0e-5);
    EXPECT_NEAR (s[480 * 10], clickRemover().sensitivity (60.0), 1.0e-5);
    // The overall value stays 0 with strength 0; the edit shows up in the per-sample values.
    EXPECT_EQ (seen.front().sensitivity, 0.0);

    // A repair that raises a slice records 0 there.
    auto louder = clickRemover();
    louder.repair = [] (const juce::AudioBuffer<float>& in, double, const MouthNoiseStep::RepairSettings&) {
        auto out = qv_util::PagedAudioBuffer::copyOf (in);
        // Doubling raises the level by about 6 dB, which would appear as a positive change if the
        // curve were not limited to 0.
        out->applyGain (2.0f);
        return out;
    };
    MouthNoiseStep::Settings strong;
    strong.strength = 1.0f;
    MouthNoiseStep::process (buffer, 48000.0, strong, {}, louder, change, changeDb);
    for (const auto v : changeDb)
        EXPECT_EQ (v, 0.0f);

    const auto settings = MouthNoiseStep::makeRepairSettings (strong, {}, 100, 48000.0, clickRemover());
    // Strength 1.0 is 100 %, the top of the mapping.
    EXPECT_EQ (settings.sensitivity, 10.0);
    EXPECT_TRUE (settings.perSampleSensitivity.empty());
    EXPECT_EQ (settings.detectionLoHz, 4000.0);
}
