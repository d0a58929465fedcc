// The built Brisquel.vst3's document archive as hosts use it: a project saved and opened
// again, beside the first document or after it closed, with its cache folder in place,
// deleted or moved away.
#include "Vst3AraClipTest.h"
#include "Vst3AraOpenedProject.h"

#include <support/TimingFactor.h>

using namespace vst3_test;

namespace
{
/** The project opened again from its archive, as a host does: a new instance and document,
    the host's objects made with their stored ids and the archive restored in the same edit
    cycle, then the samples made accessible and the region handed to the renderer. */
struct ReopenedProject : OpenedProject
{
    ReopenedProject (std::unique_ptr<juce::AudioPluginInstance> made, const juce::MemoryBlock& archive)
        : OpenedProject (std::move (made), distinctRecording (AnalysedClipTest::clipSeconds), 48000.0, "voice", &archive)
    {
    }

    /** Whether a bounce of the reopened project comes to be the expected samples within the
        time an analysis of the clip takes. */
    bool playsOnceAnalysed (const juce::AudioBuffer<float>& expected)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 60000.0 * qv_test::timingFactor();
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            lastDifference = firstDifference (expected, renderTimeline (*instance, *document, {}, 0, expected.getNumSamples()));
            if (lastDifference < 0)
                return true;
            document->idle (300);
        }
        return false;
    }

    int lastDifference = -1;
};

class Vst3AraArchive : public AnalysedClipTest
{
protected:
    /** The cache folder the archive names for the clip's analysis (in the product's cache root
        under this run's home). */
    static juce::File storedCacheFolder (const juce::MemoryBlock& archive)
    {
        const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getChildFile (".config/Quorvane/Brisquel/analysable_cache")
                              .getFullPathName()
                          + "/";
        const std::string bytes (static_cast<const char*> (archive.getData()), archive.getSize());
        const auto at = bytes.find (root.toStdString());
        if (at == std::string::npos)
            return {};
        // The stored text ends where the next field of the record begins: the longest name of
        // an existing folder that starts there is it.
        auto end = at + root.length();
        while (end < bytes.size() && std::isalnum ((unsigned char) bytes[end]))
            ++end;
        for (; end > at + root.length(); --end)
            if (const juce::File folder (juce::String (bytes.substr (at, end - at))); folder.isDirectory())
                return folder;
        return {};
    }

    /** The user saves the project: what it plays, its archive and the cache folder it names. */
    void saveProject()
    {
        saved = bounce();
        ASSERT_TRUE (document->host->storeObjects (archive));
        folder = storedCacheFolder (archive);
    }

    /** The user closes the first project: the host takes its clip away, ends the instance
        and the document. */
    void closeProject()
    {
        document->host->removeAudioSource (*source);
        source = nullptr;
        instance.reset();
        document.reset();
    }

    juce::AudioBuffer<float> saved;
    juce::MemoryBlock archive;
    juce::File folder;
};
} // namespace

// The user saves the project and opens it a second time while the first is still open (a copy
// of the project), then closes the first and opens the saved project again: each opening
// plays what was saved, sample for sample.
TEST_F (Vst3AraArchive, aSavedProjectOpensBesideItselfAndAfterItClosedPlayingTheSame)
{
    saveProject();
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    {
        ReopenedProject copy (createInstance(), archive);
        ASSERT_TRUE (copy.restored);
        EXPECT_TRUE (copy.playsOnceAnalysed (saved)) << "beside the first; differs at " << copy.lastDifference;
    }
    closeProject();
    ASSERT_TRUE (folder.isDirectory()) << "a saved project's cache outlives its session";

    {
        ReopenedProject reopened (createInstance(), archive);
        ASSERT_TRUE (reopened.restored);
        EXPECT_TRUE (reopened.playsOnceAnalysed (saved)) << "after it closed; differs at " << reopened.lastDifference;
    }
    // Closed again without saving: the saved project still has its analysis for next time.
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.getChildFile ("processed_audio.wav").existsAsFile());
}

// Between two sessions the cache folder is gone (the user cleared the caches) or moved away:
// the project still opens, analyses its clip again and plays what was saved.
TEST_F (Vst3AraArchive, aProjectWhoseCacheFolderIsGoneOrMovedIsAnalysedAgain)
{
    saveProject();
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    closeProject();

    for (const bool moved : { true, false })
    {
        SCOPED_TRACE (moved ? "moved" : "deleted");
        const auto elsewhere = folder.getSiblingFile (folder.getFileName() + "_moved");
        if (moved)
            ASSERT_TRUE (folder.moveFileTo (elsewhere));
        else
            ASSERT_TRUE (elsewhere.deleteRecursively() && folder.deleteRecursively());
        ASSERT_FALSE (folder.exists());

        ReopenedProject reopened (createInstance(), archive);
        ASSERT_TRUE (reopened.restored);
        EXPECT_TRUE (reopened.playsOnceAnalysed (saved)) << "differs at " << reopened.lastDifference;
    }
}
