/*
 * Checks the path from detected pops to quieter audio: a detection holds gain per frame and
 * events, events become regions in a lane, the lane and the detection give a gain curve, and the
 * curve lowers the low band. The first tests use handmade detections with 5 ms frames, so the
 * expected values can be worked out by hand. The cache tests run the detector on synthetic speech
 * with added bursts and read the log to see what happened. Their log checks need a logger that was
 * created before the code under test runs.
 */
#include "PlosiveFixtures.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/plosive/DetectionCache.h>
#include <Brisquel/processing/plosive/PlosiveGain.h>
#include <Brisquel/processing/plosive/PlosiveModelInstance.h>
#include <Brisquel/processing/plosive/SignalAnalysis.h>

#include <qv_util/qv_util.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace plosive_test;

namespace
{
// The hop size is derived from the rate, so frame numbers and seconds agree with the code under
// test. At 48 kHz a frame is 240 samples. Events stay empty until a test sets them.
plosive::Detection detectionOf (std::vector<float> gainDb, std::vector<float> rawGainDb, double rate = 48000.0)
{
    plosive::Detection d;
    d.sampleRate = rate;
    d.hopSize = plosive::frameHopSize (rate);
    d.gainDb = std::move (gainDb);
    d.rawGainDb = std::move (rawGainDb);
    return d;
}

// A plain region covers the whole length first and the plosive regions are then inserted over it.
// Edit runs on each plosive region before it goes into the lane.
SectionRegionList laneWith (std::initializer_list<std::pair<double, double>> plosives, double length = 10.0,
                            const std::function<void (SectionRegion&)>& edit = {})
{
    SectionRegionList lane;
    lane.insert (SectionRegionList::makeNode (SectionRegion(), { 0.0, length }));
    for (const auto& [s, e] : plosives)
    {
        SectionRegion r (&bq_sections::lowend);
        // Calling an empty std::function would throw, and empty is the default here.
        if (edit)
            edit (r);
        lane.insert (SectionRegionList::makeNode (std::move (r), { s, e }));
    }
    return lane;
}

// Drops the plain regions between the plosives, so tests can compare start and end times directly.
std::vector<std::pair<double, double>> plosiveRanges (const SectionRegionList& lane)
{
    std::vector<std::pair<double, double>> ranges;
    lane.forEachNode ([&] (const SectionRegionList::Node& n) {
        if (n.value.isPlosive())
            ranges.emplace_back (n.getStart(), n.getEnd());
    });
    return ranges;
}

// Expects n above 0. The sum is kept in double so that long stretches of float samples lose little
// precision.
double rms (const float* x, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += static_cast<double> (x[i]) * x[i];
    return std::sqrt (s / n);
}

// Flushing first makes sure that messages just logged are in the file before it is read.
juce::String logText()
{
    qv_util::flushLog();
    return qv_util::readLatestLogFile();
}
} // namespace

// With an empty lane the curve comes from gainDb, not rawGainDb: the first raw value is -1 but the
// result stays 0. The factor scales decibels, so 0.5 turns -10 into -5. With factor 2, -30 would
// become -60 and is held at -36.
TEST (PlosiveGainCurve, anEmptyLaneScalesTheDetectorsGainsWithinTheLimit)
{
    const auto d = detectionOf ({ 0.0f, -10.0f, -30.0f }, { -1.0f, -10.0f, -30.0f });
    EXPECT_EQ (plosive::composeGainDb (d, {}, 0.5f, 0), (std::vector<float> { 0.0f, -5.0f, -15.0f }));
    EXPECT_EQ (plosive::composeGainDb (d, {}, 2.0f, 0), (std::vector<float> { 0.0f, -20.0f, -36.0f }));
    EXPECT_TRUE (plosive::composeGainDb (detectionOf ({}, {}), {}, 1.0f, 0).empty());
}

