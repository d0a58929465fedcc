#include <qv_util/misc/ParallelFor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST (ParallelFor, CoversEveryIndexOnceInConsecutiveBlocks)
{
    struct Case
    {
        const char* name;
        int count, minimumPerBlock;
        bool oneBlock;
    } const cases[] = {
        { "nothing", 0, 1, true },
        { "shorter than a block", 5, 16, true },
        { "many blocks", 1000, 1, false },
        { "an odd count", 97, 3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::atomic<int>> visits ((size_t) c.count);
        std::mutex mutex;
        std::vector<std::pair<int, int>> blocks;
        std::set<std::thread::id> threads;

        qv_util::parallelFor (c.count, c.minimumPerBlock, [&] (int begin, int end)
        {
            for (int i = begin; i < end; ++i)
                ++visits[(size_t) i];
            const std::lock_guard<std::mutex> guard (mutex);
            blocks.emplace_back (begin, end);
            threads.insert (std::this_thread::get_id());
        });

        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (visits[(size_t) i].load(), 1) << i;

        std::sort (blocks.begin(), blocks.end());
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            EXPECT_LT (blocks[b].first, blocks[b].second);
            EXPECT_GE (blocks[b].second - blocks[b].first, std::min (c.count, c.minimumPerBlock));
            if (b > 0)
                EXPECT_EQ (blocks[b].first, blocks[b - 1].second);
        }
        EXPECT_EQ (blocks.size() <= 1, c.oneBlock);
        if (c.oneBlock)
            EXPECT_LE (threads.size(), 1u) << "short work stays on the calling thread";
        EXPECT_LE ((int) blocks.size(), qv_util::getParallelThreadCount());
    }
}
