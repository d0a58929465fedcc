#include <qv_util/files/BackgroundFileRemoval.h>

#include <support/TempHome.h>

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