TEST (PlosiveGainCurve, regionsStartOnTheFrameNearestTheirStart)
{
    // 5 ms frames at 48 kHz: 1.0 s and 1.0025 s fall on frame 200, 1.0026 s on frame 201.
    struct Case
    {
        double start;
        int firstFrame;
    };
    // The detector's own gains are all 0 in this test, so a cut in the result can come only from
    // the region and this raw curve.
    const std::vector<float> raw (400, -10.0f);
    // 1.0025 s is 200.5 frames, and this halfway case is expected to go down to 200.
    for (const auto c : { Case { 1.0, 200 }, Case { 1.0025, 200 }, Case { 1.0026, 201 } })
    {
        SCOPED_TRACE (c.start);
        const auto gains = plosive::composeGainDb (detectionOf (std::vector<float> (400, 0.0f), raw), laneWith ({ { c.start, 1.1 } }), 1.0f, 0);
        // The frame just before the region must stay at 0, which catches a start that is rounded
        // too early.
        EXPECT_EQ (gains[static_cast<size_t> (c.firstFrame - 1)], 0.0f);
        EXPECT_LT (gains[static_cast<size_t> (c.firstFrame)], 0.0f);
        // The two outermost frames are tapered, the rest follow the raw curve.
        EXPECT_NEAR (gains[static_cast<size_t> (c.firstFrame)], -10.0f * (0.5f - 0.5f * std::cos (0.5f * juce::MathConstants<float>::pi / 2.0f)), 1.0e-5);
        // The taper weight of the first frame is 0.5 - 0.5 cos(pi / 4) = 0.146, or about -1.46 dB.
        // From the third frame on the weight is 1 and the raw -10 dB comes through unchanged.
        EXPECT_FLOAT_EQ (gains[static_cast<size_t> (c.firstFrame + 2)], -10.0f);
    }
}

