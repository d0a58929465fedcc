/*
 * Turns numbers into the short texts of labels, with sign, placeholder, rounding and unit settled
 * in one place. A number formatter fills a stack-held Text with UTF-8 bytes and converts it once,
 * in toString(). Helpers such as fixedInto and signedDbInto write the placeholder or the sign
 * first and then pass the number on to Text::magnitude or Text::integer. The shared state is the
 * atomic decimal separator, which is read at the moment a point is written.
 */
#include "ValueFormatters.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace bq2::widgets
{
namespace
{
// Atomic because a separator can be stored on one thread while another is formatting.
std::atomic<juce::juce_wchar> decimalSeparator { '.' };

// Beyond this a double no longer holds whole numbers exactly and an int64 overflows; such
// values are written through printf, which is exact enough for a label.
constexpr double largestExactInteger = 9.0e15;

// These are spelled as escaped bytes, so the texts do not depend on the character set the source
// is compiled with.
constexpr const char* minusUtf8 = "\xe2\x88\x92";       // U+2212
constexpr const char* placeholderUtf8 = "\xe2\x80\x93"; // U+2013
constexpr const char* infinityUtf8 = "\xe2\x88\x9e";    // U+221E
constexpr const char* timesUtf8 = "\xc3\x97";           // U+00D7
constexpr const char* plusMinusUtf8 = "\xc2\xb1";       // U+00B1

bool isNumber (double x)
{
    return std::isfinite (x);
}

/** Halves to the even neighbour (the default floating-point rounding mode). */
double nearestEven (double x)
{
    // Follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint (x);
}

/** One label's UTF-8 bytes, built in place and turned into a juce::String once: views
    format many values per repaint, and each intermediate juce::String is an allocation. */
class Text
{
public:
    Text& operator<< (const char* utf8)
    {
        append (utf8, std::strlen (utf8));
        return *this;
    }

    /** A whole number; the ASCII "-" for negative values. */
    Text& integer (double wholeNumber)
    {
        // Below the limit the cast to int64 is in range and exact. Callers sort out NaN and
        // infinity beforehand, as printf would spell them as words.
        if (std::abs (wholeNumber) < largestExactInteger)
            return integer (static_cast<juce::int64> (wholeNumber));
        // The largest double has 309 digits before the point, so 400 leaves room for a sign and
        // the terminator.
        char digits[400];
        const auto n = std::snprintf (digits, sizeof (digits), "%.0f", wholeNumber);
        // snprintf reports an error as a negative count, which becomes zero bytes here.
        append (digits, static_cast<size_t> (juce::jmax (n, 0)));
        return *this;
    }

    Text& integer (juce::int64 value)
    {
        // An int64 needs at most 19 digits and a sign, so to_chars cannot run out of room and its
        // error code is not looked at. It writes no terminator; the length comes from the end
        // pointer.
        char digits[24];
        const auto end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
        append (digits, static_cast<size_t> (end - digits));
        return *this;
    }

    // Expects 0 to 99, which the callers ensure by passing remainders: 5 gives "05" and 43 stays
    // "43".
    Text& twoDigits (juce::int64 value)
    {
        if (value < 10)
            *this << "0";
        return integer (value);
    }

    Text& separator()
    {
        // Loaded once, so the byte count and the character written belong to the same separator
        // even if another thread changes it in between.
        const auto c = decimalSeparator.load();
        char utf8[8] = {};
        const auto n = juce::CharPointer_UTF8 (utf8).getBytesRequiredFor (c);
        juce::CharPointer_UTF8 (utf8).write (c);
        append (utf8, n);
        return *this;
    }

    /** fixed(n) of |x|, with the decimal separator; trimmed drops trailing zeros and then
        a trailing point. */
    Text& magnitude (double x, int decimals, bool trimmed)
    {
        // The sign is lost here, so a caller that wants one has to write it first. The value must
        // be finite.
        const auto m = std::abs (x);
        if (decimals <= 0)
        {
            if (m == std::floor (m))
                return integer (m);
            return *this << juce::String (m).toRawUTF8(); // the plain short form of a fraction
        }

        // Six is the last index of powersOfTen, and fractionDigits has room for that many digits
        // too.
        decimals = juce::jmin (decimals, 6);
        const auto unit = powersOfTen[decimals];
        // Adding a half and flooring rounds halves up: 1.25 with one decimal is 12.5, then 13, and
        // reads "1.3". Rounding before the split lets a carry reach the whole part, so 9.96
        // becomes 100 and reads "10.0".
        const auto scaled = std::floor (m * static_cast<double> (unit) + 0.5);
        if (scaled >= largestExactInteger)
        {
            char digits[400];
            std::snprintf (digits, sizeof (digits), "%.*f", decimals, m);
            // The point printed by printf is cut out, so that fraction() can put the chosen
            // separator in its place.
            auto* point = std::strchr (digits, '.');
            if (point == nullptr)
                return *this << digits;
            append (digits, static_cast<size_t> (point - digits));
            return fraction (point + 1, std::strlen (point + 1), trimmed);
        }

        const auto digits = static_cast<juce::int64> (scaled);
        integer (digits / unit);
        char fractionDigits[8];
        auto rest = digits % unit;
        // Filled from the right so that leading zeros survive: 1.05 with two decimals is 105, the
        // rest is 5 and the digits are "05".
        for (int i = decimals; --i >= 0; rest /= 10)
            fractionDigits[i] = static_cast<char> ('0' + rest % 10);
        return fraction (fractionDigits, static_cast<size_t> (decimals), trimmed);
    }

    juce::String toString() const
    {
        // The buffer has no terminator, so the length must be passed along.
        return juce::String::fromUTF8 (bytes, static_cast<int> (size));
    }

private:
    static constexpr juce::int64 powersOfTen[7] = { 1, 10, 100, 1000, 10000, 100000, 1000000 };

    Text& fraction (const char* digits, size_t count, bool trimmed)
    {
        // With all zeros trimmed the count reaches 0 and the separator is left out as well: "1.50"
        // becomes "1.5" and "2.00" becomes "2".
        if (trimmed)
            while (count > 0 && digits[count - 1] == '0')
                --count;
        if (count > 0)
        {
            separator();
            append (digits, count);
        }
        return *this;
    }

    void append (const char* data, size_t count)
    {
        // Text that does not fit is cut off instead of running past the buffer.
        count = juce::jmin (count, sizeof (bytes) - size);
        std::memcpy (bytes + size, data, count);
        size += count;
    }

    // Left uninitialised; only the first size bytes hold text.
    char bytes[512];
    size_t size = 0;
};

/** The sign of formatFixed: "−" for a negative value that does not round to zero. */
void fixedInto (Text& t, double x, int decimals)
{
    if (! isNumber (x))
    {
        t << placeholderUtf8;
        return;
    }
    // The limit is half of the last decimal shown. With one decimal that is 0.05, so -0.04 reads
    // "0.0" without a sign while -0.05 reads "−0.1".
    const auto roundsToZero = std::abs (x) < 0.5 / std::pow (10.0, juce::jmax (decimals, 0));
    if (x < 0.0 && ! roundsToZero)
        t << minusUtf8;
    t.magnitude (x, decimals, false);
}

void roundedSignedInto (Text& t, double x)
{
    if (! isNumber (x))
    {
        t << placeholderUtf8;
        return;
    }
    // Halves go away from zero, so -2.5 gives "−3". A value such as -0.4 becomes negative zero,
    // which is not below 0.0 and so reads "0" without a minus.
    const auto r = std::round (x);
    if (r < 0.0)
        t << minusUtf8;
    t.integer (std::abs (r));
}

// The order of the tests matters. NaN goes first because it fails every comparison, and the floor
// comes before the finite test so that negative infinity reads "−∞" and not as the placeholder.
// The sign is left out below 0.05, where one decimal shows "0.0".
void signedDbInto (Text& t, double x, double floor)
{
    if (std::isnan (x))
        t << placeholderUtf8;
    else if (x <= floor)
        t << minusUtf8 << infinityUtf8;
    else if (! isNumber (x))
        t << placeholderUtf8;
    else
        (std::abs (x) < 0.05 ? t : t << (x > 0.0 ? "+" : minusUtf8)).magnitude (x, 1, false);
}

/** Kilohertz with one decimal at most from 1000 Hz, whole hertz below. */
juce::String hertzText (double hz, const char* kiloUnit, const char* unit)
{
    // The unit is picked from the unrounded value: 1250 Hz becomes 1.25 and reads "1.3" with the
    // kilo unit, 2000 Hz reads "2", and 999.6 Hz stays in hertz as "1000".
    Text t;
    if (! isNumber (hz))
        t << placeholderUtf8 << unit;
    else if (hz >= 1000.0)
        t.magnitude (hz / 1000.0, 1, true) << kiloUnit;
    else
        t.integer (nearestEven (hz)) << unit;
    return t.toString();
}

// The unit follows the placeholder too, so a value that is not finite still shows what it
// measures.
juce::String fixedWithUnit (double x, int decimals, const char* unit)
{
    Text t;
    fixedInto (t, x, decimals);
    t << unit;
    return t.toString();
}
} // namespace

juce::String placeholderText()
{
    return juce::String::fromUTF8 (placeholderUtf8);
}

juce::String minusSign()
{
    return juce::String::fromUTF8 (minusUtf8);
}

juce::String formatMagnitude (double x, int decimals)
{
    Text t;
    if (isNumber (x))
        t.magnitude (x, decimals, false);
    else
        t << placeholderUtf8;
    return t.toString();
}

juce::String formatTrimmed (double x, int decimals)
{
    Text t;
    if (isNumber (x))
        t.magnitude (x, decimals, true);
    else
        t << placeholderUtf8;
    return t.toString();
}

juce::String formatFixed (double x, int decimals)
{
    return fixedWithUnit (x, decimals, "");
}

juce::String formatRoundedSigned (double x)
{
    Text t;
    roundedSignedInto (t, x);
    return t.toString();
}

juce::String formatSignedDbValue (double x, double floor)
{
    Text t;
    signedDbInto (t, x, floor);
    return t.toString();
}

juce::String formatDb (double x)
{
    Text t;
    roundedSignedInto (t, x);
    t << " dB";
    return t.toString();
}

juce::String formatDbRange (double x, double floor)
{
    Text t;
    signedDbInto (t, x, floor);
    t << " dB";
    return t.toString();
}

// The sign is fixed, so only the size of x counts. Halves go to the even neighbour: 2.5 reads "±2
// dB", where formatDb gives "3 dB".
juce::String formatPlusMinusDb (double x)
{
    Text t;
    t << plusMinusUtf8;
    if (isNumber (x))
        t.integer (nearestEven (std::abs (x)));
    else
        t << placeholderUtf8;
    t << " dB";
    return t.toString();
}

juce::String formatDecibelsOrInfinity()
{
    Text t;
    t << minusUtf8 << infinityUtf8;
    return t.toString();
}

juce::String formatPercent (double x)
{
    // Rounded beforehand because magnitude() with zero decimals prints a fraction as it stands.
    // NaN and infinity pass through std::round unchanged and reach the placeholder.
    return fixedWithUnit (std::round (x), 0, " %");
}

juce::String formatPercentOf (double fraction)
{
    return fixedWithUnit (std::round (100.0 * fraction), 0, " %");
}

juce::String formatHz (double hz)
{
    return hertzText (hz, " kHz", " Hz");
}

juce::String formatHzCompact (double hz)
{
    return hertzText (hz, "k", "");
}

// The argument is in milliseconds; from 1000 on it is shown in seconds with both decimals kept, so
// 1500 reads "1.50 s".
juce::String formatSeconds (double milliseconds)
{
    Text t;
    if (! isNumber (milliseconds))
        t << placeholderUtf8 << " ms";
    else if (milliseconds >= 1000.0)
        t.magnitude (milliseconds / 1000.0, 2, false) << " s";
    else
        t.integer (nearestEven (milliseconds)) << " ms";
    return t.toString();
}

juce::String formatLufsI (double x)
{
    return fixedWithUnit (x, 1, " LUFS-I");
}

juce::String formatLufsS (double x)
{
    return fixedWithUnit (x, 1, " LUFS-S");
}

juce::String formatMaxLufsS (double x)
{
    return fixedWithUnit (x, 1, " max LUFS-S");
}

juce::String formatRatio (double x)
{
    Text t;
    if (isNumber (x))
        t.magnitude (x, 2, false);
    else
        t << placeholderUtf8;
    t << timesUtf8;
    return t.toString();
}

juce::String formatTenths (double factor)
{
    Text t;
    // Negative infinity is not caught here; the lower limit of 1.0 below turns it into "1.0×".
    if (std::isnan (factor) || factor == HUGE_VAL)
    {
        t << placeholderUtf8 << timesUtf8;
        return t.toString();
    }

    // The steps are chosen by the rounded value, so no step shows a digit too many: 9.94 reads
    // "9.9×", but 9.96 would round to 10.0 and reads "10×". In the same way 123 reads "120×" and
    // 996 reads "1k×".
    const auto x = juce::jmax (factor, 1.0);
    if (std::round (10.0 * x) < 100.0)
        t.magnitude (x, 1, false);
    else if (std::round (x) < 100.0)
        t.integer (nearestEven (x));
    else if (std::round (x / 10.0) < 100.0)
        t.integer (nearestEven (x / 10.0) * 10.0);
    else
        t.integer (nearestEven (x / 1000.0)) << "k";
    t << timesUtf8;
    return t.toString();
}

// Units are powers of 1000, and zero or negative counts read "0 B". Kilobytes and megabytes round
// halves to even, so 2500 bytes read "2 kB".
juce::String formatBytes (juce::int64 bytes)
{
    Text t;
    const auto n = static_cast<double> (bytes);
    if (bytes <= 0)
        t << "0 B";
    else if (bytes < 1000)
        t.integer (bytes) << " B";
    else if (bytes <= 999999)
        t.integer (nearestEven (n / 1000.0)) << " kB";
    else if (bytes > 999999999)
        t.magnitude (n / 1.0e9, 2, false) << " GB";
    else
        t.integer (nearestEven (n / 1.0e6)) << " MB";
    return t.toString();
}

juce::String formatMinutesSeconds (double seconds)
{
    Text t;
    // Keeps values out of the cast below that an int64 could not hold, positive infinity among
    // them. Negative infinity is raised to 0 instead.
    if (std::isnan (seconds) || seconds > largestExactInteger)
    {
        t << placeholderUtf8 << ":" << placeholderUtf8 << placeholderUtf8;
        return t.toString();
    }
    // Seconds are cut off, not rounded, and minutes are not carried into hours: 3725.9 gives 3725,
    // which reads "62:05".
    const auto whole = static_cast<juce::int64> (std::floor (juce::jmax (seconds, 0.0)));
    t.integer (whole / 60) << ":";
    t.twoDigits (whole % 60);
    return t.toString();
}

juce::String formatTimecode (double seconds)
{
    Text t;
    // The limit is a hundredth of the usual one because the seconds are multiplied by 100 before
    // the cast.
    if (std::isnan (seconds) || seconds > largestExactInteger / 100.0)
    {
        t << placeholderUtf8 << ":" << placeholderUtf8 << placeholderUtf8;
        t.separator() << placeholderUtf8 << placeholderUtf8;
        return t.toString();
    }

    // Rounding to hundredths before splitting carries into seconds and minutes: 59.996 gives 6000
    // and reads "1:00.00". For 65.43 the count is 6543, the minute 1 and the rest 543, which reads
    // "1:05.43".
    const auto c = seconds > 0.0 ? static_cast<juce::int64> (nearestEven (seconds * 100.0)) : juce::int64 { 0 };
    const auto rest = c % 6000;
    t.integer (c / 6000) << ":";
    t.twoDigits (rest / 100).separator().twoDigits (rest % 100);
    return t.toString();
}

juce::juce_wchar getDecimalSeparator()
{
    return decimalSeparator.load();
}

// Affects texts formatted from now on; strings already made keep their separator until they are
// formatted again.
void setDecimalSeparator (juce::juce_wchar separator)
{
    decimalSeparator.store (separator);
}
} // namespace bq2::widgets
