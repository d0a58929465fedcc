#include "ValueFormatters.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace bq2::widgets
{
namespace
{
std::atomic<juce::juce_wchar> decimalSeparator { '.' };

// Beyond this a double no longer holds whole numbers exactly and an int64 overflows; such
// values are written through printf, which is exact enough for a label.
constexpr double largestExactInteger = 9.0e15;

const juce::String& minus()
{
    static const juce::String text = juce::String::charToString (0x2212);
    return text;
}

const juce::String& placeholder()
{
    static const juce::String text = juce::String::charToString (0x2013);
    return text;
}

bool isNumber (double x)
{
    return std::isfinite (x);
}

/** A whole number as an integer text; the ASCII "-" for negative values. */
juce::String plainInteger (double wholeNumber)
{
    if (std::abs (wholeNumber) < largestExactInteger)
        return juce::String (static_cast<juce::int64> (wholeNumber));
    char buffer[400];
    std::snprintf (buffer, sizeof (buffer), "%.0f", wholeNumber);
    return buffer;
}

/** Halves to the even neighbour (the default floating-point rounding mode). */
double nearestEven (double x)
{
    return std::nearbyint (x);
}

juce::String withSeparator (juce::String text)
{
    const auto separator = decimalSeparator.load();
    if (separator != '.')
        text = text.replace (".", juce::String::charToString (separator));
    return text;
}

/** fixed(n) of |x| with a "." as the point. */
juce::String fixedMagnitude (double x, int decimals)
{
    const auto magnitude = std::abs (x);
    if (decimals <= 0)
    {
        if (magnitude == std::floor (magnitude))
            return plainInteger (magnitude);
        return juce::String (magnitude);
    }

    decimals = juce::jmin (decimals, 6);
    const auto scale = std::pow (10.0, decimals);
    const auto scaled = std::floor (magnitude * scale + 0.5);
    if (scaled >= largestExactInteger)
    {
        char buffer[400];
        std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, magnitude);
        return buffer;
    }

    const auto digits = static_cast<juce::int64> (scaled);
    const auto unit = static_cast<juce::int64> (scale);
    return juce::String (digits / unit) + "." + juce::String (digits % unit).paddedLeft ('0', decimals);
}

juce::String withUnit (const juce::String& number, const char* unit)
{
    return number + unit;
}

/** Kilohertz with one decimal at most from 1000 Hz, whole hertz below. */
juce::String hertzText (double hz, const char* kiloUnit, const char* unit)
{
    if (! isNumber (hz))
        return placeholder() + unit;
    if (hz >= 1000.0)
        return formatTrimmed (hz / 1000.0, 1) + kiloUnit;
    return plainInteger (nearestEven (hz)) + unit;
}

juce::String twoDigits (juce::int64 value)
{
    return juce::String (value).paddedLeft ('0', 2);
}
} // namespace

juce::String placeholderText()
{
    return placeholder();
}

juce::String minusSign()
{
    return minus();
}

juce::String formatMagnitude (double x, int decimals)
{
    if (! isNumber (x))
        return placeholder();
    return withSeparator (fixedMagnitude (x, decimals));
}

juce::String formatTrimmed (double x, int decimals)
{
    if (! isNumber (x))
        return placeholder();
    auto text = fixedMagnitude (x, decimals);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return withSeparator (text);
}

juce::String formatFixed (double x, int decimals)
{
    if (! isNumber (x))
        return placeholder();
    const auto roundsToZero = std::abs (x) < 0.5 / std::pow (10.0, juce::jmax (decimals, 0));
    return (x < 0.0 && ! roundsToZero ? minus() : juce::String()) + formatMagnitude (x, decimals);
}

juce::String formatRoundedSigned (double x)
{
    if (! isNumber (x))
        return placeholder();
    const auto r = std::round (x);
    return (r < 0.0 ? minus() : juce::String()) + plainInteger (std::abs (r));
}

juce::String formatSignedDbValue (double x, double floor)
{
    if (std::isnan (x))
        return placeholder();
    if (x <= floor)
        return formatDecibelsOrInfinity();
    if (! isNumber (x))
        return placeholder();

    const auto sign = std::abs (x) < 0.05 ? juce::String() : (x > 0.0 ? juce::String ("+") : minus());
    return sign + formatMagnitude (x, 1);
}

