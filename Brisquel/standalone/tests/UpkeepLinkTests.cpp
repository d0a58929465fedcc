// A symbolic link put in place of one of the product's folders, or inside one, must never
// lead the upkeep to delete the files of the folder it names.
#include <Brisquel/analysis/ipc/PipeLocation.h>
#include <Brisquel/analysis/ipc/PipeOwnership.h>
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/standalone/FolderUpkeep.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace folders = qv_util::folders;

// Sets the modification and the access time alike, so the entry looks old whichever of the two an
// upkeep rule reads.
void age (const juce::File& entry, int days)
{
    const auto t = juce::Time::getCurrentTime() - juce::RelativeTime::days (days);
    entry.setLastModificationTime (t);
    entry.setLastAccessTime (t);
}

/** A folder of the user's that every walker would empty if it got there: old files, and an
    old folder shaped like a cache of the product's. */
juce::File makeVictim (const juce::File& folder)
{
    const auto cache = folder.getChildFile ("old folder");
    // createDirectory makes missing parents as well, so this call also creates the victim folder
    // and the cache folder that the files below are written into.
    cache.getChildFile ("analysis").createDirectory();
    folder.getChildFile ("ipc_cache").createDirectory();
    for (const auto& file : { folder.getChildFile ("old-document.odt"), folder.getChildFile ("new-document.odt"),
                              folder.getChildFile ("ipc_cache/old-message.wav"), folder.getChildFile ("backup_lock"),
                              cache.getChildFile ("last_used"),
                              cache.getChildFile ("processed_audio.wav"), cache.getChildFile ("analysis/iso_a.wav") })
        file.replaceWithText ("the user's");
    // Ageing waits until everything is written, because a new entry in a folder renews the
    // folder's own modification time. Only new-document.odt keeps its fresh time, so the victim
    // holds both old and new files.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        if (entry.getFileName() != "new-document.odt")
            age (entry, 400);
    age (cache, 400);
    return folder;
}

// Relative paths, sorted, so two listings of an untouched folder compare equal whatever order the
// file system returns. Names alone are compared: a missing or added entry shows, a rewritten one
// does not.
juce::StringArray contentsOf (const juce::File& folder)
{
    juce::StringArray entries;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        entries.add (entry.getRelativePathFrom (folder));
    entries.sort (false);
    return entries;
}
} // namespace

// Each case puts a link to the victim where a product folder belongs, runs one upkeep call and
// compares the victim's listing from before and after. Whether the link itself survives is left
// open.
TEST (UpkeepLinks, noWalkerFollowsALinkOutOfTheProductsFolders)
{
    const auto analysisOnlyAge = [] (const juce::File& link)
    {
        // A cache old enough to lose its analysis only, whose analysis folder is the link.
        link.getParentDirectory().getChildFile ("last_used").replaceWithText ("");
        age (link.getParentDirectory().getChildFile ("last_used"), 10);
        // The folder comes last, since writing last_used into it has just renewed its time.
        age (link.getParentDirectory(), 10);
    };

    struct Case
    {
        const char* name;
        // A function, not a ready path: the loop calls it once the case's temporary home exists.
        std::function<juce::File()> link; // where the link goes
        std::function<void()> walk;
        std::function<void (const juce::File&)> prepare = {};
    };
    const Case cases[] = {
        { "hand-off folder, the command line's rule", [] { return folders::getHandOffFolder(); }, [] { tidyHandOffFolder(); } },
        { "hand-off folder, the window's upkeep", [] { return folders::getHandOffFolder(); }, [] { tidyTemporaryFolders(); } },
        { "temporary folder, the hand-off folder below it", [] { return folders::getTemporaryFolder(); },
          [] { tidyTemporaryFolders(); } },
        { "analysable cache", [] { return folders::getAnalysableCacheFolder(); }, [] { tidyTemporaryFolders(); } },
        { "analysable cache, cleared from the settings", [] { return folders::getAnalysableCacheFolder(); },
          [] { Analysable::tidyCacheUsingSettings (true); } },
        { "transfer cache", [] { return folders::getTransferCacheFolder(); }, [] { tidyTemporaryFolders(); } },
        { "a cache inside the analysable cache", [] { return folders::getAnalysableCacheFolder().getChildFile ("x"); },
          [] { Analysable::tidyCacheUsingSettings (true); } },
        { "a cache's analysis folder", [] { return folders::getAnalysableCacheFolder().getChildFile ("x/analysis"); },
          [] { tidyTemporaryFolders(); }, analysisOnlyAge },
        { "pipe folder", [] { return pipe_location::getPipeFolder(); }, [] { (void) pipe_ownership::removeAbandonedPipes(); } },
        { "a transfer cache's analysis folder", [] { return folders::getTransferCacheFolder().getChildFile ("x/analysis"); },
          [] { tidyTemporaryFolders(); }, analysisOnlyAge },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Made anew on every pass, so what one case leaves behind cannot affect the next.
        const qv_test::ScopedTempHome home;
        const auto victim = makeVictim (home.getFolder().getChildFile ("victim"));
        const auto before = contentsOf (victim);

        const auto link = c.link();
        ASSERT_TRUE (link.getParentDirectory().createDirectory().wasOk());
        // The call is made on the target and takes the link's place as argument; false means
        // nothing already standing there is overwritten, so an occupied path fails the assertion.
        ASSERT_TRUE (victim.createSymbolicLink (link, false)) << link.getFullPathName();
        ASSERT_TRUE (link.isSymbolicLink() && link.isAChildOf (folders::getApplicationDataFolder()));
        if (c.prepare)
            c.prepare (link);

        c.walk();

        EXPECT_EQ (contentsOf (victim), before);
    }
}