TEST (PlosiveGainCurve, regionPropertiesDecideTheCut)
{
    // The two curves lie on either side of what counts as a pop for a user-added region: -2 dB is
    // too little and gets the synthetic dip, -10 dB is followed as it is.
    const std::vector<float> quiet (400, -2.0f);
    const std::vector<float> pop (400, -10.0f);
    struct Case
    {
        const char* name;
        std::function<void (SectionRegion&)> edit;
        // Points at one of the vectors above, which must outlive the table.
        const std::vector<float>* raw;
        float expectedMiddle;
    };
    const Case cases[] = {
        { "follows the raw curve", {}, &pop, -10.0f },
        { "disabled contributes nothing", [] (SectionRegion& r) { r.setDataProperty ("PlosiveEnabled", false); }, &pop, 0.0f },
        { "strength 0 gives 0 dB", [] (SectionRegion& r) { r.setPlosiveStrength (0.0f); }, &pop, 0.0f },
        { "user-added over a pop follows the detector", [] (SectionRegion& r) { r.setDataProperty ("PlosiveUserAdded", true); }, &pop, -10.0f },
        // 21 frames: the middle frame i = 10 of the Hann dip reaches -12 dB x cos term.
        { "user-added without a pop gets the synthetic dip", [] (SectionRegion& r) { r.setDataProperty ("PlosiveUserAdded", true); }, &quiet,
          static_cast<float> ((0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * 10.5 / 21.0)) * -12.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 1.0 to 1.105 s covers 21 frames from 200, so frame 210 is the middle one. There the dip
        // has 10.5 / 21 = 0.5, the cosine is -1, the weight is 1 and the gain reaches the full -12
        // dB.
        const auto gains = plosive::composeGainDb (detectionOf (std::vector<float> (400, 0.0f), *c.raw), laneWith ({ { 1.0, 1.105 } }, 10.0, c.edit), 1.0f, 0);
        EXPECT_NEAR (gains[210], c.expectedMiddle, 1.0e-4);
        // Frame 150 is at 0.75 s, well before the region, and must not be cut.
        EXPECT_EQ (gains[150], 0.0f);
    }
}

TEST (PlosiveGainCurve, theLowBandIsLoweredAndTheRestKept)
{
    constexpr double rate = 48000.0;
    constexpr int n = 48000;
    struct Case
    {
        double sub;
        double expectedLowDb;
    };
    // At 40 Hz both low-passes pass almost everything: sub 1 cuts -12 dB, sub 2 cuts -24 dB.
    for (const auto c : { Case { 1.0, -12.0 }, Case { 2.0, -24.0 } })
    {
        SCOPED_TRACE (c.sub);
        auto low = qv_test::audio::sine (rate, 1.0, 40.0, 0.5f);
        auto high = qv_test::audio::sine (rate, 1.0, 2000.0, 0.5f);
        // 200 frames of 240 samples cover the whole second.
        const std::vector<float> gains (200, -12.0f);
        auto* lowData = low.getWritePointer (0);
        auto* highData = high.getWritePointer (0);
        // Measures the middle half second, away from the start and end where the filters have not
        // settled. 24000 samples hold whole cycles of both tones, 20 at 40 Hz and 1000 at 2000 Hz,
        // so the level does not depend on the phase.
        const auto lowBefore = rms (lowData + 12000, 24000);
        const auto highBefore = rms (highData + 12000, 24000);
        // The function takes an array of channel pointers, and the address of a single pointer
        // serves as an array of one channel.
        plosive::applyPlosiveGain (&lowData, 1, n, 0, rate, gains, c.sub);
        plosive::applyPlosiveGain (&highData, 1, n, 0, rate, gains, c.sub);
        EXPECT_NEAR (20.0 * std::log10 (rms (lowData + 12000, 24000) / lowBefore), c.expectedLowDb, 0.6);
        EXPECT_NEAR (20.0 * std::log10 (rms (highData + 12000, 24000) / highBefore), 0.0, 0.05);
    }

    // Channels side by side give what each gives alone, with cut and uncut frames mixed.
    {
        auto stereo = qv_test::audio::noise (rate, 0.5, 0.3f, 2);
        // Both copies are taken before any processing, so the single-channel runs start from the
        // same noise as the stereo run.
        auto left = stereo, right = stereo;
        std::vector<float> mixed (100, 0.0f);
        // Frames 30 to 44 are cut, samples 7200 to 10799, so the gain goes down and comes back
        // within the buffer.
        for (size_t k = 30; k < 45; ++k)
            mixed[k] = -9.0f;
        auto* both = stereo.getArrayOfWritePointers();
        auto* leftData = left.getWritePointer (0);
        auto* rightData = right.getWritePointer (1);
        plosive::applyPlosiveGain (both, 2, stereo.getNumSamples(), 0, rate, mixed, 2.0);
        plosive::applyPlosiveGain (&leftData, 1, left.getNumSamples(), 0, rate, mixed, 2.0);
        plosive::applyPlosiveGain (&rightData, 1, right.getNumSamples(), 0, rate, mixed, 2.0);
        const auto bytes = sizeof (float) * static_cast<size_t> (stereo.getNumSamples());
        // The comparison is bit for bit: a filter state shared between channels, or a result that
        // depends on the channel count, would show up here.
        EXPECT_EQ (0, std::memcmp (stereo.getReadPointer (0), leftData, bytes));
        EXPECT_EQ (0, std::memcmp (stereo.getReadPointer (1), rightData, bytes));
        // Makes sure that the two channels hold different noise. With equal channels, mixing them
        // up would go unnoticed.
        EXPECT_NE (0, std::memcmp (stereo.getReadPointer (0), stereo.getReadPointer (1), bytes));
    }

    // No negative gain: the audio is not touched at all.
    auto untouched = qv_test::audio::noise (rate, 0.1, 0.3f);
    const auto copy = untouched;
    auto* data = untouched.getWritePointer (0);
    // 20 frames of 240 samples match the 0.1 s of audio, and the zero gains must leave its bytes
    // identical despite the strength of 2.
    plosive::applyPlosiveGain (&data, 1, untouched.getNumSamples(), 0, rate, std::vector<float> (20, 0.0f), 2.0);
    EXPECT_EQ (0, std::memcmp (copy.getReadPointer (0), data, sizeof (float) * static_cast<size_t> (copy.getNumSamples())));
}

TEST (PlosiveRegions, eventsBecomeLowendRegionsOfTheirOwnChunk)
{
    auto d = detectionOf (std::vector<float> (2000, 0.0f), std::vector<float> (2000, 0.0f));
    // An event is its first frame, its end frame and its peak in dB. At 5 ms per frame, 100 to 110
    // becomes 0.5 to 0.55 s. The last one would end at 10.05 s and is clipped to the length of
    // 9.99 s.
    d.events = { { 100, 110, -8.0f }, { 400, 420, -12.0f }, { 1990, 2010, -5.0f } };

    const auto all = plosive::regionListFromDetection (d, 9.99, 0, std::nullopt);
    EXPECT_EQ (plosiveRanges (all), (std::vector<std::pair<double, double>> { { 0.5, 0.55 }, { 2.0, 2.1 }, { 9.95, 9.99 } }));
    all.forEachNode ([] (const SectionRegionList::Node& n) {
        if (n.value.isPlosive())
        {
            // The peak is kept both in a member and as a property, and the two must agree. A
            // missing property would read as 0.0 and fail here, given that the member is negative.
            EXPECT_EQ (n.value.analysisGainDb, static_cast<float> (n.value.getDataProperty ("PlosivePeakDb", 0.0)));
            EXPECT_LT (n.value.analysisGainDb, 0.0f);
        }
    });

    // Only events starting inside the chunk's own range; startFrame shifts them in the file.
    const auto kept = plosive::regionListFromDetection (d, 20.0, 200, juce::Range<double> (2.0, 5.0));
    // Start frame 200 moves the events by 1 s, to 1.5, 3.0 and 10.95 s. Of these only 3.0 lies
    // between 2 and 5.
    EXPECT_EQ (plosiveRanges (kept), (std::vector<std::pair<double, double>> { { 3.0, 3.1 } }));
}

TEST (PlosiveRegions, detectedPlosivesAreMergedOncePerRangeWithoutReplacingEdits)
{
    auto d = detectionOf (std::vector<float> (2000, 0.0f), std::vector<float> (2000, 0.0f));
    d.events = { { 100, 110, -8.0f }, { 400, 420, -12.0f } };
    const auto detected = plosive::regionListFromDetection (d, 10.0, 0, std::nullopt);

    SectionRegionList lane;
    juce::Array<juce::Range<double>> covered;
    // Returns true when the range had not been covered yet. The list of covered ranges belongs to
    // the caller and is updated by the call.
    EXPECT_TRUE (plosive::addDetectedPlosives (lane, covered, detected, { 0.0, 5.0 }, 10.0));
    EXPECT_EQ (plosiveRanges (lane).size(), 2u);
    // The same range again changes nothing, so a region that the user has since deleted would not
    // come back.
    EXPECT_FALSE (plosive::addDetectedPlosives (lane, covered, detected, { 0.0, 5.0 }, 10.0));
    EXPECT_EQ (plosiveRanges (lane).size(), 2u);

    // Adjacent ranges 0.001 s apart join into one covered range.
    EXPECT_TRUE (plosive::addDetectedPlosives (lane, covered, {}, { 5.001, 8.0 }, 10.0));
    // The second range brought no detections but is still recorded as covered, so it need not be
    // merged again.
    ASSERT_EQ (covered.size(), 1);
    EXPECT_EQ (covered[0], juce::Range<double> (0.0, 8.0));

    // An edited region that overlaps a detection keeps its place; a touching one does not block.
    auto edited = laneWith ({ { 0.52, 0.6 }, { 1.95, 2.0 } });
    // The detection at 0.5 to 0.55 overlaps the region from 0.52 and is dropped. The one at 2.0 to
    // 2.1 merely touches the end of its neighbour at 2.0 and is added.
    plosive::addNonOverlappingPlosives (edited, detected);
    EXPECT_EQ (plosiveRanges (edited), (std::vector<std::pair<double, double>> { { 0.52, 0.6 }, { 1.95, 2.0 }, { 2.0, 2.1 } }));
}

// Gives each test its own home, logger and folder. The home is declared before the logger, so it
// exists when SetUp creates the logger and is destroyed after the fixture lets go of it.
class PlosiveCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable belongs to the whole process and stays set for tests that run later.
        setenv ("QV_LOG_LEVEL", "TRACE", 1);
        logger = qv_util::Logger::create ("plosive_tests");
    }

    // Writes the file for the detector and keeps the same samples and rate in the fixture, so that
    // a test can process a copy and compare it with the original.
    juce::File writeSpeechWithPops (const std::vector<double>& times)
    {
        double rate = 0.0;
        auto voice = speech ("Please put the big paper bag by the back door, and pick up a pear.", rate);
        EXPECT_GT (voice.getNumSamples(), 0);
        // The voice peaks at 0.5 and a burst adds less than 0.5, so the sum stays below full scale
        // and is not clipped in the file.
        addPops (voice, rate, times, 0.5f);
        sampleRate = rate;
        audio = voice;
        const auto file = folder.child ("dry.wav");
        EXPECT_TRUE (qv_test::audio::writeWav (file, voice, rate));
        return file;
    }

    qv_test::ScopedTempHome home;
    std::shared_ptr<qv_util::Logger> logger;
    qv_test::ScopedTempFolder folder;
    double sampleRate = 0.0;
    juce::AudioBuffer<float> audio;
};

