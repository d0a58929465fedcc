// Many deferred calls at once (an analysis made for each of fifty clips) spread over the
// host's calls instead of holding one of them, and keep their order.
#include <qv_ara/controller/HostThreadQueue.h>

#include <support/ara/HostThread.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <vector>

using qv_ara::HostThreadQueue;
using qv_test::ara::runOnHostThread;

TEST (HostThreadQueue, spreadsManyPendingCallsOverTheHostsCallsInTheirOrder)
{
    runOnHostThread ([] {
        HostThreadQueue queue;
        std::vector<int> ran;
        constexpr int calls = 20;
        std::vector<int> owners (calls);
        for (int i = 0; i < calls; ++i)
            queue.post (&owners[(size_t) i], [&ran, i] {
                juce::Thread::sleep (10); // a call that takes a while, as making an analysis does
                ran.push_back (i);
            });

        queue.runDue();
        const auto afterFirstCall = ran.size();
        EXPECT_GE (afterFirstCall, 1u);
        EXPECT_LT (afterFirstCall, (size_t) calls) << "all of them inside one host call";

        int hostCalls = 1;
        while (ran.size() < (size_t) calls && hostCalls < 100)
        {
            queue.runDue();
            ++hostCalls;
        }
        ASSERT_EQ (ran.size(), (size_t) calls);
        for (int i = 0; i < calls; ++i)
            EXPECT_EQ (ran[(size_t) i], i);
    });
}
