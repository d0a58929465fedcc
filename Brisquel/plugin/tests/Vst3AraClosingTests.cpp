// The built Brisquel.vst3 when a project closes while the plug-in is still busy with it: the
// last document's end also ends the plug-in's JUCE (no instance is left), and whatever works
// in the background for the document must be over by then.
#include "Vst3AraDocument.h"
#include "Vst3BundleTest.h"

#include <support/TimingFactor.h>

using namespace vst3_test;

namespace
{
class Vst3AraClosing : public Vst3BundleTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() override { return createPluginInstance (48000.0, 512); }

    /** Threads of this process with the name that JUCE gives its thread pools' threads: with
        no editor open, those of the plug-in's pool that builds the recordings' display data
        (and of threads they started). */
    static int countPoolThreads()
    {
        int count = 0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == "Pool")
                ++count;
        return count;
    }

    /** Calls the host's model updates (where the plug-in makes the recordings' analyses) until
        the display pool has threads: it starts them with its first job. */
    static bool waitUntilDisplayDataIsBuilt (TrackDocument& document)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + qv_test::scaledTimeoutMs (60000);
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            document.host->notifyModelUpdates();
            if (countPoolThreads() > 0)
                return true;
            juce::Thread::sleep (2);
        }
        return false;
    }
};
} // namespace

// Each round, the document is closed as soon as the display data of its recordings is being
// built: sixteen short ones, whose jobs come in one after another as each recording's copy is
// done, so that one is likely to hold a chunk's last reference as the document's end stops
// the plug-in's message thread and deletes its message manager, to which the job hands that
// reference. The jobs must be over before that (a thread sanitizer reports the race
// otherwise). Rounds, for the timing to vary; each ends JUCE in the plug-in and the next
// starts it again.
TEST_F (Vst3AraClosing, theLastDocumentClosesWhileTheDisplayDataOfItsRecordingsIsBuilt)
{
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);
        if (instance == nullptr)
            instance = createInstance();
        ASSERT_NE (instance, nullptr);
        auto document = std::make_unique<TrackDocument> (*instance);
        ASSERT_NE (document->host, nullptr);
        // The document alone holds the plug-in's JUCE from here on.
        instance.reset();

        for (int clip = 0; clip < 16; ++clip)
            document->addClip ("clip-" + std::to_string (clip));
        ASSERT_TRUE (waitUntilDisplayDataIsBuilt (*document)) << "no display data was built for the recordings";
        document.reset();
    }
}
