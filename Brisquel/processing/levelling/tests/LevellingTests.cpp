/*
 * Checks the levelling functions on generated signals whose right answer is known beforehand. The
 * gain and target functions are called directly with tones and hand-written loudness figures. The
 * chunk step runs on a Chunk whose regions, parameters and figures must be in place before
 * processLevelling is called. The last tests cover the half-second feeding of the meter: a check
 * that throws must end the passes, and figures gathered piece by piece must equal those of one
 * call.
 */
#include <Brisquel/processing/context/tests/ChunkTestSupport.h>
#include <Brisquel/processing/levelling/Levelling.h>

#include <qv_dsp/loudness/LoudnessMeter.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

using chunk_test::Chunk;

namespace
{
// Each call prepares a new meter for the full length of the buffer, so no measure carries state
// into the next. The tests use it both to set input levels and to judge results apart from
// levellingPass.
float integratedLoudness (const juce::AudioBuffer<float>& audio, double rate)
{
    qv_dsp::LoudnessMeter meter;
    meter.prepare (rate, audio.getNumChannels(), audio.getNumSamples(), 10);
    meter.processBlock (audio);
    return meter.getIntegratedLoudness();
}

// Sets just the two figures that the target and offset rules compare; the other members keep what
// LufsInfo starts with.
qv_dsp::LufsInfo figures (float integrated, float maxShortTerm)
{
    qv_dsp::LufsInfo info;
    info.integratedLoudness = integrated;
    info.maxShortTermLoudness = maxShortTerm;
    return info;
}
} // namespace

class LevellingSpeech : public qv_test::TempHomeTest {};

TEST_F (LevellingSpeech, CustomIntegratedTargetIsReachedOnTheVoice)
{
    const auto wav = home().getChildFile ("speech.wav");
    ASSERT_TRUE (qv_test::audio::speak ("The quick brown fox jumps over the lazy dog, and then it rests for a while before it runs on.", wav));
    const auto speech = qv_test::audio::readFile (wav);
    ASSERT_GT (speech.getNumSamples(), 22050);
    // The samples are treated as 22050 Hz throughout, so the check above asks for more than one
    // second of speech.
    const double rate = 22050.0;

    // A pause of silence (Gate) after the speech; the speech brought to -26 LUFS.
    Chunk chunk (speech.getNumSamples() / rate + 1.0, rate);
    chunk.data.buffer.copyFrom (0, 0, speech, 0, 0, speech.getNumSamples());
    // The gain is the linear form of the difference to -26: speech measured at -20 LUFS would be
    // scaled by 10^(-6/20), about 0.5.
    chunk.data.buffer.applyGain (std::pow (10.0f, (-26.0f - integratedLoudness (speech, rate)) / 20.0f));
    const auto voiced = speech.getNumSamples() / rate;
    chunk.setRegions ({ { &bq_sections::dynamics, 0.0, voiced }, { &bq_sections::gate, voiced, chunk.data.range.getEnd() } });
    // Halfway into the one-second pause, 500 ms from the speech and from the end, so no fade at a
    // region's edge can reach it.
    const auto inPause = static_cast<int> ((voiced + 0.5) * rate);
    chunk.data.buffer.setSample (0, inPause, 0.001f); // something in the pause
    // Mode 1 takes the target from rideTargetLufsI, so speech at -26 needs -16 - (-26) = 10 dB,
    // the gain expected below.
    chunk.set (bq_params::rideTargetLoudnessMode, 1);
    chunk.set (bq_params::rideTargetLufsI, -16.0);
    chunk.data.lufsInfo = figures (-26.0f, -22.0f);
    // This reads the parameter snapshot, so it follows the two settings above. It stores the
    // target as inactive; finding it active later shows that processLevelling switched it on.
    resetLevelling (*chunk.context);

    processLevelling (*chunk.context);

    // Only the speech is copied out, so that the pause has no part in the measured result. Had the
    // pause been raised by 10 dB too, its sample would have gone from 0.001 to about 0.0032.
    juce::AudioBuffer<float> voice (1, speech.getNumSamples());
    voice.copyFrom (0, 0, chunk.data.buffer, 0, 0, speech.getNumSamples());
    EXPECT_NEAR (integratedLoudness (voice, rate), -16.0f, 0.5f);
    EXPECT_NEAR (chunk.data.cache.levellingGainDb, 10.0f, 0.6f);
    ASSERT_TRUE (chunk.data.levellingTarget.has_value());
    EXPECT_TRUE (chunk.data.levellingTarget->active);
    // The pause keeps its level away from its 20 ms edges.
    EXPECT_NEAR (chunk.data.buffer.getSample (0, inPause), 0.001f, 1.0e-6f);
    EXPECT_TRUE (chunk.errors.isEmpty());
}

