#include "AraInProcessFixture.h"

#include <Brisquel/ara/LyrAudioSource.h>
#include <Brisquel/ara/LyrDocument.h>

#include <qv_ara/host/HostType.h>
#include <qv_ara/reading/AraAudioSourceReader.h>

#include <qv_util/files/ProductFolders.h>
#include <support/TestEnvironment.h>

#include <sys/stat.h>

using namespace bq_ara_test;

namespace
{
LyrAudioSource* pluginSourceOf (InProcessDocument& doc, const std::string& persistentId)
{
    if (auto* document = doc.controller()->getDocument<LyrDocument>())
        for (auto* source : document->getAudioSources<LyrAudioSource>())
            if (source->getPersistentID() == persistentId)
                return source;
    return nullptr;
}

int permissionsOf (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    return (int) (info.st_mode & 0777);
}

/** The files in the cache folder, hidden ones included. */
int filesInCacheFolder()
{
    return qv_ara::AraAudioSource::getCacheFolder().getNumberOfChildFiles (juce::File::findFiles, "*");
}

void expectSameAudio (const juce::AudioBuffer<float>& expected, const juce::File& file)
{
    const auto actual = qv_test::audio::readFile (file);
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        for (int i = 0; i < expected.getNumSamples(); i += 97)
            ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

// Two and a half copy blocks, so a failure can strike in the middle of a copy.
juce::AudioBuffer<float> longTone (float gain)
{
    return qv_test::audio::sine (48000.0, 131072.0 * 2.5 / 48000.0, 330.0, gain, 2);
}
} // namespace

TEST (AraAudioSource, copiesTheHostsAudioIntoAPrivateCacheFileWhileAccessIsOn)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    const auto audio = longTone (0.5f);
    auto& source = doc.addSource (audio, 48000.0, "tone");
    auto* pluginSource = pluginSourceOf (doc, "tone");
    ASSERT_NE (pluginSource, nullptr);

    const auto cacheFile = pluginSource->getCacheFile();
    EXPECT_FALSE (pluginSource->hasCacheFile()); // no sample access, no copy
    EXPECT_TRUE (cacheFile.getFileName().startsWith (".temp_"));
    EXPECT_TRUE (cacheFile.isAChildOf (qv_util::folders::getTemporaryFolder()));
    EXPECT_EQ (permissionsOf (cacheFile.getParentDirectory()), 0700);

    doc.host->enableSamplesAccess (source, true);
    ASSERT_TRUE (pluginSource->hasCacheFile());
    EXPECT_EQ (permissionsOf (cacheFile), 0600);
    expectSameAudio (audio, cacheFile);
    EXPECT_EQ (source.audio->reads.load(), 3); // blocks of 131072 frames

    // enabling again does not copy again; disabling lets go of the host's readers
    doc.host->enableSamplesAccess (source, false);
    EXPECT_EQ (doc.host->audioAccess.liveReaders.load(), 0);
    doc.host->enableSamplesAccess (source, true);
    EXPECT_EQ (source.audio->reads.load(), 3);

    // the outline follows the properties the host sends
    {
        const auto guard = doc.host->edit();
        doc.host->updateAudioSourceProperties (source);
    }
    auto lowRes = pluginSource->getLowResSource();
    ASSERT_NE (lowRes, nullptr);
    lowRes->waitForUpdate();
    EXPECT_TRUE (qv_test::waitFor ([&] { return lowRes->hasLowResBuffer(); }));
    EXPECT_EQ (lowRes->getSamplesPerThumbnailSample(), 480);

    doc.host->removeAudioSource (source);
    EXPECT_FALSE (cacheFile.exists());
}