juce::String formatDb (double x)
{
    return withUnit (formatRoundedSigned (x), " dB");
}

juce::String formatDbRange (double x, double floor)
{
    return withUnit (formatSignedDbValue (x, floor), " dB");
}

juce::String formatPlusMinusDb (double x)
{
    const auto number = isNumber (x) ? plainInteger (nearestEven (std::abs (x))) : placeholder();
    return juce::String::charToString (0xb1) + number + " dB";
}

juce::String formatDecibelsOrInfinity()
{
    return minus() + juce::String::charToString (0x221e);
}

juce::String formatPercent (double x)
{
    return withUnit (formatFixed (std::round (x), 0), " %");
}

juce::String formatPercentOf (double fraction)
{
    return withUnit (formatFixed (std::round (100.0 * fraction), 0), " %");
}

juce::String formatHz (double hz)
{
    return hertzText (hz, " kHz", " Hz");
}

juce::String formatHzCompact (double hz)
{
    return hertzText (hz, "k", "");
}

juce::String formatSeconds (double milliseconds)
{
    if (! isNumber (milliseconds))
        return withUnit (placeholder(), " ms");
    if (milliseconds >= 1000.0)
        return withUnit (formatMagnitude (milliseconds / 1000.0, 2), " s");
    return withUnit (plainInteger (nearestEven (milliseconds)), " ms");
}

juce::String formatLufsI (double x)
{
    return withUnit (formatFixed (x, 1), " LUFS-I");
}

juce::String formatLufsS (double x)
{
    return withUnit (formatFixed (x, 1), " LUFS-S");
}

juce::String formatMaxLufsS (double x)
{
    return withUnit (formatFixed (x, 1), " max LUFS-S");
}

juce::String formatRatio (double x)
{
    return formatMagnitude (x, 2) + juce::String::charToString (0xd7);
}

juce::String formatTenths (double factor)
{
    const auto times = juce::String::charToString (0xd7);
    if (std::isnan (factor) || factor == HUGE_VAL)
        return placeholder() + times;

    const auto x = juce::jmax (factor, 1.0);
    if (std::round (10.0 * x) < 100.0)
        return formatMagnitude (x, 1) + times;
    if (std::round (x) < 100.0)
        return plainInteger (nearestEven (x)) + times;
    if (std::round (x / 10.0) < 100.0)
        return plainInteger (nearestEven (x / 10.0) * 10.0) + times;
    return plainInteger (nearestEven (x / 1000.0)) + "k" + times;
}

juce::String formatBytes (juce::int64 bytes)
{
    if (bytes <= 0)
        return "0 B";
    if (bytes < 1000)
        return juce::String (bytes) + " B";
    const auto n = static_cast<double> (bytes);
    if (bytes <= 999999)
        return plainInteger (nearestEven (n / 1000.0)) + " kB";
    if (bytes > 999999999)
        return formatMagnitude (n / 1.0e9, 2) + " GB";
    return plainInteger (nearestEven (n / 1.0e6)) + " MB";
}

juce::String formatMinutesSeconds (double seconds)
{
    if (std::isnan (seconds) || seconds > largestExactInteger)
        return placeholder() + ":" + placeholder() + placeholder();
    const auto t = static_cast<juce::int64> (std::floor (juce::jmax (seconds, 0.0)));
    return juce::String (t / 60) + ":" + twoDigits (t % 60);
}

juce::String formatTimecode (double seconds)
{
    const auto separator = juce::String::charToString (decimalSeparator.load());
    if (std::isnan (seconds) || seconds > largestExactInteger / 100.0)
        return placeholder() + ":" + placeholder() + placeholder() + separator + placeholder() + placeholder();

    const auto c = seconds > 0.0 ? static_cast<juce::int64> (nearestEven (seconds * 100.0)) : juce::int64 { 0 };
    const auto rest = c % 6000;
    return juce::String (c / 6000) + ":" + twoDigits (rest / 100) + separator + twoDigits (rest % 100);
}

juce::juce_wchar getDecimalSeparator()
{
    return decimalSeparator.load();
}

void setDecimalSeparator (juce::juce_wchar separator)
{
    decimalSeparator.store (separator);
}
} // namespace bq2::widgets
