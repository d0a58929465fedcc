#include <Brisquel/processing/chain/AlgorithmicChunkProcessor.h>

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/plosive/DetectionCache.h>
#include <Brisquel/processing/plosive/tests/PlosiveFixtures.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <cmath>

// The later steps of the chain as they meet the snapshot: what each reads from it and leaves
// in it, through the whole chain rather than step by step.
namespace
{
double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;
    const auto* x = buffer.getReadPointer (channel);
    for (int i = start; i < start + length; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / juce::jmax (1, length));
}

class ChainWiring : public qv_test::TempHomeTest
{
protected:
    std::shared_ptr<AlgorithmicChunkProcessor::Snapshot> makeSnapshot (const juce::AudioBuffer<float>& dry, double rate,
                                                                        juce::Range<double> range, const juce::String& name)
    {
        const auto folder = home().getChildFile (name);
        folder.createDirectory();
        const auto file = home().getChildFile ("dry.wav");
        if (! file.existsAsFile())
            qv_test::audio::writeWav (file, dry, rate, 32);

        auto data = std::make_shared<AlgorithmicChunkProcessor::Snapshot> (folder);
        data->dryFile = file;
        data->sampleRate = rate;
        data->range = range;
        data->rangeWithoutOverlap = range;
        data->lengthInSeconds = dry.getNumSamples() / rate;
        data->buffer.setSize (dry.getNumChannels(), juce::roundToInt (range.getLength() * rate));
        data->parameters = Analysable::createDefaultParameterState();
        return data;
    }

    static void switchSectionsOff (AlgorithmicChunkProcessor::Snapshot& data)
    {
        for (auto* section : ParameterSection::getAll())
            data.parameters.setProperty (section->getEnableParameter()->getId(), false, nullptr);
    }

    static void run (std::shared_ptr<AlgorithmicChunkProcessor::Snapshot> data)
    {
        juce::WaitableEvent finished;
        AlgorithmicChunkProcessor processor (data, [&] { finished.signal(); }, nullptr);
        ASSERT_TRUE (finished.wait (60000));
        processor.stopThread (-1);
    }
};
} // namespace

TEST_F (ChainWiring, PopsOfTheDryFileBecomeLowendRegionsAndAreLowered)
{
    double rate = 0.0;
    auto voice = plosive_test::speech ("Please put the big paper bag by the back door, and pick up a pear.", rate);
    ASSERT_GT (voice.getNumSamples(), 0);
    const std::vector<double> pops { 1.0, 2.2 };
    plosive_test::addPops (voice, rate, pops, 0.5f);
    const juce::Range<double> range (0.0, voice.getNumSamples() / rate);

    auto cache = std::make_shared<plosive::DetectionCache>();
    auto withPops = makeSnapshot (voice, rate, range, "on");
    withPops->plosiveDetectionCache = cache;
    auto withoutPops = makeSnapshot (voice, rate, range, "off");
    withoutPops->plosiveDetectionCache = cache;
    withoutPops->parameters.setProperty (bq_params::enablePops.getId(), false, nullptr);

    run (withPops);
    run (withoutPops);

    ASSERT_NE (withPops->plosiveDetection, nullptr);
    EXPECT_EQ (withoutPops->plosiveDetection, nullptr); // switched off: not even detected
    EXPECT_EQ (withPops->plosiveDetectedRanges, (juce::Array<juce::Range<double>> { range }));

    std::vector<double> starts;
    withPops->plosiveRegions.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (node.value.isPlosive())
            starts.push_back (node.getStart());
    });
    ASSERT_EQ (starts.size(), pops.size());
    for (size_t i = 0; i < pops.size(); ++i)
        EXPECT_NEAR (starts[i], pops[i], 0.06) << i;

    // Only the pops lose level against the same chain with pops switched off.
    const auto length = static_cast<int> (0.03 * rate);
    for (const auto t : pops)
    {
        const auto at = static_cast<int> (t * rate);
        EXPECT_LT (rms (withPops->buffer, 0, at, length), 0.6 * rms (withoutPops->buffer, 0, at, length)) << t;
    }
    const auto farAway = static_cast<int> (1.6 * rate);
    EXPECT_NEAR (rms (withPops->buffer, 0, farAway, length), rms (withoutPops->buffer, 0, farAway, length),
                 0.12 * rms (withoutPops->buffer, 0, farAway, length));
}

