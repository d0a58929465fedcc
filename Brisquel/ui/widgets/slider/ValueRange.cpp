/*
 * Maps values to track positions and back, keeps them on the grid, and reads typed text and wheel
 * movement. Results of fromProportion and stepBy, and finite numbers from parseText, pass through
 * snap last, so they end up within the bounds. The wheel functions keep no state; the caller
 * stores the fraction between events.
 */
#include "ValueRange.h"

#include <cmath>

namespace bq2::widgets
{
namespace
{
// One wheel notch as the windowing layer reports it: X11 sends 50/256 per notch, so a
// Windows-sized step (0.234375) would need two notches before the first step there.
#if JUCE_LINUX || JUCE_BSD
constexpr float notchDelta = 50.0f / 256.0f;
#else
constexpr float notchDelta = 0.234375f;
#endif

bool hasSkew (double skew)
{
    // A skew of zero or less cannot be inverted, so it is treated as linear.
    return skew != 1.0 && skew > 0.0;
}
} // namespace

ValueRange ValueRange::fromParameterRange (const juce::NormalisableRange<float>& range, float defaultValue)
{
    ValueRange r;
    r.start = range.start;
    r.end = range.end;
    r.interval = range.interval;
    r.skew = range.skew;
    r.defaultValue = defaultValue;

    // Any mapping agrees at the two ends, so the inner points are probed. A symmetric skew of 0.5
    // over -1..1 puts 0.25 at the value -0.25, where the plain skew gives about 0.61, so the
    // parameter's own range is kept.
    for (const float p : { 0.25f, 0.5f, 0.75f })
    {
        const float v = range.convertFrom0to1 (p);
        const double expected = range.convertTo0to1 (v);
        if (std::abs (expected - r.toProportion (v)) > 0.001)
            r.parameterRange = std::make_shared<const juce::NormalisableRange<float>> (range);
    }
    return r;
}

double ValueRange::toProportion (double value) const
{
    // An empty range has one position, and dividing by its width would fail.
    if (end - start == 0.0)
        return 0.0;
    const double c = juce::jlimit (std::min (start, end), std::max (start, end), value);
    if (parameterRange != nullptr)
        return parameterRange->convertTo0to1 ((float) c);
    const double p = (c - start) / (end - start);
    // With a skew of 0.5, a value a quarter of the way up sits at 0.5 on the track; fromProportion
    // undoes this with the power 1 / skew.
    return hasSkew (skew) ? std::pow (p, skew) : p;
}

double ValueRange::fromProportion (double proportion) const
{
    double p = juce::jlimit (0.0, 1.0, proportion);
    if (parameterRange != nullptr)
        return snap (parameterRange->convertFrom0to1 ((float) p));
    if (hasSkew (skew))
        p = std::pow (p, 1.0 / skew);
    return snap (start + (end - start) * p);
}

double ValueRange::snap (double value) const
{
    const double c = juce::jlimit (std::min (start, end), std::max (start, end), value);
    if (interval <= 0.0)
        return c;
    // Grid points are counted from start, not from zero.
    const double n = std::round ((c - start) / interval);
    const double g = std::min (start + n * interval, end);
    // The end need not lie on the grid. For 0..1 in steps of 0.3, 0.97 is nearer to 1 than to 0.9
    // and gives 1, while 0.94 gives 0.9.
    return std::abs (g - c) > std::abs (end - c) ? end : g;
}

double ValueRange::defaultStep() const
{
    return interval > 0.0 ? interval : std::abs (end - start) / 100.0;
}

double ValueRange::stepSize (bool fine) const
{
    const double s = std::abs (end - start) / 100.0;
    if (interval <= 0.0)
        return fine ? s / 10.0 : s;
    if (fine)
        return interval;
    // About a hundredth of the range in whole grid steps: 0..10 with interval 0.03 gives 0.09. On
    // a coarse grid the rounding can give 0, so one interval is the least.
    return std::max (interval * std::round (s / interval), interval);
}

double ValueRange::stepBy (double value, double steps, double step) const
{
    return snap (value + steps * step);
}

juce::String normaliseTypedNumber (const juce::String& text)
{
    auto s = text.trim().toLowerCase();
    for (const auto dash : { (juce::juce_wchar) 0x2212, (juce::juce_wchar) 0x2013, (juce::juce_wchar) 0x2014 })
        s = s.replaceCharacter (dash, '-');

    const int comma = s.lastIndexOfChar (',');
    const int stop = s.lastIndexOfChar ('.');
    // With only one kind of separator a comma is read as the decimal sign: 1,5 becomes 1.5.
    if (comma < 0 || stop < 0)
        return s.replaceCharacter (',', '.');
    // With both present, the one further right is the decimal sign: 1.234,5 and 1,234.5 both
    // become 1234.5.
    if (stop < comma)
        return s.removeCharacters (".").replaceCharacter (',', '.');
    return s.removeCharacters (",");
}

std::optional<double> ValueRange::parseText (const juce::String& text, ValueUnit unit) const
{
    const auto s = normaliseTypedNumber (text);
    if (s.isEmpty())
        return std::nullopt;

    const bool negative = s.startsWithChar ('-');
    // Infinity stands for the end of the range on its side, so -inf gives the lowest value.
    if (s.containsChar ((juce::juce_wchar) 0x221e) || s.contains ("inf"))
        return negative ? std::min (start, end) : std::max (start, end);

    auto p = s.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;
    while (*p == ' ')
        ++p;

    juce::String number;
    bool seenStop = false, seenDigit = false;
    // Stops at the first character that cannot belong to the number, a second stop included, and
    // leaves p at the suffix.
    for (; ! p.isEmpty(); ++p)
    {
        const auto ch = *p;
        if (ch >= '0' && ch <= '9')
            seenDigit = true;
        else if (ch == '.' && ! seenStop)
            seenStop = true;
        else
            break;
        number += juce::String::charToString (ch);
    }
    // Rejects a lone sign or stop, which would otherwise read as 0.
    if (! seenDigit)
        return std::nullopt;

    double x = number.getDoubleValue();
    if (negative)
        x = -x;

    const auto suffix = juce::String (p).trim();
    switch (unit)
    {
        case ValueUnit::milliseconds:
            // "2 s" becomes 2000, while "2 ms" starts with m and stays 2.
            if (suffix.startsWithChar ('s'))
                x *= 1000.0;
            break;
        case ValueUnit::hertz:
            if (suffix.startsWithChar ('k'))
                x *= 1000.0;
            break;
        // Scaled with or without a percent sign: 50 gives 0.5.
        case ValueUnit::percent: x /= 100.0; break;
        case ValueUnit::none: break;
    }
    // A very long row of digits can overflow to infinity.
    if (! std::isfinite (x))
        return std::nullopt;
    return snap (x);
}

WheelStepping wheelStepping (bool isSmooth)
{
    return { isSmooth ? 0.1f : notchDelta, false };
}

int wheelToSteps (float deltaX, float deltaY, bool isReversed, WheelStepping stepping, float& remainder)
{
    // The axis that moved further counts, and a tie goes to the vertical one.
    float delta = std::abs (deltaY) >= std::abs (deltaX) ? deltaY : deltaX;
    if (isReversed)
        delta = -delta;
    if (delta == 0.0f)
        return 0;
    if (stepping.oneStepPerEvent || ! (stepping.deltaPerStep > 0.0f))
    {
        remainder = 0.0f;
        return delta > 0.0f ? 1 : -1;
    }
    // Turning back drops the old fraction, so it does not hold up the first step the other way.
    if (remainder != 0.0f && (remainder > 0.0f) != (delta > 0.0f))
        remainder = 0.0f;
    const float t = delta / stepping.deltaPerStep + remainder;
    // The cast cuts towards zero in both directions. At 0.1 per step, a delta of 0.25 gives 2
    // steps and keeps 0.5; a following 0.06 makes 1.1, so 1 more step.
    const int steps = (int) t;
    remainder = t - (float) steps;
    return steps;
}
} // namespace bq2::widgets
