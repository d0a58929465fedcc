#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

namespace
{
juce::Array<juce::Point<float>> points (std::vector<std::pair<float, float>> xy)
{
    juce::Array<juce::Point<float>> result;
    for (auto [x, y] : xy)
        result.add ({ x, y });
    return result;
}
} // namespace

TEST (NormRangeLinearThenExponential, meetsItsEndsAndIsSmoothAtTheKnee)
{
    struct Case
    {
        float start, knee, end, interval;
    };
    const Case cases[] = { { 50, 200, 3000, 10 }, { 20, 32, 400, 0.1f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " " + juce::String (c.knee) + " " + juce::String (c.end));
        const auto range = qv_util::normRangeLinearThenExponential (c.start, c.knee, c.end, c.interval);
        EXPECT_EQ (range.start, c.start);
        EXPECT_EQ (range.end, c.end);
        EXPECT_EQ (range.interval, c.interval);
        EXPECT_EQ (range.skew, 1.0f);

        EXPECT_NEAR (range.convertFrom0to1 (0.0f), c.start, 1e-3);
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.knee, 1e-3);
        EXPECT_NEAR (range.convertFrom0to1 (1.0f), c.end, c.end * 1e-5);
        EXPECT_NEAR (range.convertFrom0to1 (0.25f), 0.5f * (c.start + c.knee), 1e-3);

        // Same slope on both sides of the knee.
        const float h = 1.0e-3f;
        const float below = (range.convertFrom0to1 (0.5f) - range.convertFrom0to1 (0.5f - h)) / h;
        const float above = (range.convertFrom0to1 (0.5f + h) - range.convertFrom0to1 (0.5f)) / h;
        EXPECT_NEAR (above / below, 1.0f, 0.02f);

        // The two directions agree.
        for (float p : { 0.1f, 0.4f, 0.6f, 0.9f })
            EXPECT_NEAR (range.convertTo0to1 (range.convertFrom0to1 (p)), p, 1e-4);
    }
}

TEST (NormRangeLinearThenExponential, aShortUpperPartStaysLinear)
{
    // (end - knee) <= (knee - start): the upper half continues the lower half's slope.
    const auto range = qv_util::normRangeLinearThenExponential (0, 100, 150, 0);
    EXPECT_NEAR (range.convertFrom0to1 (0.75f), 150.0f, 0.01f);
    EXPECT_NEAR (range.convertFrom0to1 (1.0f), 200.0f, 0.01f);
}

TEST (NormRangeFromPoints, interpolatesBetweenSortedPoints)
{
    const auto inOrder = points ({ { 0, 10 }, { 0.5f, 20 }, { 1, 100 } });
    const auto shuffled = points ({ { 1, 100 }, { 0, 10 }, { 0.5f, 20 } });

    for (const auto* points : { &inOrder, &shuffled })
    {
        const auto range = qv_util::normRangeFromPoints (*points, 1.0f);
        EXPECT_EQ (range.start, 10.0f);
        EXPECT_EQ (range.end, 100.0f);
        EXPECT_EQ (range.interval, 1.0f);

        struct Case
        {
            float position, value;
        };
        const Case cases[] = { { 0, 10 }, { 0.25f, 15 }, { 0.5f, 20 }, { 0.75f, 60 }, { 1, 100 }, { 1.2f, 100 }, { -1, 10 } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.position);
            EXPECT_NEAR (range.convertFrom0to1 (c.position), c.value, 1e-4);
        }
        EXPECT_NEAR (range.convertTo0to1 (60.0f), 0.75f, 1e-6);
        EXPECT_NEAR (range.convertTo0to1 (15.0f), 0.25f, 1e-6);
    }

    // The product's ride-speed range: default 750 at the middle of the control.
    const auto ride = qv_util::normRangeFromPoints (points ({ { 0, 100 }, { 0.5f, 750 }, { 0.75f, 2000 }, { 1, 5000 } }), 10.0f);
    EXPECT_NEAR (ride.convertFrom0to1 (0.5f), 750.0f, 1e-3);
    EXPECT_NEAR (ride.convertTo0to1 (2000.0f), 0.75f, 1e-6);
}

TEST (NormRangeFromPoints, degenerateInputGivesThePlainUnitRange)
{
    struct Case
    {
        const char* name;
        juce::Array<juce::Point<float>> points;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "no points", {} },
        { "one point", points ({ { 0.5f, 42 } }) },
        { "unusable positions", points ({ { nan, 1 }, { inf, 2 } }) },
        { "one usable position", points ({ { 0.2f, 1 }, { nan, 2 } }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto range = qv_util::normRangeFromPoints (c.points, 5.0f);
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, 1.0f);
        EXPECT_EQ (range.interval, 0.0f);
        EXPECT_NEAR (range.convertFrom0to1 (0.3f), 0.3f, 1e-6);
    }
}

