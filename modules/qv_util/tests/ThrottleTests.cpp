/*
 * Pins how qv_util::Throttle combines two limits, a total over all keys and a least time between
 * events of one key.
 */
#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

TEST (Throttle, infinitePeriodLetsEachKeyThroughOnceWithinTheBudget)
{
    qv_util::Throttle throttle (20, std::numeric_limits<double>::infinity());

    EXPECT_TRUE (throttle.shouldSendAt ("a", 0.0));
    EXPECT_FALSE (throttle.shouldSendAt ("a", 1.0e9));

    // Starts at 1 for "a", whose refused repeat must cost no budget: key0 to key18 fill the other
    // 19.
    int passed = 1;
    for (int i = 0; i < 30; ++i)
        passed += throttle.shouldSendAt ("key" + juce::String (i), 0.0) ? 1 : 0;
    EXPECT_EQ (passed, 20);
    EXPECT_FALSE (throttle.shouldSendAt ("never seen", 0.0));
}

TEST (Throttle, periodSeparatesEventsOfOneKey)
{
    qv_util::Throttle throttle (1000, 2000.0);

    EXPECT_TRUE (throttle.shouldSendAt ("id", 1000.0));
    EXPECT_FALSE (throttle.shouldSendAt ("id", 2999.0));
    EXPECT_TRUE (throttle.shouldSendAt ("other", 2999.0));
    // Exactly 2000 after the event that passed; the refused try at 2999 must not restart the
    // period.
    EXPECT_TRUE (throttle.shouldSendAt ("id", 3000.0));
}

TEST (Throttle, zeroPeriodLimitsOnlyTheTotal)
{
    qv_util::Throttle throttle (3, 0.0);
    EXPECT_TRUE (throttle.shouldSendAt ({}, 0.0));
    EXPECT_TRUE (throttle.shouldSendAt ({}, 0.0));
    EXPECT_TRUE (throttle.shouldSendAt ({}, 0.0));
    EXPECT_FALSE (throttle.shouldSendAt ({}, 0.0));
}