TEST_F (PlosiveCacheTest, popsOfADryFileBecomeRegionsAndTheirLowBandIsLowered)
{
    const std::vector<double> pops { 1.0, 2.2 };
    const auto file = writeSpeechWithPops (pops);
    const auto length = audio.getNumSamples() / sampleRate;

    plosive::DetectionCache cache;
    const juce::Range<double> chunk (0.0, length);
    // The last argument is the cancellation check, left empty here. ASSERT is needed because the
    // result is used from here on.
    const auto detection = cache.getOrDetect (file.getFullPathName(), chunk, chunk, {});
    ASSERT_NE (detection, nullptr);
    // The count in the message is taken from the result itself, so this checks the wording and not
    // how many pops were found.
    EXPECT_TRUE (logText().contains ("plosive::DetectionCache - " + juce::String (static_cast<int> (detection->detection.events.size())) + " plosives detected in 0.0 - "));

    // Detected as Lowend regions near the pops.
    SectionRegionList lane;
    juce::Array<juce::Range<double>> covered;
    const auto detected = plosive::regionListFromDetection (detection->detection, length, detection->startFrame, chunk);
    ASSERT_TRUE (plosive::addDetectedPlosives (lane, covered, detected, chunk, length));
    const auto ranges = plosiveRanges (lane);
    // One region for each burst: a missed pop or a false hit in the speech fails here, before the
    // loop uses the index.
    ASSERT_EQ (ranges.size(), pops.size());
    // A region passes when it overlaps the 60 ms that its burst lasts, since the detector need not
    // hit the exact onset.
    for (size_t i = 0; i < pops.size(); ++i)
        EXPECT_TRUE (ranges[i].first < pops[i] + 0.06 && ranges[i].second > pops[i]) << pops[i];

    // Their low band is lowered; speech away from them keeps its level.
    auto buffer = audio;
    int recorded = 0;
    // The callback gets the audio before and after the cut. It must be called once for the whole
    // buffer, not once per region.
    EXPECT_TRUE (plosive::processPlosiveGain (buffer, sampleRate, 0.0, detection, lane, 1.0f, 1.0,
                                              [&] (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after) {
                                                  ++recorded;
                                                  EXPECT_EQ (before.getNumSamples(), after.getNumSamples());
                                              }));
    EXPECT_EQ (recorded, 1);
    const auto popStart = static_cast<int> (pops[0] * sampleRate);
    // The first 30 ms hold the loudest part of the burst, and half the level there means a cut of
    // at least 6 dB.
    const auto popLength = static_cast<int> (0.03 * sampleRate);
    EXPECT_LT (rms (buffer.getReadPointer (0) + popStart, popLength), 0.5 * rms (audio.getReadPointer (0) + popStart, popLength));
    // 1.6 s lies midway between the pops at 1.0 and 2.2 s, more than half a second from either
    // burst.
    const auto farAway = static_cast<int> (1.6 * sampleRate);
    EXPECT_NEAR (rms (buffer.getReadPointer (0) + farAway, popLength), rms (audio.getReadPointer (0) + farAway, popLength), 1.0e-4);

    // A second run with the same key reuses the detection without reading the file.
    ASSERT_TRUE (file.deleteFile());
    // With the file deleted, a result can come only from the cache. The first range is shorter
    // than before and the entry is still found. Comparing the pointers shows that it is the same
    // object.
    EXPECT_EQ (cache.getOrDetect (file.getFullPathName(), { 0.0, 2.0 }, chunk, {}), detection);
    // If no gain were found, value_or would give 0, which does not match the negative peak of an
    // event.
    EXPECT_EQ (cache.getMinGainDb ({ pops[0], pops[0] + 0.05 }).value_or (0.0f), detection->detection.events.front().peakDb);
    // Outside the detected range there is no value at all, which callers can tell apart from a
    // gain of 0 dB.
    EXPECT_FALSE (cache.getMinGainDb ({ length + 1.0, length + 2.0 }).has_value());
    EXPECT_TRUE (cache.buildRegionList (length).has_value());
    // A length that differs from the detected audio by 5 s gives no list, so regions are not built
    // from a detection that does not fit.
    EXPECT_FALSE (cache.buildRegionList (length + 5.0).has_value());

    // Once the entry is gone the file has to be read again. It no longer exists, so the result is
    // null and the failure is logged.
    cache.clear();
    EXPECT_EQ (cache.getOrDetect (file.getFullPathName(), chunk, chunk, {}), nullptr);
    EXPECT_TRUE (logText().contains ("plosive::DetectionCache - failed to read dry audio: " + file.getFullPathName()));
}