// Neutral processing leaves the dry audio, so hearing what the processing removes is hearing
// next to nothing; the dry reference must have lost its bias like the processed audio, or
// the offset would be heard.
TEST_F (ChainWiring, ListeningToNeutralProcessingIsNearSilence)
{
    const double rate = 48000.0;
    auto dry = qv_test::audio::sine (rate, 2.0, 220.0, 0.4f, 2);
    for (int c = 0; c < dry.getNumChannels(); ++c)
        juce::FloatVectorOperations::add (dry.getWritePointer (c), 0.1f, dry.getNumSamples());

    struct Case { const char* listen; bool silent; };
    const Case cases[] = { { "", false }, { "Breath", true }, { "Gate", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.listen);
        auto data = makeSnapshot (dry, rate, { 0.0, 2.0 }, juce::String ("listen_") + c.listen);
        switchSectionsOff (*data);
        data->parameters.setProperty (bq_params::listenModeActiveSection.getId(), c.listen, nullptr);
        data->cache.mouthNoiseChangeDb = { -3.0f, -1.0f };
        run (data);

        // Away from the edges, where the bias filter settles.
        const auto start = static_cast<int> (0.5 * rate);
        const auto level = rms (data->buffer, 0, start, static_cast<int> (rate));
        if (c.silent)
        {
            EXPECT_LT (level, 1.0e-3);
            EXPECT_EQ (data->cache.mouthNoiseChangeDb, (juce::Array<float> { 0.0f, 0.0f }));
        }
        else
        {
            EXPECT_GT (level, 0.2);
            EXPECT_EQ (data->cache.mouthNoiseChangeDb, (juce::Array<float> { -3.0f, -1.0f }));
        }
    }
}

// Chunk B follows chunk A; A was processed first and stored its tail. B stores its own head
// before it fades, then starts on A's audio and ends the fade on its own, sample-exact.
TEST_F (ChainWiring, NeighbouringChunksCrossFadeAcrossTheirOverlap)
{
    const double rate = 48000.0;
    const auto dry = qv_test::audio::sine (rate, 4.0, 330.0, 0.3f, 1);
    const juce::Range<juce::int64> shared (72000, 96000); // 1.5 s .. 2 s

    auto a = makeSnapshot (dry, rate, { 0.0, 2.0 }, "a");
    switchSectionsOff (*a);
    a->cache.tailOverlap.setRange (shared);
    run (a);
    const auto tail = a->cache.tailOverlap.getContent();
    ASSERT_NE (tail, nullptr);
    ASSERT_EQ (tail->getNumSamples(), 24000);
    for (int i = 0; i < 24000; i += 101)
        ASSERT_EQ (tail->getSample (0, i), a->buffer.getSample (0, 72000 + i)) << i;

    // What A left there differs from B's own audio, so that the fade shows.
    juce::AudioBuffer<float> stored (1, 24000);
    stored.clear();
    juce::FloatVectorOperations::fill (stored.getWritePointer (0), 0.25f, 24000);
    a->cache.tailOverlap.setContent (stored, rate);

    auto b = makeSnapshot (dry, rate, { 1.5, 3.5 }, "b");
    switchSectionsOff (*b);
    b->cache.headOverlap.setRange (shared);
    b->previousTailOverlap = a->cache.tailOverlap;
    run (b);

    const auto head = b->cache.headOverlap.getContent();
    ASSERT_NE (head, nullptr);
    EXPECT_EQ (b->buffer.getSample (0, 0), 0.25f);
    EXPECT_EQ (b->buffer.getSample (0, 23999), head->getSample (0, 23999));
    const auto mid = 12000;
    const auto w = mid / 23999.0f;
    EXPECT_NEAR (b->buffer.getSample (0, mid), (1.0f - w) * 0.25f + w * head->getSample (0, mid), 1.0e-6f);
    // Past the overlap the chunk keeps its own audio.
    EXPECT_NEAR (b->buffer.getSample (0, 30000), dry.getSample (0, 72000 + 30000), 2.0e-3f);
}
