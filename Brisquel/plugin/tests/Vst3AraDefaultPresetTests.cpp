// The built Brisquel.vst3 on a machine without a default preset: the first analysis of a
// document makes it, and it is on the disk, whole, when the host closes the document.
#include "Vst3AraDocument.h"
#include "Vst3BundleTest.h"

#include <qv_util/files/ProductFolders.h>
#include <support/TimingFactor.h>

using namespace vst3_test;

namespace
{
class Vst3AraDefaultPreset : public Vst3BundleTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() override { return createPluginInstance (48000.0, 512); }

    void TearDown() override
    {
        instance.reset(); // a bound instance goes before its document controller
        document.reset();
    }

    std::unique_ptr<TrackDocument> document;
};
} // namespace

TEST_F (Vst3AraDefaultPreset, theFirstAnalysisMakesItAndItIsOnTheDiskWholeWhenTheDocumentCloses)
{
    const auto preset = qv_util::folders::getDefaultPresetFile();
    preset.deleteFile();
    ASSERT_FALSE (preset.exists());

    document = std::make_unique<TrackDocument> (*instance);
    ASSERT_NE (document->host, nullptr);
    ASSERT_NE (document->host->bind (*instance, AraTestHost::allRoles), nullptr);
    document->addClip ("first");
    document->addClip ("second");
    ASSERT_TRUE (document->hearsAnalysedAudio (qv_test::scaledTimeoutMs (60000)));

    instance.reset();
    document.reset();

    // The save did not hold the host's call; by now it has reached the disk.
    for (int waited = 0; ! preset.existsAsFile() && waited < qv_test::scaledTimeoutMs (10000); waited += 20)
        juce::Thread::sleep (20);
    ASSERT_TRUE (preset.existsAsFile());
    const auto xml = juce::parseXML (preset.loadFileAsString());
    ASSERT_NE (xml, nullptr) << preset.loadFileAsString();
    EXPECT_TRUE (xml->hasTagName ("Analysable"));
    EXPECT_EQ (xml->getIntAttribute ("FactoryDefaultsRevision"), 2);
    EXPECT_TRUE (preset.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
}