TEST_F (PlosiveCacheTest, unreadableRangesAndCancellationGiveNothingAndNoEntry)
{
    const auto file = writeSpeechWithPops ({ 1.0 });
    const auto length = audio.getNumSamples() / sampleRate;
    plosive::DetectionCache cache;

    // A range beyond the end: nothing, with the read failure logged.
    EXPECT_EQ (cache.getOrDetect (file.getFullPathName(), { length + 10.0, length + 20.0 }, { length + 10.0, length + 20.0 }, {}), nullptr);
    EXPECT_TRUE (logText().contains ("plosive::DetectionCache - failed to read dry audio: "));

    // A file shorter than the margins is read clipped.
    EXPECT_NE (cache.getOrDetect (file.getFullPathName(), { 0.5, 1.5 }, { 0.5, 1.5 }, {}), nullptr);

    // Cancelled: nothing stored, so the next run detects again.
    EXPECT_EQ (cache.getOrDetect (file.getFullPathName(), { 0.0, length }, { 0.0, length }, [] { return true; }), nullptr);
    // The same request now succeeds, so the null from the cancelled run was not kept as an answer.
    EXPECT_NE (cache.getOrDetect (file.getFullPathName(), { 0.0, length }, { 0.0, length }, {}), nullptr);

    // This file exists and can be opened but holds no audio, which must end in null just like a
    // range that cannot be read.
    const auto notAudio = folder.child ("notes.txt");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    EXPECT_EQ (cache.getOrDetect (notAudio.getFullPathName(), { 0.0, 1.0 }, { 0.0, 1.0 }, {}), nullptr);
}