TEST (AraAudioSource, aHostReadThatFailsPartWayNeverReplacesTheCache)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    const auto first = longTone (0.5f);
    auto& source = doc.addSource (first, 48000.0, "tone");
    auto* pluginSource = pluginSourceOf (doc, "tone");
    ASSERT_NE (pluginSource, nullptr);
    const int filesBefore = filesInCacheFolder();

    // the very first copy fails in its second block: no cache file, nothing left behind
    source.audio->failAtRead = 1;
    doc.host->enableSamplesAccess (source, true);
    EXPECT_FALSE (pluginSource->hasCacheFile());
    EXPECT_EQ (filesInCacheFolder(), filesBefore);

    // a good copy, read by a reader of the cache file
    source.audio->failAtRead = -1;
    doc.host->notifyAudioSourceContentChanged (source, ARA::kARAContentUpdateEverythingChanged);
    ASSERT_TRUE (pluginSource->hasCacheFile());
    auto reader = qv_ara::AraAudioSource::createReader (*pluginSource);
    ASSERT_TRUE (reader->isValid());
    EXPECT_EQ (reader->lengthInSamples, first.getNumSamples());

    // new samples whose copy fails in its last block: the old cache stays whole
    source.audio->samples = longTone (0.25f);
    source.audio->failAtRead = source.audio->reads.load() + 2;
    doc.host->notifyAudioSourceContentChanged (source, ARA::kARAContentUpdateEverythingChanged);
    expectSameAudio (first, pluginSource->getCacheFile());
    EXPECT_EQ (filesInCacheFolder(), filesBefore + 1);
    EXPECT_TRUE (reader->isValid());

    // the next change that copies whole replaces it, and the reader reads the new file
    source.audio->failAtRead = -1;
    doc.host->notifyAudioSourceContentChanged (source, ARA::kARAContentUpdateEverythingChanged);
    expectSameAudio (source.audio->samples, pluginSource->getCacheFile());
    juce::AudioBuffer<float> read (2, 16);
    ASSERT_TRUE (reader->read (&read, 0, 16, 1000, true, true));
    EXPECT_EQ (read.getSample (1, 3), source.audio->samples.getSample (1, 1003));
}

TEST (AraAudioSource, rewritesOnlyWhenTheSamplesChanged)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    auto& source = doc.addSource (qv_test::audio::sine (48000.0, 0.5, 440.0), 48000.0, "tone");
    doc.host->enableSamplesAccess (source, true);
    const int readsAfterFirstCopy = source.audio->reads.load();
    ASSERT_GT (readsAfterFirstCopy, 0);

    doc.host->notifyAudioSourceContentChanged (source, ARA::kARAContentUpdateSignalScopeRemainsUnchanged);
    EXPECT_EQ (source.audio->reads.load(), readsAfterFirstCopy);

    {
        const auto guard = doc.host->edit();
        doc.host->updateAudioSourceProperties (source); // a property update with a cache file: no copy
    }
    EXPECT_EQ (source.audio->reads.load(), readsAfterFirstCopy);

    doc.host->notifyAudioSourceContentChanged (source, ARA::kARAContentUpdateEverythingChanged);
    EXPECT_GT (source.audio->reads.load(), readsAfterFirstCopy);
}

