#include <qv_util/misc/RecentValues.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using Values = qv_util::RecentValues<int, int>;

std::shared_ptr<const int> ask (Values& values, int key, std::atomic<int>& makes)
{
    return values.get (key,
                       [&]
                       {
                           ++makes;
                           return std::make_shared<const int> (key * 10);
                       });
}
} // namespace

TEST (RecentValues, threadsAskingForOneKeyAtOnceShareOneValueMadeOnce)
{
    Values values (4);
    std::atomic<int> makes { 0 };
    std::shared_ptr<const int> got[6];
    std::vector<std::thread> threads;

    for (int t = 0; t < 6; ++t)
        threads.emplace_back (
            [&, t]
            {
                got[t] = values.get (7,
                                     [&]
                                     {
                                         ++makes;
                                         // Long enough for the other threads to ask meanwhile.
                                         std::this_thread::sleep_for (std::chrono::milliseconds (50));
                                         return std::make_shared<const int> (70);
                                     });
            });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (makes.load(), 1);

    for (const auto& value : got)
    {
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value.get(), got[0].get());
    }
}

TEST (RecentValues, keepsTheLatestKeysAskedFor)
{
    Values values (2);
    std::atomic<int> makes { 0 };

    const auto first = ask (values, 1, makes);
    ask (values, 2, makes);
    ask (values, 1, makes); // 1 is now the most recent: 3 pushes out 2
    ask (values, 3, makes);
    EXPECT_EQ (makes.load(), 3);

    EXPECT_EQ (ask (values, 1, makes).get(), first.get());
    EXPECT_EQ (makes.load(), 3);

    EXPECT_EQ (*ask (values, 2, makes), 20);
    EXPECT_EQ (makes.load(), 4);

    // A value pushed out lives on with its users.
    ask (values, 4, makes);
    ask (values, 5, makes);
    EXPECT_EQ (*first, 10);
}

TEST (RecentValues, aMakeThatThrowsLeavesTheKeyToTheNextAsker)
{
    Values values (2);
    EXPECT_THROW (values.get (1, []() -> std::shared_ptr<const int> { throw std::runtime_error ("no memory"); }), std::runtime_error);

    std::atomic<int> makes { 0 };
    EXPECT_EQ (*ask (values, 1, makes), 10);
    EXPECT_EQ (makes.load(), 1);
}
