#include <qv_util/files/BackgroundFileRemoval.h>

#include <support/TempHome.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// A reader of a recording that went while it read is let go on the removal thread (the last
// close of a removed file frees its blocks, which the caller must not wait for); one whose
// recording is still there is let go at once, on the caller's thread, as before.
TEST (BackgroundFileRemoval, aHolderOfARemovedFileIsLetGoBesideTheCallerAndAnyOtherAtOnce)
{
    qv_test::ScopedTempFolder temp;
    struct Case
    {
        const char* what;
        bool removed;
    };
    for (const auto& c : { Case { "the file is still there", false }, Case { "the file was removed", true } })
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.get().getChildFile ("take.wav");
        ASSERT_TRUE (file.replaceWithText ("samples"));
        std::shared_ptr<juce::FileInputStream> stream = file.createInputStream();
        ASSERT_NE (stream, nullptr);
        if (c.removed)
            ASSERT_TRUE (file.deleteFile());

        std::atomic<bool> released { false };
        std::atomic<std::thread::id> releasedOn {};
        auto* const raw = stream.get();
        std::shared_ptr<void> holder (raw,
                                      [&, keep = std::move (stream)] (void*) mutable
                                      {
                                          keep.reset();
                                          releasedOn = std::this_thread::get_id();
                                          released = true;
                                      });
        qv_util::releaseAfterRemoval (file, std::move (holder));

        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! released && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ASSERT_TRUE (released) << "the holder is let go";
        EXPECT_EQ (releasedOn.load() != std::this_thread::get_id(), c.removed) << "let go on another thread only when the file was removed";
    }
}

// A long recording's blocks are freed on the removal thread only if its second name there is
// the last to go: that name stays until the caller has deleted or replaced the file.
TEST (BackgroundFileRemoval, theSecondNameOutlastsTheFileAtItsPathWhetherDeletedOrReplaced)
{
    qv_test::ScopedTempFolder temp;
    const auto removing = qv_util::getRemovalFolder();
    const auto namesWaiting = [&] { return removing.getNumberOfChildFiles (juce::File::findFiles, "*"); };
    for (const bool replaced : { false, true })
    {
        SCOPED_TRACE (replaced ? "replaced" : "deleted");
        const auto file = temp.get().getChildFile ("cache.wav");
        ASSERT_TRUE (file.replaceWithText ("old samples"));
        const auto before = namesWaiting();
        qv_util::freeContentsInBackground (file);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        EXPECT_EQ (namesWaiting(), before + 1) << "kept while the file is still at its path";

        if (replaced)
        {
            const auto newer = temp.get().getChildFile ("newer.wav");
            ASSERT_TRUE (newer.replaceWithText ("new samples"));
            ASSERT_TRUE (newer.moveFileTo (file));
        }
        else
        {
            ASSERT_TRUE (file.deleteFile());
        }
        EXPECT_TRUE (qv_test::waitFor ([&] { return namesWaiting() == before; })) << "then removed";
        (void) file.deleteFile();
    }
}
