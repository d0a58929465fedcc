/*
 * Tests the arithmetic behind a slider: snapping, step sizes, the mapping between values and
 * proportions, typed input and wheel movement. Most tests build a ValueRange with range() and call
 * one of its methods directly, without any component. The wheel test is different, because
 * wheelToSteps is a free function that keeps its progress in a remainder owned by the caller, so
 * its calls build on each other.
 */
#include <Brisquel/ui/widgets/slider/ValueRange.h>

#include <gmock/gmock.h>

using namespace bq2::widgets;

namespace
{
// An interval of 0 means there is no grid, and a skew of 1 maps linearly. Other members keep their
// defaults, so ranges made here carry no parameter mapping.
ValueRange range (double start, double end, double interval, double skew = 1.0)
{
    ValueRange r;
    r.start = start;
    r.end = end;
    r.interval = interval;
    r.skew = skew;
    return r;
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

// The top end can be reached even when it is not on the grid. With 0..10 in steps of 3 the grid
// stops at 9, yet 9.8 snaps to 10, while 8.4 goes to 9. With steps of 4, 9.0 lies halfway between
// 8 and 10 and takes the grid point. Input outside the range is clamped.
TEST (ValueRange, snapsOntoTheGridAndAlwaysReachesTheTopEnd)
{
    const struct
    {
        ValueRange r;
        double in, out;
    } cases[] = {
        { range (0, 100, 1), 42.5, 43 },  { range (0, 100, 1), -3, 0 },   { range (0, 100, 1), 250, 100 },
        { range (0, 10, 3), 9.8, 10 },    { range (0, 10, 3), 10.5, 10 }, { range (0, 10, 3), 8.4, 9 },
        { range (0, 10, 4), 10.0, 10 },   { range (0, 10, 4), 9.0, 8 },   { range (-60, 0, 0), -12.34, -12.34 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.r.snap (c.in), c.out) << c.in << " in " << c.r.start << ".." << c.r.end;
}

// A step is a hundredth of the span, but no smaller than the interval and placed on the grid:
// 20..20000 gives 199.8, which becomes 200, and 0..1 with interval 0.5 gives 0.5 instead of 0.01.
// The flag asks for a tenth of that step, which cannot go below the interval either. The last line
// would reach 102 and is clamped.
TEST (ValueRange, stepsFollowTheGridOrAHundredthOfTheSpan)
{
    EXPECT_DOUBLE_EQ (range (0, 100, 1).stepSize (false), 1);
    EXPECT_DOUBLE_EQ (range (0, 100, 1).stepSize (true), 1);
    EXPECT_DOUBLE_EQ (range (-60, 0, 0).stepSize (false), 0.6);
    EXPECT_DOUBLE_EQ (range (-60, 0, 0).stepSize (true), 0.06);
    EXPECT_DOUBLE_EQ (range (-60, 0, 0).defaultStep(), 0.6);
    EXPECT_DOUBLE_EQ (range (20, 20000, 1).stepSize (false), 200);
    EXPECT_DOUBLE_EQ (range (0, 1, 0.5).stepSize (false), 0.5);
    EXPECT_DOUBLE_EQ (range (0, 100, 1).stepBy (99, 3, 1), 100);
}

TEST (ValueRange, mapsProportionsWithSkewAndAnEmptySpanToZero)
{
    const auto linear = range (-60, 0, 0);
    EXPECT_DOUBLE_EQ (linear.toProportion (-30), 0.5);
    EXPECT_DOUBLE_EQ (linear.toProportion (10), 1.0);
    EXPECT_DOUBLE_EQ (linear.fromProportion (-1), -60);

    // A skew of 0.5 takes the square root of the linear proportion: 25 of 100 is 0.25, which
    // becomes 0.5. The way back squares it.
    const auto skewed = range (0, 100, 0, 0.5);
    EXPECT_DOUBLE_EQ (skewed.toProportion (25), 0.5);
    EXPECT_NEAR (skewed.fromProportion (0.5), 25, 1e-9);

    // With start equal to end the division would be 0/0, so zero is returned whatever the value.
    EXPECT_DOUBLE_EQ (range (5, 5, 0).toProportion (5), 0.0);
    EXPECT_DOUBLE_EQ (range (5, 5, 0).toProportion (100), 0.0);
}

// Start, end and skew are enough to rebuild a plain range, so it keeps no pointer. A symmetric
// skew or custom functions cannot be expressed that way and need the original range.
TEST (ValueRange, keepsTheParameterMappingOnlyWhereAPlainSkewDiffers)
{
    const juce::NormalisableRange<float> plain (0.0f, 100.0f, 0.0f, 0.5f);
    const auto fromPlain = ValueRange::fromParameterRange (plain, 10.0f);
    EXPECT_EQ (fromPlain.parameterRange, nullptr);
    EXPECT_DOUBLE_EQ (fromPlain.defaultValue, 10.0);

    const juce::NormalisableRange<float> symmetric (-1.0f, 1.0f, 0.0f, 0.5f, true);
    EXPECT_NE (ValueRange::fromParameterRange (symmetric, 0.0f).parameterRange, nullptr);

    const juce::NormalisableRange<float> custom (
        20.0f, 20000.0f, [] (float s, float e, float p) { return s * std::pow (e / s, p); },
        [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); });
    const auto exact = ValueRange::fromParameterRange (custom, 1000.0f);
    ASSERT_NE (exact.parameterRange, nullptr);
    // The custom mapping is logarithmic, so its midpoint is the geometric mean: the square root of
    // 20 times 20000, about 632.456. The tolerances allow for the float arithmetic in the lambdas.
    EXPECT_NEAR (exact.toProportion (632.456), 0.5, 1e-4);
    EXPECT_NEAR (exact.fromProportion (0.5), 632.456, 0.01);
    EXPECT_DOUBLE_EQ (exact.toProportion (1e9), 1.0);
}

TEST (ValueRange, readsTypedNumbersWithUnitsAndRejectsWhatIsNotANumber)
{
    const auto db = range (-60, 0, 0);
    // Results are clamped to -60..0, so -inf gives -60, inf gives 0 and -1.234,5, read as -1234.5,
    // also ends at -60. The first two literals are split after the escape, because a hex escape
    // would otherwise swallow the digits that follow it.
    const struct
    {
        const char* text;
        ValueUnit unit;
        std::optional<double> value;
    } cases[] = {
        { "\xe2\x88\x92" "12", ValueUnit::none, -12.0 },
        { "\xe2\x80\x93" "6 dB", ValueUnit::none, -6.0 },
        { "-inf", ValueUnit::none, -60.0 },
        { "inf", ValueUnit::none, 0.0 },
        { "-\xe2\x88\x9e", ValueUnit::none, -60.0 },
        { "abc", ValueUnit::none, std::nullopt },
        { "", ValueUnit::none, std::nullopt },
        { "  - ", ValueUnit::none, std::nullopt },
        { "-.", ValueUnit::none, std::nullopt },
        { "-1,5", ValueUnit::none, -1.5 },
        { "-12.3.4", ValueUnit::none, -12.3 },
        { "- 7", ValueUnit::none, -7.0 },
        { "-1.234,5", ValueUnit::none, -60.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (db.parseText (utf8 (c.text), c.unit), c.value) << c.text;

    // When both separators occur, the last one is the decimal mark. The wide range keeps clamping
    // from hiding the number that was read.
    const auto wide = range (0, 100000, 0);
    EXPECT_EQ (wide.parseText ("1.234,5", ValueUnit::none), 1234.5);
    EXPECT_EQ (wide.parseText ("1,234.5", ValueUnit::none), 1234.5);
    EXPECT_EQ (wide.parseText ("0.25 s", ValueUnit::milliseconds), 250.0);
    EXPECT_EQ (wide.parseText ("250ms", ValueUnit::milliseconds), 250.0);
    EXPECT_EQ (wide.parseText ("1.2k", ValueUnit::hertz), 1200.0);
    EXPECT_EQ (wide.parseText ("2 kHz", ValueUnit::hertz), 2000.0);
    EXPECT_EQ (range (0, 1, 0).parseText ("50", ValueUnit::percent), 0.5);
    // 400 nines exceed what a double can hold, and that is rejected rather than clamped to the top
    // end.
    EXPECT_EQ (wide.parseText (juce::String::repeatedString ("9", 400), ValueUnit::none), std::nullopt);
}

TEST (ValueRange, wheelEventsBecomeWholeStepsAndTheFirstNotchAlwaysSteps)
{
    const WheelStepping windowsNotch { 0.234375f, false };
    float remainder = 0.0f;
    // Small movements add up in remainder: 0.1 and 0.2 stay below 0.234375, 0.3 passes it and
    // gives one step, and the rest is kept for the next event.
    EXPECT_EQ (wheelToSteps (0, 0.1f, false, windowsNotch, remainder), 0);
    EXPECT_EQ (wheelToSteps (0, 0.1f, false, windowsNotch, remainder), 0);
    EXPECT_EQ (wheelToSteps (0, 0.1f, false, windowsNotch, remainder), 1);
    EXPECT_GT (remainder, 0.0f);
    EXPECT_EQ (wheelToSteps (0, -0.1f, false, windowsNotch, remainder), 0);
    EXPECT_LT (remainder, 0.0f);
    // The vertical 0.1 could not fill two steps, so the horizontal movement counts too; the
    // reversed flag turns the result negative.
    EXPECT_EQ (wheelToSteps (0.5f, 0.1f, true, windowsNotch, remainder), -2);
    const float before = remainder;
    EXPECT_EQ (wheelToSteps (0, 0, false, windowsNotch, remainder), 0);
    EXPECT_EQ (remainder, before);

    float once = 0.7f;
    // With one step per event the size does not matter: -5.0 gives a single step down, and the old
    // remainder is dropped.
    EXPECT_EQ (wheelToSteps (0, -5.0f, false, { 0.1f, true }, once), -1);
    EXPECT_EQ (once, 0.0f);

    // The first notch of this platform's wheel (X11: 50/256) must make a step.
    float fresh = 0.0f;
    // 50/256 is about 0.195, less than the 0.234375 used above, so with that setting a first notch
    // would give no step.
    EXPECT_EQ (wheelToSteps (0, 50.0f / 256.0f, false, wheelStepping (false), fresh), 1);
    EXPECT_FLOAT_EQ (wheelStepping (true).deltaPerStep, 0.1f);
    EXPECT_FALSE (wheelStepping (false).oneStepPerEvent);
}
