#include <qv_util/audio/PagedAudioBuffer.h>
#include <qv_util/misc/PageBlocks.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace qv_util;

namespace
{
constexpr std::size_t chunkBytes = std::size_t { 6 } << 20;

/** Each test starts from a store that keeps nothing. */
class PageBlocks : public ::testing::Test
{
protected:
    void SetUp() override { pageBlocks::releaseKept(); }
    void TearDown() override { pageBlocks::releaseKept(); }
};
} // namespace

TEST_F (PageBlocks, keptBlocksServeTheNextBuffersWithTheirPagesUntilTheLastUserEnds)
{
    const auto takeWritten = [] (std::size_t bytes, char value)
    {
        auto* block = static_cast<char*> (pageBlocks::take (bytes));
        std::memset (block, value, bytes); // every page written, as a chunk's buffer is
        return block;
    };
    const auto start = pageBlocks::getCounts();
    auto* first = takeWritten (chunkBytes, 7);
    auto* other = takeWritten (2 * chunkBytes, 8);
    pageBlocks::giveBack (first);
    pageBlocks::giveBack (other);
    EXPECT_EQ (pageBlocks::getCounts().kept, 2u);
    EXPECT_GE (pageBlocks::getCounts().keptBytes, 3 * chunkBytes);

    // The next chunk's buffer, a little shorter: the smaller block that holds it, its pages
    // still there.
    auto* second = static_cast<char*> (pageBlocks::take (chunkBytes - 1000));
    EXPECT_EQ (second, first);
    EXPECT_EQ (second[chunkBytes - 1001], 7);

    // A longer one than any kept block: the largest kept block, grown, its pages kept.
    auto* longer = static_cast<char*> (pageBlocks::take (3 * chunkBytes));
    EXPECT_EQ (longer[2 * chunkBytes - 1], 8);
    longer[3 * chunkBytes - 1] = 9;
    EXPECT_EQ (pageBlocks::getCounts().mapped, start.mapped + 2);
    EXPECT_EQ (pageBlocks::getCounts().reused, start.reused + 2);
    EXPECT_EQ (pageBlocks::getCounts().kept, 0u);

    // Nothing kept: a fresh block.
    auto* third = pageBlocks::take (chunkBytes);
    EXPECT_EQ (pageBlocks::getCounts().mapped, start.mapped + 3);
    pageBlocks::giveBack (second);
    pageBlocks::giveBack (longer);
    pageBlocks::giveBack (third);
    EXPECT_EQ (pageBlocks::getCounts().kept, 3u);

    // The last analysis of the process has ended: nothing is kept.
    pageBlocks::releaseKept();
    EXPECT_EQ (pageBlocks::getCounts().kept, 0u);
    EXPECT_EQ (pageBlocks::getCounts().keptBytes, 0u);
    pageBlocks::giveBack (pageBlocks::take (chunkBytes));
    EXPECT_EQ (pageBlocks::getCounts().mapped, start.mapped + 4);
}

TEST_F (PageBlocks, newPagesArePresentBeforeTheBufferIsWritten)
{
    // Asked of the kernel rather than counted as faults: a sanitizer's shadow memory faults too.
    const auto pagesNotPresent = [] (const char* block, std::size_t bytes)
    {
        const auto pageSize = static_cast<std::uintptr_t> (sysconf (_SC_PAGESIZE));
        const auto first = reinterpret_cast<std::uintptr_t> (block) & ~(pageSize - 1);
        const auto length = reinterpret_cast<std::uintptr_t> (block) + bytes - first;
        std::vector<unsigned char> present ((length + pageSize - 1) / pageSize);
        if (mincore (reinterpret_cast<void*> (first), length, present.data()) != 0)
            return present.size();
        return static_cast<std::size_t> (std::count_if (present.begin(), present.end(), [] (unsigned char p) { return (p & 1) == 0; }));
    };
    struct Case
    {
        const char* name;
        std::size_t keptBefore; // a block given back first, grown for the request; 0: none
    } cases[] = { { "fresh", 0 }, { "grown", chunkBytes / 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pageBlocks::releaseKept();
        if (c.keptBefore > 0)
        {
            auto* small = static_cast<char*> (pageBlocks::take (c.keptBefore));
            std::memset (small, 1, c.keptBefore);
            pageBlocks::giveBack (small);
        }
        auto* block = static_cast<char*> (pageBlocks::take (chunkBytes));
        // Otherwise each of its 1536 pages would fault in as it is first written.
        EXPECT_EQ (pagesNotPresent (block, chunkBytes), 0u);
        pageBlocks::giveBack (block);
    }
}

TEST_F (PageBlocks, blocksGivenBackOnOtherThreadsAreKeptAndReused)
{
    // A chunk's buffers are made on one thread and freed on another (a worker's, the message
    // thread's); many at once.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([]
        {
            for (int round = 0; round < 20; ++round)
            {
                auto* block = static_cast<char*> (pageBlocks::take (chunkBytes));
                block[0] = 1;
                block[chunkBytes - 1] = 2;
                std::thread ([block] { pageBlocks::giveBack (block); }).join();
            }
        });
    for (auto& t : threads)
        t.join();

    const auto counts = pageBlocks::getCounts();
    EXPECT_LE (counts.kept, 8u) << "no more kept than were in use at once";
    EXPECT_GE (counts.reused, 100u) << "most rounds took a block another thread gave back";
}

TEST_F (PageBlocks, keptBlocksAreUnmappedAfterAFewIdleSeconds)
{
    pageBlocks::giveBack (pageBlocks::take (chunkBytes));
    ASSERT_EQ (pageBlocks::getCounts().kept, 1u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (pageBlocks::getCounts().kept > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (pageBlocks::getCounts().kept, 0u);
}

TEST_F (PageBlocks, vectorsAndAudioBuffersOnBlocksReuseThemAndMoveWithThem)
{
    using Doubles = std::vector<double, PageBlockAllocator<double>>;
    const auto mapped = pageBlocks::getCounts().mapped;
    {
        Doubles window (chunkBytes / sizeof (double), 0.5);
        Doubles few (100, 0.5); // from the allocator, as small ones are
    }
    EXPECT_EQ (pageBlocks::getCounts().mapped, mapped + 1);
    EXPECT_EQ (pageBlocks::getCounts().kept, 1u);

    PagedAudioBuffer moved;
    {
        PagedAudioBuffer audio (2, static_cast<int> (chunkBytes / sizeof (float) / 2));
        EXPECT_EQ (pageBlocks::getCounts().kept, 0u) << "the vector's block, reused";
        audio->clear();
        audio->setSample (1, audio->getNumSamples() - 1, 0.25f);
        moved = std::move (audio);
    }
    // The block went along: the samples are still there, and nothing was given back.
    EXPECT_EQ (pageBlocks::getCounts().kept, 0u);
    EXPECT_EQ (moved->getNumChannels(), 2);
    EXPECT_EQ (moved->getSample (1, moved->getNumSamples() - 1), 0.25f);
    const juce::AudioBuffer<float> copy (*moved);
    moved = {};
    EXPECT_EQ (pageBlocks::getCounts().kept, 1u);
    EXPECT_EQ (copy.getSample (1, copy.getNumSamples() - 1), 0.25f);

    const PagedAudioBuffer small (1, 1000);
    EXPECT_EQ (small->getNumSamples(), 1000);
    EXPECT_EQ (pageBlocks::getCounts().kept, 1u) << "a small buffer is an ordinary one";
}
