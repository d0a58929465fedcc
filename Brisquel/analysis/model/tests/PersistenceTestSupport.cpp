/*
 * Provides the fixture and helpers that the persistence tests share: a temporary home with a log,
 * a generated audio file, an analysable filled with known results, and a comparison of two
 * analysables. makeAnalysed writes results straight into the chunk caches instead of running an
 * analysis, so it takes the chunks off the queue both before and after. expectSameAnalysis then
 * checks a restored copy against it, with a reduced set of checks for the older stream form.
 */
#include "PersistenceTestSupport.h"

#include <Brisquel/analysis/model/RegionLaneEdits.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_sedtools/lanes/LabelLane.h>

namespace analysis_test
{
void PersistenceTest::SetUp()
{
    qv_test::TempHomeTest::SetUp();
    // Created after the base set-up and released before the base tear-down, so the logger exists
    // only while the temporary home does.
    logger = qv_util::Logger::create ("bq_analysis_tests");
}

void PersistenceTest::TearDown()
{
    logger.reset();
    qv_test::TempHomeTest::TearDown();
}

juce::String PersistenceTest::logText() const
{
    // Without the flush, messages that are still waiting to be written would be missing from the
    // text.
    qv_util::flushLog();
    return qv_util::readLatestLogFile();
}

juce::File PersistenceTest::dryFile (double seconds)
{
    // Every call uses the same path, so a test has one dry file at a time. It is mono, 16 bit, at
    // 48000 Hz.
    return writeAudio (home().getChildFile ("audio").getChildFile ("dry.wav"), 48000.0, seconds, 1, 16);
}

void PersistenceTest::dequeue (const Analysable& analysable)
{
    for (auto& chunk : analysable.getChunks())
        manager().removeFromQueueOrCancelAnalysis (chunk);
}

std::shared_ptr<Analysable> PersistenceTest::makeAnalysed (const juce::File& file, const juce::String& id)
{
    auto analysable = Analysable::create (id, &controller, file, nullptr, {});
    // Creating the analysable may queue its chunks, and an analysis running now could overwrite
    // the values set below.
    dequeue (*analysable);
    // Both conditions are needed: the flag says that no copy is pending, the other that the file
    // is really there. This is EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE (waitFor ([&] { return ! analysable->processedFileCopyPending.load() && analysable->getProcessedFile().existsAsFile(); }));

    const auto folder = analysable->getAnalysisFolder();
    int index = 0;
    for (auto& chunk : analysable->getChunks())
    {
        // Counts from 1 and goes into several values so that chunks differ. The second has a gain
        // of 5.0 and a ride curve starting at -2, which exposes results restored to the wrong
        // chunk.
        const auto n = static_cast<float> (++index);
        // Held until the end of this pass, so all the fields are set under one lock.
        auto cache = chunk->lockAnalysisCache();
        cache->rideCurveDb = { -1.0f * n, -2.0f, -3.0f };
        cache->rideUserEditsDb = { 0.0f, 1.5f, 0.0f };
        cache->mouthNoiseChangeDb = { -4.0f, -5.0f };
        cache->mouthNoiseStrengthEdits = { 0.5f, 0.0f };
        cache->levelChangeDb = { 0.25f };
        cache->noiseGainEditsDb = { -6.0f, n };
        cache->strengthEdits = { 0.75f };
        cache->pitchValues = { 110.0f, 220.0f * n };
        cache->levellingGainDb = 2.5f * n;
        cache->needsRegionDetection = false;
        cache->cleanedVoiceFile = folder.getChildFile ("iso_" + juce::String (index) + ".wav");
        cache->bandwidthExtensionFile = folder.getChildFile ("bwe302_diff_" + juce::String (index) + ".wav");
        // Short texts are enough, as the comparison looks at the existence, name and folder of
        // these files and does not decode them.
        cache->cleanedVoiceFile.replaceWithText ("voice");
        cache->bandwidthExtensionFile.replaceWithText ("highs");
        cache->tailOverlap.file.replaceWithText ("overlap");
        cache->inferenceLabels = qv_sedtools::LabelLane::fromJsonString (
            R"({"name":"detection","labels":[{"name":"Breath","start_sec":1.0,"confidence":0.9}]})", {});
    }

    qv_dsp::LufsInfo loudness;
    loudness.integratedLoudness = -23.5f;
    loudness.maxShortTermLoudness = -18.0f;
    loudness.channelLoudness = { -23.5f };
    analysable->setLufsInfo (loudness);

    SectionRegion sibilant (&bq_sections::sibilance);
    // Marks the region as a user edit, so the lane holds more than detected regions.
    sibilant.setDataProperty ("SibilanceUserAdded", true);
    analysable->setSectionRegion (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 10.0, 10.5 }), SectionRegionLane::Main);
    analysable->setSectionRegion (SectionRegionList::makeNode (sibilant, { 20.0, 20.2 }), SectionRegionLane::Main);
    // A detected pop, as the plosive step merges it, covering the chunk it was found in.
    SectionRegion pop (&bq_sections::lowend);
    pop.analysisGainDb = -9.0f;
    SectionRegionList detectedPops;
    detectedPops.insert (SectionRegionList::makeNode (pop, { 30.0, 30.1 }));
    // The range is the span of the second chunk with its overlaps, and the pop at 30.0 lies inside
    // it.
    analysable->mergeDetectedPlosives (detectedPops, { 29.0, 61.0 });
    analysable->setParameterValue (bq_params::plosiveAmount, 1.25f, ParameterChangeSource::user);

    // The edits above may have queued chunks again, and the caller expects an analysable with
    // nothing waiting.
    dequeue (*analysable);
    return analysable;
}