TEST (AraAudioSource, refusesPropertiesNoHostCouldMean)
{
    struct Case
    {
        const char* name;
        int channels;
        double rate;
        juce::int64 length;
    };
    const Case cases[] = {
        { "no channels", 0, 48000.0, 1000 },
        { "a hundred thousand channels", 100000, 48000.0, 1000 },
        { "rate zero", 1, 0.0, 1000 },
        { "rate not a number", 1, std::numeric_limits<double>::quiet_NaN(), 1000 },
        { "negative length", 1, 48000.0, -5 },
        { "a length of centuries", 1, 48000.0, std::numeric_limits<juce::int64>::max() / 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InProcessDocument doc;
        ASSERT_NE (doc.controller(), nullptr);
        auto audio = std::make_unique<HostAudio>();
        audio->numChannels = c.channels;
        audio->sampleRate = c.rate;
        audio->numSamples = c.length;
        AraTestHost::Source* source = nullptr;
        {
            const auto guard = doc.host->edit();
            source = &doc.host->addAudioSource (std::move (audio), "odd");
        }
        doc.host->enableSamplesAccess (*source, true);
        auto* pluginSource = pluginSourceOf (doc, "odd");
        ASSERT_NE (pluginSource, nullptr);
        EXPECT_FALSE (pluginSource->hasUsableProperties());
        EXPECT_FALSE (pluginSource->hasCacheFile());
        EXPECT_EQ (doc.host->audioAccess.createdReaders.load(), 0);
    }
}

TEST (LowResAraAudioSource, isCompleteAtOnceInCubaseAndLaterElsewhere)
{
    for (const auto kind : { qv_ara::HostKind::cubaseOrNuendo, qv_ara::HostKind::other })
    {
        SCOPED_TRACE ((int) kind);
        qv_ara::setHostKindOverride ([kind] { return kind; });
        InProcessDocument doc;
        ASSERT_NE (doc.controller(), nullptr);
        auto& source = doc.addSource (qv_test::audio::sine (48000.0, 2.0, 440.0), 48000.0, "tone");
        doc.host->enableSamplesAccess (source, true);
        {
            const auto guard = doc.host->edit();
            doc.host->updateAudioSourceProperties (source);
        }
        auto lowRes = pluginSourceOf (doc, "tone")->getLowResSource();
        ASSERT_NE (lowRes, nullptr);
        if (kind == qv_ara::HostKind::cubaseOrNuendo)
            EXPECT_TRUE (lowRes->hasLowResBuffer());
        EXPECT_TRUE (qv_test::waitFor ([&] { return lowRes->hasLowResBuffer(); }));
        EXPECT_EQ (lowRes->getLowResBuffer()->getNumSamples(), 200);
    }
    qv_ara::setHostKindOverride ({});
}

// Hosts commonly describe a source before they allow sample access. The outline then starts
// measuring when access comes, while the source is still writing its first cache file, and
// that file's readers switch under the running measurement: the outline must wait for the
// file and measure it whole.
TEST (LowResAraAudioSource, measuresTheFirstCacheFileWhenAccessComesAfterTheProperties)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    auto& source = doc.addSource (qv_test::audio::sine (48000.0, 2.0, 440.0), 48000.0, "tone");
    {
        const auto guard = doc.host->edit();
        doc.host->updateAudioSourceProperties (source);
    }
    auto lowRes = pluginSourceOf (doc, "tone")->getLowResSource();
    ASSERT_NE (lowRes, nullptr);
    EXPECT_FALSE (lowRes->hasLowResBuffer());

    doc.host->enableSamplesAccess (source, true);
    ASSERT_TRUE (qv_test::waitFor ([&] { return lowRes->hasLowResBuffer(); }));
    EXPECT_EQ (lowRes->getLowResBuffer()->getNumSamples(), 200);
    EXPECT_GT (lowRes->getLowResBuffer()->getMagnitude (0, 200), 0.1f);
}

// The host withdraws sample access while the outline of a long recording is measured, and
// gives it back: the measurement reads the plug-in's own cache file, so it goes on to the end
// instead of being waited for in the host's calls, lost or started again.
TEST (LowResAraAudioSource, aMeasurementRunsOnWhileTheHostWithdrawsAndGivesBackSampleAccess)
{
    for (const bool givenBack : { false, true })
    {
        SCOPED_TRACE (givenBack ? "given back" : "withdrawn");
        InProcessDocument doc;
        ASSERT_NE (doc.controller(), nullptr);
        // Copied within the host's call (a longer one is copied beside it, and withdrawing
        // access stops that copy), measured for a while after it.
        auto& source = doc.addSource (qv_test::audio::sine (48000.0, 80.0, 440.0), 48000.0, "tone");
        doc.host->enableSamplesAccess (source, true);
        {
            const auto guard = doc.host->edit();
            doc.host->updateAudioSourceProperties (source);
        }
        auto lowRes = pluginSourceOf (doc, "tone")->getLowResSource();
        ASSERT_NE (lowRes, nullptr);

        doc.host->enableSamplesAccess (source, false);
        if (givenBack)
            doc.host->enableSamplesAccess (source, true);
        ASSERT_TRUE (qv_test::waitFor ([&] { return lowRes->hasLowResBuffer(); }));
        EXPECT_EQ (lowRes->getLowResBuffer()->getNumSamples(), 8000);
        EXPECT_GT (lowRes->getLowResBuffer()->getMagnitude (7000, 1000), 0.1f) << "measured to the end";
    }
}