// In all three cases the gain stays 0 and the audio keeps its samples; they differ in whether an
// error is reported.
TEST (Levelling, SkipsAndFailures)
{
    // A null error means that the error list must stay empty.
    struct Case { const char* name; double voicedFraction; bool silent; bool figuresPresent; float expectedGain; const char* error; };
    const Case cases[] = {
        { "4.9 % voice is skipped", 0.049, false, true, 0.0f, nullptr },
        { "silence outside the gates gets no gain", 1.0, true, true, 0.0f, nullptr },
        { "no loudness figures", 1.0, false, false, 0.0f, "LUFS info not available in processLevelling" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Chunk chunk (10.0, 48000.0, 2);
        if (! c.silent)
            chunk.fillSine (0.0, 10.0, 0.01f, 1000.0);
        // A fraction of 0.049 ends the voice at 0.49 s of 10 s. A fraction of 1.0 leaves a Gate
        // region of zero length at the end.
        const auto split = 10.0 * c.voicedFraction;
        chunk.setRegions ({ { &bq_sections::dynamics, 0.0, split }, { &bq_sections::gate, split, 10.0 } });
        chunk.set (bq_params::rideTargetLoudnessMode, 1);
        if (c.figuresPresent)
            chunk.data.lufsInfo = figures (-20.0f, -18.0f);
        // resetLevelling is not called here, so the starting gain is set by hand.
        chunk.data.cache.levellingGainDb = 0.0f;
        // copyOf: a juce copy of the snapshot's buffer would share its samples.
        const auto before = qv_util::PagedAudioBuffer::copyOf (chunk.data.buffer);

        processLevelling (*chunk.context);

        EXPECT_FLOAT_EQ (chunk.data.cache.levellingGainDb, c.expectedGain);
        // Sample 1000 lies in the voiced region in every case, since even the shortest one runs to
        // sample 23520.
        EXPECT_EQ (chunk.data.buffer.getSample (0, 1000), before->getSample (0, 1000));
        // The whole lists are compared, so an additional message fails the test as well as a
        // missing one.
        EXPECT_EQ (chunk.errors, c.error != nullptr ? juce::StringArray (c.error) : juce::StringArray());
    }
}

TEST (Levelling, PassesKeepTheirRatioWithinBounds)
{
    juce::AudioBuffer<float> tone (1, 48000 * 4);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.05f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0)));
    const auto measured = integratedLoudness (tone, 48000.0);

    juce::StringArray lines;
    // The tone itself is const and stays as it was; the return value is the sum of the
    // corrections, here close to the 6 dB asked for.
    const auto gain = levellingPass (tone, 48000.0, {}, measured + 6.0f, false, [&] (const juce::String& l) { lines.add (l); });
    EXPECT_NEAR (gain, 6.0f, 0.5f);
    EXPECT_TRUE (lines[0].startsWith ("pass 0: I="));

    // A miss of 0.4 dB counts as reached and gives exactly 0, not a small correction. The excluded
    // range further down overshoots the buffer at both ends, so ranges need not be clipped by the
    // caller.
    EXPECT_FLOAT_EQ (levellingPass (tone, 48000.0, {}, measured + 0.4f, false, {}), 0.0f);
    // Excluding everything leaves nothing to measure.
    EXPECT_FLOAT_EQ (levellingPass (tone, 48000.0, juce::Array<juce::Range<int>> { juce::Range<int> (-5, 1 << 30) }, -10.0f, false, {}), 0.0f);
}