void expectSameAnalysis (const Analysable& restored, const Analysable& original, bool streamForm)
{
    // In seconds, far beyond the length of the test files, so whole lanes are compared.
    const juce::Range<double> everything (0.0, 1.0e6);
    EXPECT_TRUE (restored.getEditedRegions (SectionRegionLane::Main).equalsInRange (original.getEditedRegions (SectionRegionLane::Main), everything));
    if (streamForm)
    {
        // In this form the detected lane is not expected to match the original's own. It must
        // equal the edited lane with the user's edits taken out, and the plosive lane must be
        // empty.
        EXPECT_TRUE (restored.getDetectedRegions (SectionRegionLane::Main)
                         .equalsInRange (withoutUserEdits (original.getEditedRegions (SectionRegionLane::Main), SectionRegionLane::Main), everything));
        EXPECT_TRUE (restored.getEditedRegions (SectionRegionLane::Plosive).isEmpty());
    }
    else
    {
        for (auto lane : { SectionRegionLane::Main, SectionRegionLane::Plosive })
        {
            SCOPED_TRACE (lane == SectionRegionLane::Main ? "main lane" : "plosive lane");
            EXPECT_TRUE (restored.getEditedRegions (lane).equalsInRange (original.getEditedRegions (lane), everything));
            EXPECT_TRUE (restored.getDetectedRegions (lane).equalsInRange (original.getDetectedRegions (lane), everything));
        }
        EXPECT_EQ (restored.getPlosiveCoveredRanges(), original.getPlosiveCoveredRanges());
    }
    EXPECT_EQ (restored.getLufsInfo(), original.getLufsInfo());
    EXPECT_EQ (restored.getLengthInSamples(), original.getLengthInSamples());
    EXPECT_EQ (restored.getFileSampleRate(), original.getFileSampleRate());
    EXPECT_EQ (restored.getNumChannels(), original.getNumChannels());
    // Goes through the full parameter list, so a newly registered parameter is compared without a
    // change here.
    for (const auto* parameter : AnalysableParameter::getAll())
        EXPECT_EQ (restored.getParameterValue (*parameter), original.getParameterValue (*parameter)) << parameter->getId().toString();

    const auto a = restored.getChunks();
    const auto b = original.getChunks();
    // Guards the indexing of b below. A failure leaves only this function, and the calling test
    // runs on.
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE ("chunk " + std::to_string (i));
        const auto x = a[i]->getAnalysisCache();
        const auto y = b[i]->getAnalysisCache();
        EXPECT_EQ (x.rideCurveDb, y.rideCurveDb);
        EXPECT_EQ (x.rideUserEditsDb, y.rideUserEditsDb);
        // These four arrays are skipped for the stream form, while the curves and edits around
        // them must match in both forms.
        if (! streamForm)
        {
            EXPECT_EQ (x.mouthNoiseChangeDb, y.mouthNoiseChangeDb);
            EXPECT_EQ (x.levelChangeDb, y.levelChangeDb);
            EXPECT_EQ (x.noiseGainEditsDb, y.noiseGainEditsDb);
            EXPECT_EQ (x.strengthEdits, y.strengthEdits);
        }
        EXPECT_EQ (x.mouthNoiseStrengthEdits, y.mouthNoiseStrengthEdits);
        EXPECT_EQ (x.pitchValues, y.pitchValues);
        EXPECT_EQ (x.levellingGainDb, y.levellingGainDb);
        EXPECT_EQ (x.needsRegionDetection, y.needsRegionDetection);
        // Only names are compared, because the restored analysable may keep its files in another
        // folder. The checks further down require that they exist and that the voice file lies in
        // its own folder.
        EXPECT_EQ (x.cleanedVoiceFile.getFileName(), y.cleanedVoiceFile.getFileName());
        EXPECT_EQ (x.bandwidthExtensionFile.getFileName(), y.bandwidthExtensionFile.getFileName());
        EXPECT_EQ (x.headOverlap.getRange(), y.headOverlap.getRange());
        EXPECT_EQ (x.tailOverlap.getRange(), y.tailOverlap.getRange());
        EXPECT_EQ (x.tailOverlap.file.getFileName(), y.tailOverlap.file.getFileName());
        EXPECT_TRUE (x.cleanedVoiceFile.existsAsFile());
        EXPECT_TRUE (x.bandwidthExtensionFile.existsAsFile());
        EXPECT_TRUE (qv_util::folders::isInside (x.cleanedVoiceFile, restored.getAnalysisFolder()));
        // Both lanes must be present or both missing, so testing one pointer is enough before
        // using the two.
        ASSERT_EQ (x.inferenceLabels != nullptr, y.inferenceLabels != nullptr);
        if (x.inferenceLabels != nullptr)
            EXPECT_EQ (x.inferenceLabels->toJson (true), y.inferenceLabels->toJson (true));
    }
}
} // namespace analysis_test