TEST (NormRangeFromPoints, valuesAndPositionsOutsideThePointsGoToTheNearestEnd)
{
    const auto range = qv_util::normRangeFromPoints (points ({ { 0.2f, 10 }, { 0.8f, 70 } }), {});
    EXPECT_EQ (range.interval, 0.0f);
    EXPECT_NEAR (range.convertFrom0to1 (0.1f), 10.0f, 1e-6);
    EXPECT_NEAR (range.convertFrom0to1 (0.9f), 70.0f, 1e-6);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 40.0f, 1e-4);
    EXPECT_NEAR (range.convertTo0to1 (5.0f), 0.2f, 1e-6);
    EXPECT_NEAR (range.convertTo0to1 (90.0f), 0.8f, 1e-6);
}

TEST (PositionMapping, verticalAndHorizontalMappingsInvertEachOther)
{
    const juce::NormalisableRange<float> db (-60.0f, 0.0f);
    EXPECT_FLOAT_EQ (qv_util::valueToPosition (0.0f, 200.0f, db), 0.0f);     // top
    EXPECT_FLOAT_EQ (qv_util::valueToPosition (-60.0f, 200.0f, db), 200.0f); // bottom
    EXPECT_FLOAT_EQ (qv_util::valueToPosition (-90.0f, 200.0f, db), 200.0f); // snapped into the range
    EXPECT_FLOAT_EQ (qv_util::positionToValue (50.0f, 200.0f, db), -15.0f);
    EXPECT_FLOAT_EQ (qv_util::positionToValue (-10.0f, 200.0f, db), 0.0f);
    EXPECT_FLOAT_EQ (qv_util::positionToValue (10.0f, 0.0f, db), -60.0f);

    const juce::NormalisableRange<float> magnitude (0.0f, 1.0f);
    EXPECT_FLOAT_EQ (qv_util::centredValueToPosition (0.0f, 100.0f, magnitude), 50.0f);
    EXPECT_FLOAT_EQ (qv_util::centredValueToPosition (1.0f, 100.0f, magnitude), 0.0f);
    EXPECT_FLOAT_EQ (qv_util::centredValueToPosition (-0.5f, 100.0f, magnitude), 75.0f);
    EXPECT_FLOAT_EQ (qv_util::positionToCentredValue (75.0f, 100.0f, magnitude), -0.5f);
    EXPECT_FLOAT_EQ (qv_util::positionToCentredValue (25.0f, 100.0f, magnitude), 0.5f);

    const juce::Range<juce::int64> visible (1000, 3000);
    EXPECT_EQ (qv_util::sampleToPosition (2000, visible, 400), 200);
    EXPECT_EQ (qv_util::positionToSample (200, visible, 400), 2000);
    EXPECT_EQ (qv_util::positionToSample (-1000, { 0, 100 }, 10), 0);
    EXPECT_DOUBLE_EQ (qv_util::positionToSeconds (200, visible, 400, 1000.0), 2.0);
    EXPECT_EQ (qv_util::sampleToPosition (5, { 5, 5 }, 100), 0); // an empty range does not divide by zero

    // 20 Hz .. 20 kHz over 300 pixels, 2048-point FFT at 48 kHz.
    const float hi = std::log10 (20000.0f), lo = std::log10 (20.0f);
    EXPECT_EQ (qv_util::binToLogPosition (0, 300, hi, lo, 2048, 48000), 0);
    const int bin1k = juce::roundToInt (1000.0 * 2048 / 48000);
    const int pos = qv_util::binToLogPosition (bin1k, 300, hi, lo, 2048, 48000);
    EXPECT_EQ (pos, 170); // log10 (1007.8 / 20) / 3 * 300
    EXPECT_NEAR (qv_util::logPositionToBin (pos, 300, hi, lo, 2048, 48000, 1025), bin1k, 1);
    EXPECT_EQ (qv_util::logPositionToBin (10000, 300, hi, lo, 2048, 48000, 1025), 1024);
    EXPECT_EQ (qv_util::logPositionToBin (-10000, 300, hi, lo, 2048, 48000, 1025), 0);
    EXPECT_EQ (qv_util::binToLogPosition (100000, 300, hi, lo, 2048, 48000), 299);
}