TEST (Levelling, TargetsAndOffsets)
{
    // The two figures and the two custom targets are four different numbers, so a mode that picked
    // the wrong source would show.
    const auto info = figures (-23.0f, -20.5f);
    EXPECT_FLOAT_EQ (resolveLevellingTarget (0, -16.0f, -14.0f, info), -23.0f);
    EXPECT_FLOAT_EQ (resolveLevellingTarget (1, -16.0f, -14.0f, info), -16.0f);
    EXPECT_FLOAT_EQ (resolveLevellingTarget (2, -16.0f, -14.0f, info), -20.5f);
    EXPECT_FLOAT_EQ (resolveLevellingTarget (3, -16.0f, -14.0f, info), -14.0f);
    EXPECT_FLOAT_EQ (resolveLevellingTarget (7, -16.0f, -14.0f, info), -20.5f); // unknown: LUFS-S match
    EXPECT_TRUE (isShortTermLevellingMode (7));

    struct Case { const char* name; AnalysableLevellingTarget target; std::optional<qv_dsp::LufsInfo> info; float expected; };
    // Custom modes subtract the matching figure: -16 - (-20.5) = 4.5 for short-term, -20 - (-23) =
    // 3 for integrated. The file at -55 lies under the -50 limit and gets 0 instead of 31.
    const Case cases[] = {
        { "short-term custom", { 3, -24.0f, -16.0f, true }, info, 4.5f },
        { "integrated custom", { 1, -20.0f, -16.0f, true }, info, 3.0f },
        { "match", { 0, -20.0f, -16.0f, true }, info, 0.0f },
        { "inactive", { 3, -24.0f, -16.0f, false }, info, 0.0f },
        { "no figures", { 3, -24.0f, -16.0f, true }, std::nullopt, 0.0f },
        { "too quiet a file", { 1, -24.0f, -16.0f, true }, figures (-55.0f, -52.0f), 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (getLevellingOffsetDb (c.target, c.info), c.expected);
    }

    auto parameters = Analysable::createDefaultParameterState();
    // Only the mode and the Dynamics switch are changed, so the -24 and -22 expected below are the
    // default targets.
    parameters.setProperty (bq_params::rideTargetLoudnessMode.getId(), 3, nullptr);
    parameters.setProperty (bq_sections::dynamics.getEnableParameter()->getId(), false, nullptr);
    const auto target = getLevellingTarget (parameters);
    EXPECT_EQ (target.mode, 3);
    EXPECT_FLOAT_EQ (target.customIntegratedLufs, -24.0f);
    EXPECT_FLOAT_EQ (target.customMaxShortTermLufs, -22.0f);
    EXPECT_FALSE (target.active);
}

TEST (Levelling, AThrowingCancellationCheckStopsThePassesAtEveryCheck)
{
    // A type local to this test: catching it shows that the exception leaves levellingPass
    // unchanged.
    struct Stop {};
    const auto tone = qv_test::audio::sine (48000.0, 2.0, 440.0, 0.05f, 2);
    const auto target = integratedLoudness (tone, 48000.0) + 9.0f;

    int checks = 0;
    // The first call counts the checks of a full run. The exact comparison shows that having a
    // check does not alter the gain.
    EXPECT_EQ (levellingPass (tone, 48000.0, {}, target, false, {}, [&] { ++checks; }), levellingPass (tone, 48000.0, {}, target, false, {}));
    ASSERT_GE (checks, 1);

    // Throws at the first check, then at the second, and so on to the last. The counter is
    // declared inside the loop so that each run counts from 1.
    for (int stopAt = 1; stopAt <= checks; ++stopAt)
    {
        int calls = 0;
        EXPECT_THROW ((void) levellingPass (tone, 48000.0, {}, target, false, {}, [&] { if (++calls == stopAt) throw Stop(); }), Stop) << stopAt;
    }
}

// Levelling and the ride feed the meter in half-second pieces so that they can be cancelled
// in between; the figures must be those of one call over the whole buffer.
TEST (Levelling, TheMeterGivesTheSameFiguresFedInPieces)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // At 7.3 s the audio is 14 half-second pieces and a shorter last one, so an incomplete
        // piece is covered too.
        auto audio = qv_test::audio::noise (rate, 7.3, 0.2f, 2);
        // Loud and quiet stretches, so that gating and the range have something to do.
        for (int s = 0; s < audio.getNumSamples(); s += static_cast<int> (rate * 0.7))
            audio.applyGain (s, juce::jmin (static_cast<int> (rate * 0.35), audio.getNumSamples() - s), 0.05f);

        qv_dsp::LoudnessMeter whole, pieces;
        for (auto* m : { &whole, &pieces })
            m->prepare (rate, 2, audio.getNumSamples(), 10);
        whole.processBlock (audio);
        // Five times the rounded tenth of a second: 24000 samples at 48000 Hz, 22050 at 44100 Hz.
        const auto piece = static_cast<int> ((std::lround (rate) + 5) / 10) * 5;
        for (int start = 0; start < audio.getNumSamples(); start += piece)
        {
            // Both channel pointers move on by the same start, so the pieces join without gap or
            // overlap.
            const float* channels[] = { audio.getReadPointer (0, start), audio.getReadPointer (1, start) };
            pieces.processBlock (channels, 2, juce::jmin (piece, audio.getNumSamples() - start));
        }
        // Exact equality is meant here: splitting the input must not change even the last bit.
        EXPECT_EQ (pieces.getIntegratedLoudness(), whole.getIntegratedLoudness());
        EXPECT_EQ (pieces.getMaximumShortTermLoudness(), whole.getMaximumShortTermLoudness());
        EXPECT_EQ (pieces.getLoudnessRangeEnd(), whole.getLoudnessRangeEnd());
        EXPECT_EQ (pieces.getLoudnessRangeStart(), whole.getLoudnessRangeStart());

        // The meter's own pieces, which keep only the last 2 s for the per-channel figures:
        // every figure as one call's.
        qv_dsp::LoudnessMeter ownPieces;
        ownPieces.prepare (rate, 2, audio.getNumSamples(), 10);
        ownPieces.processBlockInPieces (audio, {});
        EXPECT_TRUE (qv_dsp::LufsInfo (ownPieces) == qv_dsp::LufsInfo (whole));
    }
}
