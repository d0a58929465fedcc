// The built Brisquel.vst3 with two ARA documents open in one host process (two projects, or a
// project and a clip editor's own document): closing one leaves the other's log intact.
#include "Vst3AraDocument.h"
#include "Vst3BundleTest.h"

#include <qv_util/files/ProductFolders.h>

using namespace vst3_test;

namespace
{
class Vst3AraTwoDocuments : public Vst3BundleTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() override { return createPluginInstance (48000.0, 512); }

    void TearDown() override
    {
        // A bound instance goes before its document controller.
        newer.reset();
        instance.reset();
        older.reset();
    }

    /** The host hands the document a damaged archive: the plug-in refuses it and writes an
        error line to its log. */
    static void restoreDamagedArchive (TrackDocument& document)
    {
        juce::MemoryBlock damaged ("\x04\x00\x00\x00\xff\xff\xff\xff\x0f", 9);
        EXPECT_FALSE (document.host->restoreObjects (damaged));
    }

    /** How often the plug-in's log file holds that line. */
    static int refusedArchiveLines()
    {
        const auto log = qv_util::folders::getLogFolder().getChildFile ("Brisquel.log").loadFileAsString();
        int count = 0;
        for (auto at = log.indexOf (refusedLine); at >= 0; at = log.indexOf (at + 1, refusedLine))
            ++count;
        return count;
    }

    static constexpr const char* refusedLine = "LyrAraController::doRestoreObjectsFromStream - Failed to parse protobuf ARA archive";

    std::unique_ptr<TrackDocument> older, newer;
};
} // namespace

TEST_F (Vst3AraTwoDocuments, closingTheNewestDocumentLeavesTheOlderOneLogging)
{
    older = std::make_unique<TrackDocument> (*instance);
    ASSERT_NE (older->host, nullptr);
    ASSERT_NE (older->host->bind (*instance, AraTestHost::allRoles), nullptr);
    older->addClip ("older");
    newer = std::make_unique<TrackDocument> (*instance);
    ASSERT_NE (newer->host, nullptr);
    newer->addClip ("newer");

    const auto before = refusedArchiveLines();
    restoreDamagedArchive (*older);
    EXPECT_EQ (refusedArchiveLines(), before + 1) << "while both documents are open";

    newer.reset();
    restoreDamagedArchive (*older);
    EXPECT_EQ (refusedArchiveLines(), before + 2) << "after the newer document closed";

    // and a document opened afterwards logs too, beside the older one
    newer = std::make_unique<TrackDocument> (*instance);
    ASSERT_NE (newer->host, nullptr);
    restoreDamagedArchive (*newer);
    EXPECT_EQ (refusedArchiveLines(), before + 3) << "a document opened later";
}