TEST_F (PlosiveCacheTest, aDetectionAtAnotherRateIsSkippedWithAWarning)
{
    auto block = std::make_shared<plosive::BlockDetection>();
    // -12 dB in every frame would clearly lower the 40 Hz tone below, so unchanged samples prove
    // that the step was skipped.
    block->detection = detectionOf (std::vector<float> (200, -12.0f), std::vector<float> (200, -12.0f), 44100.0);
    auto buffer = qv_test::audio::sine (48000.0, 1.0, 40.0);
    const auto copy = buffer;
    bool recorded = false;
    EXPECT_FALSE (plosive::processPlosiveGain (buffer, 48000.0, 0.0, block, {}, 1.0f, 1.0,
                                               [&] (const auto&, const auto&) { recorded = true; }));
    EXPECT_FALSE (recorded);
    // 48000 samples are the whole second of the buffer.
    EXPECT_EQ (0, std::memcmp (copy.getReadPointer (0), buffer.getReadPointer (0), sizeof (float) * 48000));
    EXPECT_TRUE (logText().contains ("AlgorithmicChunkProcessor::processPlosives - detection sample rate 44100 differs from the chunk's 48000, skipping"));

    // Amount 0 skips the whole step, also the level-change record.
    block->detection.sampleRate = 48000.0;
    // The rates now agree, so the amount of 0 is the one reason left to skip.
    EXPECT_FALSE (plosive::processPlosiveGain (buffer, 48000.0, 0.0, block, {}, 0.0f, 1.0, [&] (const auto&, const auto&) { recorded = true; }));
    EXPECT_FALSE (recorded);
    // A null detection is an accepted input and means that there is nothing to do, even with an
    // empty callback.
    EXPECT_FALSE (plosive::processPlosiveGain (buffer, 48000.0, 0.0, nullptr, {}, 1.0f, 1.0, {}));
}

TEST (PlosiveModelLoading, aBrokenImageIsLoggedAndDetectsNothing)
{
    qv_test::ScopedTempHome home;
    const auto logger = qv_util::Logger::create ("plosive_model_tests");
    // A correct magic followed by version 9 in little-endian order, which is beyond the supported
    // 2 to 4.
    const std::vector<uint8_t> bad { 'K', 'R', 'X', '1', 9, 0, 0, 0 };
    const auto model = plosive::loadEmbeddedModel (bad.data(), bad.size());
    // Loading reports the problem in the log and still returns a model. A feature count of 0 marks
    // it as empty.
    EXPECT_EQ (model.featureCount, 0);
    EXPECT_TRUE (logText().contains ("plosive::getModel - failed to load the plosive model: unsupported model version"));
}
