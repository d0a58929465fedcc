/*
 * Runs the detector on synthesised speech, noise, tones and constant signals, and compares what
 * comes out with known positions, limits or a second run. The tests that need exact gains use a
 * model with one constant output, so the rules for runs and for unusable input can be checked
 * without depending on the trees. Cancellation is tested by counting callbacks: one run shows how
 * often the detector asks, and later runs stop at a chosen count. The feature and filter tests at
 * the end check the stages beneath detect directly.
 */
#include "PlosiveFixtures.h"

#include <Brisquel/processing/plosive/PlosiveDetection.h>
#include <Brisquel/processing/plosive/PlosiveFilters.h>
#include <Brisquel/processing/plosive/PlosiveModelInstance.h>
#include <Brisquel/processing/plosive/SignalAnalysis.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace plosive_test;

namespace
{
// The text has no p and only one b, in "by". The tests need this quiet background, because they
// count every event that the speech itself might raise.
constexpr const char* sentence = "We went away to see the old wooden mill by the river, where a man was reading a long letter aloud to his sister.";

std::vector<float> mono (const juce::AudioBuffer<float>& b)
{
    // Copies channel 0 only. An empty buffer gives an empty vector, which the callers rule out
    // first by asserting on the sample count.
    return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
}

// Time in seconds of the middle of each event.
std::vector<double> eventTimes (const plosive::Detection& d)
{
    // Frames become seconds through hopSize / sampleRate. At 48 kHz with a hop of 240, an event
    // over frames 0 to 200 has its middle at 0.5 * 200 * 240 / 48000 = 0.5 s.
    std::vector<double> times;
    for (const auto& e : d.events)
        times.push_back (0.5 * (e.startFrame + e.endFrame) * d.hopSize / d.sampleRate);
    return times;
}
std::vector<float> qv_test_noise (double rate, double seconds)
{
    // The fixed seed makes each run see the same noise, so a failure can be repeated. The wobble
    // stays between 0.1 and 0.9 and the noise within 0.1 of zero, so no sample exceeds 0.09 in
    // size.
    juce::Random random (7);
    std::vector<float> x (static_cast<size_t> (rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Noise with a slow level wobble, so the features are not constant.
        const auto wobble = 0.5f + 0.4f * static_cast<float> (std::sin (static_cast<double> (i) / rate * 3.0));
        x[i] = wobble * (random.nextFloat() * 0.2f - 0.1f);
    }
    return x;
}
} // namespace

TEST (PlosiveDetection, popsInSpeechAreFoundAndSteadyHumIsNot)
{
    double rate = 0.0;
    auto voice = speech (sentence, rate);
    ASSERT_GT (voice.getNumSamples(), 0) << "espeak-ng produced no speech";

    const std::vector<double> popTimes { 1.0, 2.5, 4.0 };
    // The pops go into a copy, so that voice is still clean speech when the hum is added to it
    // below.
    auto withPops = voice;
    addPops (withPops, rate, popTimes, 0.5f);
    const auto samples = mono (withPops);
    const auto d = plosive::detect (samples.data(), samples.size(), rate, plosive::getModel(), {}, true);

    const auto found = eventTimes (d);
    // An event's middle is expected 20 ms after the pop's own time, give or take 50 ms: for the
    // pop at 1.0 s it must lie between 0.97 and 1.07 s. The pops are at least 1.5 s apart, so one
    // event cannot satisfy two of them.
    for (const auto t : popTimes)
        EXPECT_TRUE (std::any_of (found.begin(), found.end(), [t] (double f) { return std::abs (f - t - 0.02) < 0.05; }))
            << "no event near the pop at " << t << " s";
    // The loop alone would accept extra events; the equal count also rules out one raised by the
    // speech.
    EXPECT_EQ (found.size(), popTimes.size());

    auto withHum = voice;
    addHum (withHum, rate, 0.3f);
    const auto humSamples = mono (withHum);
    const auto h = plosive::detect (humSamples.data(), humSamples.size(), rate, plosive::getModel(), {}, true);
    EXPECT_TRUE (h.events.empty());
}

TEST (PlosiveDetection, unusableInputOrModelGivesAnEmptyDetection)
{
    // This model would cut by 10 dB in every frame, deep enough to be accepted as an event. An
    // empty result therefore comes from the input or the model being refused, not from a lack of
    // pops.
    const auto model = constantModel (-10.0f);
    auto wrongCount = model;
    struct Case
    {
        const char* name;
        size_t numSamples;
        double sampleRate;
        int featureCount;
        bool defaultModel;
    };
    // At 44.1 kHz the hop is 220.5 rounded half to even, which is 220, so four frames need 880
    // samples and 879 fall one short. At 50 Hz the hop is 0.25 rounded to 0. The counts 110 and
    // 112 lie on either side of featuresPerFrame.
    const Case cases[] = {
        { "fewer than four frames", 879, 44100.0, 111, false },
        { "no samples", 0, 44100.0, 111, false },
        { "rate without a frame", 4000, 50.0, 111, false },
        { "110 features", 44100, 44100.0, 110, false },
        { "112 features", 44100, 44100.0, 112, false },
        { "default model", 44100, 44100.0, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto m = c.defaultModel ? plosive::Model {} : model;
        if (! c.defaultModel)
            m.featureCount = c.featureCount;
        // One sample more than is announced keeps data() a real pointer in the case with no
        // samples.
        const std::vector<float> samples (c.numSamples + 1, 0.1f);
        const auto d = plosive::detect (samples.data(), c.numSamples, c.sampleRate, m, {}, true);
        EXPECT_TRUE (d.gainDb.empty());
        EXPECT_TRUE (d.rawGainDb.empty());
        EXPECT_TRUE (d.events.empty());
        EXPECT_FALSE (d.cancelled);
        // The rate is handed back even when nothing was analysed.
        EXPECT_EQ (d.sampleRate, c.sampleRate);
    }

    // Exactly four frames is enough.
    const std::vector<float> four (880, 0.1f);
    EXPECT_EQ (plosive::detect (four.data(), four.size(), 44100.0, model, {}, false).gainDb.size(), 4u);
}

TEST (PlosiveDetection, runsAreAcceptedFromMinusFourDecibelsAndEndAtMinusHalf)
{
    struct Case
    {
        float gain;
        bool accepted;
    };
    const std::vector<float> samples (48000, 0.05f);
    // -4 dB itself is accepted and -3.99 dB is not, which pins the limit as inclusive. The whole
    // signal is one unbroken run, since the model answers the same for each frame.
    for (const auto c : { Case { -4.0f, true }, Case { -3.99f, false }, Case { -0.5f, false }, Case { -12.0f, true } })
    {
        SCOPED_TRACE (c.gain);
        const auto d = plosive::detect (samples.data(), samples.size(), 48000.0, constantModel (c.gain), {}, false);
        ASSERT_EQ (d.hopSize, 240);
        ASSERT_EQ (d.rawGainDb.size(), 200u);
        EXPECT_NEAR (d.rawGainDb[100], c.gain, 1.0e-5);
        EXPECT_EQ (d.events.size(), c.accepted ? 1u : 0u);
        // A run that is not accepted leaves the applied gain at exactly 0 dB, while rawGainDb
        // still holds what the model proposed.
        EXPECT_EQ (d.gainDb[100], c.accepted ? d.rawGainDb[100] : 0.0f);
        if (c.accepted)
        {
            // endFrame is one past the last frame: 48000 samples at a hop of 240 make frames 0 to
            // 199.
            EXPECT_EQ (d.events[0].startFrame, 0);
            EXPECT_EQ (d.events[0].endFrame, 200);
            EXPECT_FLOAT_EQ (d.events[0].peakDb, *std::min_element (d.gainDb.begin(), d.gainDb.end()));
        }
    }
}

TEST (PlosiveDetection, refinementOnlyDeepensAndCancellationIsReportedWhereItHappened)
{
    double rate = 0.0;
    auto voice = speech (sentence, rate);
    ASSERT_GT (voice.getNumSamples(), 0);
    addPops (voice, rate, { 1.0, 2.5 }, 0.5f);
    const auto samples = mono (voice);

    const auto plain = plosive::detect (samples.data(), samples.size(), rate, plosive::getModel(), {}, false);
    const auto refined = plosive::detect (samples.data(), samples.size(), rate, plosive::getModel(), {}, true);
    ASSERT_EQ (plain.rawGainDb.size(), refined.rawGainDb.size());
    // Gains are negative decibels, so lower means a deeper cut: refinement may lower a frame's raw
    // gain but must not raise it.
    for (size_t k = 0; k < plain.rawGainDb.size(); ++k)
        ASSERT_LE (refined.rawGainDb[k], plain.rawGainDb[k]) << k;

    // Calls: one per 60 s segment, one per block of 12000 frames, one before refinement.
    int calls = 0;
    // The speech fits in one segment and one block, so the first two calls belong to those and the
    // third comes just before refinement. The unrefined gains are complete by then and are kept,
    // but no events are listed.
    const auto beforeRefinement = plosive::detect (samples.data(), samples.size(), rate, plosive::getModel(),
                                                   [&] { return ++calls >= 3; }, true);
    EXPECT_EQ (calls, 3);
    EXPECT_TRUE (beforeRefinement.cancelled);
    EXPECT_EQ (beforeRefinement.gainDb, plain.gainDb);
    EXPECT_FALSE (beforeRefinement.rawGainDb.empty());
    EXPECT_TRUE (beforeRefinement.events.empty());

    // Stopping at the first call ends the work in the analysis stage, before there are any gains
    // to keep.
    const auto atOnce = plosive::detect (samples.data(), samples.size(), rate, plosive::getModel(), [] { return true; }, true);
    EXPECT_TRUE (atOnce.cancelled);
    EXPECT_TRUE (atOnce.gainDb.empty());
}

TEST (PlosiveDetection, refinementLimitStaysOpenUnlessTheDetectorProposedACut)
{
    double rate = 0.0;
    auto voice = speech (sentence, rate);
    ASSERT_GT (voice.getNumSamples(), 0);
    addPops (voice, rate, { 1.0 }, 0.8f);
    const auto samples = mono (voice);
    const auto frames = samples.size() / static_cast<size_t> (plosive::frameHopSize (rate));

    // A proposal of 0 dB in each frame must come back as exactly 0 dB, even though the audio holds
    // a strong pop. The proposal needs one value per whole frame, hence the integer division
    // above.
    const auto open = plosive::computeRefinementLimit (samples.data(), samples.size(), rate, std::vector<float> (frames, 0.0f));
    EXPECT_EQ (open, std::vector<float> (frames, 0.0f));
    EXPECT_TRUE (plosive::computeRefinementLimit (samples.data(), samples.size(), rate, {}).empty());

    // With a cut proposed everywhere the limit may close, but only between 0 and -24 dB.
    const auto limit = plosive::computeRefinementLimit (samples.data(), samples.size(), rate, std::vector<float> (frames, -6.0f));
    for (const auto v : limit)
    {
        ASSERT_LE (v, 0.0f);
        ASSERT_GE (v, -24.0f);
    }
}

TEST (PlosiveFeatures, aFrameHasTheSameFeaturesWhicheverBlockComputesIt)
{
    // 70 s, so that both a 60 s segment boundary and a 12000-frame block boundary occur.
    constexpr double rate = 16000.0;
    auto audio = qv_test_noise (rate, 70.0);
    plosive::SignalAnalysis analysis;
    ASSERT_TRUE (analysis.prepare (audio.data(), audio.size(), rate, {}));
    // The hop is 80 samples, so 1120000 samples give 14000 frames. The segment boundary at 60 s
    // and the block boundary both fall on frame 12000.
    ASSERT_EQ (analysis.frameCount, 14000u);

    const auto n = static_cast<size_t> (analysis.frameCount);
    std::vector<float> whole (n * plosive::featuresPerFrame), split (n * plosive::featuresPerFrame);
    analysis.computeFeatures (0, n, whole.data());
    analysis.computeFeatures (0, 12000, split.data());
    analysis.computeFeatures (12000, n, split.data() + 12000 * plosive::featuresPerFrame);
    // Exact equality is intended: a frame computed at the start of a block must not differ even by
    // rounding from the same frame inside a longer one.
    EXPECT_EQ (whole, split);

    const auto extracted = plosive::extractFeatures (audio.data(), audio.size(), rate);
    EXPECT_EQ (extracted, whole);

    // Window features agree with the prefix-sum window mean of the same series.
    const auto mean = plosive::windowMean (analysis.bandLevelDb[2], 2, 6);
    // Column 23 is the mean over frames k + 2 to k + 5, relative to the reference level. For the
    // last frame all four lie past the end, so both sides must repeat the last value.
    for (size_t k : { size_t { 0 }, size_t { 7000 }, n - 1 })
        EXPECT_NEAR (whole[k * plosive::featuresPerFrame + 18 + 5], mean[k] - analysis.referenceLevelDb, 1.0e-3) << k;
}

TEST (PlosiveFeatures, bandEdgesAreLimitedBelowNyquist)
{
    // At 16 kHz band 4 spans 4000 to 7800 Hz: a 7 kHz tone belongs to it and not to band 3.
    constexpr double rate = 16000.0;
    std::vector<double> tone (16000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5 * std::sin (2.0 * 3.14159265358979323846 * 7000.0 * static_cast<double> (i) / rate);
    const auto m = plosive::analyseWindow (tone, rate, 80, 200);
    // A sine of amplitude 0.5 has a mean square of 0.125, about -9 dB, which leaves 3 dB for loss
    // in the filter. Frame 100 is mid-signal, away from edge effects.
    EXPECT_GT (m.bandLevelDb[4][100], -12.0);
    EXPECT_LT (m.bandLevelDb[3][100], m.bandLevelDb[4][100] - 30.0);

    // Float samples measure as their double copy does, series for series.
    const std::vector<float> floats (tone.begin(), tone.end());
    // Copied from the floats and not from tone, whose values were rounded on the way to float.
    const std::vector<double> copy (floats.begin(), floats.end());
    const auto fromFloats = plosive::analyseWindow (std::span<const float> (floats), rate, 80, 200);
    const auto fromCopy = plosive::analyseWindow (copy, rate, 80, 200);
    EXPECT_EQ (fromFloats.bandLevelDb, fromCopy.bandLevelDb);
    EXPECT_EQ (fromFloats.onsetContrastDb, fromCopy.onsetContrastDb);
    EXPECT_EQ (fromFloats.lowAsymmetry, fromCopy.lowAsymmetry);

    // At 8 kHz band 4 lies above the limit and holds nothing, instead of an inverted design.
    const auto low = plosive::analyseWindow (tone, 8000.0, 40, 100);
    for (const auto v : low.bandLevelDb[4])
        ASSERT_EQ (v, -140.0);
    for (const auto& band : low.bandLevelDb)
        for (const auto v : band)
            ASSERT_FALSE (std::isnan (v));
}

TEST (PlosiveDetection, pollCancelStopsInsideEachLongStretchAndOtherwiseChangesNothing)
{
    double rate = 0.0;
    auto voice = speech (sentence, rate);
    ASSERT_GT (voice.getNumSamples(), 0);
    addPops (voice, rate, { 1.0, 2.5 }, 0.5f);
    const auto samples = mono (voice);
    const auto& model = plosive::getModel();

    const auto reference = plosive::detect (samples.data(), samples.size(), rate, model, {}, true);
    int polls = 0;
    // The count is never below zero, so this callback counts the polls and never stops the work.
    const auto polled = plosive::detect (samples.data(), samples.size(), rate, model, {}, true, [&] { return ++polls < 0; });
    ASSERT_FALSE (polled.cancelled);
    EXPECT_EQ (polled.gainDb, reference.gainDb);
    EXPECT_EQ (polled.rawGainDb, reference.rawGainDb);
    EXPECT_EQ (polled.events.size(), reference.events.size());
    // The filters and trees ask many times, and the coarse test is never asked for them.
    ASSERT_GT (polls, 20);

    // Stopping at every poll in turn, from the first filter to the refinement's frame levels:
    // each stop is reported and leaves no events behind.
    for (const auto stopAt : { 1, 2, polls / 4, polls / 2, polls - 1, polls })
    {
        int calls = 0;
        const auto stopped = plosive::detect (samples.data(), samples.size(), rate, model, {}, true,
                                              [&] { return ++calls >= stopAt; });
        EXPECT_TRUE (stopped.cancelled) << stopAt;
        // The count must stand still at stopAt: after a callback has answered true, nothing may
        // ask again.
        EXPECT_EQ (calls, stopAt);
        EXPECT_TRUE (stopped.events.empty()) << stopAt;
    }
}

TEST (PlosiveFilters, aCancelledZeroPhaseFilterOrFrameLevelIsEmpty)
{
    const std::vector<double> x (3 * plosive::cancelCheckInterval, 0.25);
    const auto sections = plosive::designLowpassFilter (4, 250.0, 48000.0);
    int calls = 0;
    // A callback that always answers false must leave the result equal to that of a call without
    // one.
    EXPECT_EQ (plosive::sosFiltFilt (sections, x, [&] { ++calls; return false; }), plosive::sosFiltFilt (sections, x));
    EXPECT_GE (calls, 6); // three stretches per direction
    EXPECT_TRUE (plosive::sosFiltFilt (sections, x, [] { return true; }).empty());

    const std::vector<float> samples (x.size(), 0.25f);
    EXPECT_EQ (plosive::frameLevels (sections, samples.data(), x.size() / 240, 240, [] { return false; }),
               plosive::frameLevels (sections, samples.data(), x.size() / 240, 240));
    EXPECT_TRUE (plosive::frameLevels (sections, samples.data(), x.size() / 240, 240, [] { return true; }).empty());
}
