/*
 * Pins down the exact text the formatters produce for levels, percentages, frequencies, times,
 * zoom factors and byte counts. Each test hands check() a table of rows, and check() calls the
 * row's formatter and compares the result with the expected UTF-8 text. The decimal separator is
 * set through free functions and outlives a single call, so the test that needs a comma runs in a
 * fixture that puts the point back. Rounding is not the same in all formatters, which is why many
 * rows sit exactly on a half.
 */
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <gmock/gmock.h>

#include <limits>

using namespace bq2::widgets;

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// U+2212, U+221E, U+00D7, U+00B1, U+2013
#define MINUS "\xe2\x88\x92"
// These are macros because adjacent string literals are joined at compile time, as in MINUS "1
// dB"; a constant could not be joined this way. An escape ends with its own literal, so a digit in
// the next one is not drawn into it.
#define INFINITY_SIGN "\xe2\x88\x9e"
#define TIMES "\xc3\x97"
#define PLUS_MINUS "\xc2\xb1"
#define PLACEHOLDER "\xe2\x80\x93"

// The formatter is stored as a function and not as its result, so it runs inside check(), where
// the row's name is at hand for the message.
struct Case
{
    const char* name;
    std::function<juce::String()> format;
    const char* expected;
};

void check (std::initializer_list<Case> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (c.format(), utf8 (c.expected)) << c.name;
}

// The separator stays set after a test ends, and the other tests expect a point. Restoring it in
// the destructor also covers a body that stops at a failed assertion.
struct CommaSeparator : ::testing::Test
{
    CommaSeparator() { setDecimalSeparator (','); }
    ~CommaSeparator() override { setDecimalSeparator ('.'); }
};

constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr auto infinite = std::numeric_limits<double>::infinity();
} // namespace

// formatDb rounds halves away from zero, so -0.5 gives -1 and 2.5 gives 3, while formatPlusMinusDb
// rounds them to even and drops the sign, so -2.5 gives 2. The second argument of formatDbRange is
// the floor: -60.0 lies below -59.9 and reads as minus infinity, -59.8 lies above it and reads as
// a number. With a floor of minus infinity even -80 stays a number. A value that rounds to zero
// carries no sign.
TEST (ValueFormatters, decibelsRoundAndSignAsTheViewsShowThem)
{
    check ({
        { "db -0.4 rounds to an unsigned zero", [] { return formatDb (-0.4); }, "0 dB" },
        { "db -0.5 rounds away from zero", [] { return formatDb (-0.5); }, MINUS "1 dB" },
        { "db 2.5", [] { return formatDb (2.5); }, "3 dB" },
        { "range at -60", [] { return formatDbRange (-60.0, -59.9); }, MINUS INFINITY_SIGN " dB" },
        { "range -59.8", [] { return formatDbRange (-59.8, -59.9); }, MINUS "59.8 dB" },
        { "range 0.04", [] { return formatDbRange (0.04, -59.9); }, "0.0 dB" },
        { "range -0.04", [] { return formatDbRange (-0.04, -59.9); }, "0.0 dB" },
        { "range 3", [] { return formatDbRange (3.0, -59.9); }, "+3.0 dB" },
        { "range without floor", [] { return formatDbRange (-80.0, -infinite); }, MINUS "80.0 dB" },
        { "plus-minus halves to even", [] { return formatPlusMinusDb (-2.5); }, PLUS_MINUS "2 dB" },
        { "infinity", [] { return formatDecibelsOrInfinity(); }, MINUS INFINITY_SIGN },
    });
}

// The sign is decided after rounding: -0.04 becomes 0.0 and loses it, -0.05 becomes -0.1 and keeps
// it. Halves move away from zero, so -14.25 gives -14.3 and -7.5 gives -8. The magnitude and the
// ratio leave the sign out altogether.
TEST (ValueFormatters, fixedDecimalsRoundHalvesUpAndDropTheSignOfAZero)
{
    check ({
        { "-0.04", [] { return formatFixed (-0.04, 1); }, "0.0" },
        { "-0.05", [] { return formatFixed (-0.05, 1); }, MINUS "0.1" },
        { "lufs-i", [] { return formatLufsI (-23.0); }, MINUS "23.0 LUFS-I" },
        { "lufs-s", [] { return formatLufsS (-14.25); }, MINUS "14.3 LUFS-S" },
        { "max lufs-s", [] { return formatMaxLufsS (-9.94); }, MINUS "9.9 max LUFS-S" },
        { "six decimals", [] { return formatMagnitude (-1.0000005, 6); }, "1.000001" },
        { "trimmed", [] { return formatTrimmed (2.0, 1); }, "2" },
        { "rounded signed", [] { return formatRoundedSigned (-7.5); }, MINUS "8" },
        { "ratio has no sign", [] { return formatRatio (-1.5); }, "1.50" TIMES },
    });
}

// The unit for frequencies is chosen before rounding: 999.5 is below 1000, so it reads 1000 Hz and
// not 1 kHz. formatSeconds takes milliseconds and changes to seconds for larger values, so 1500
// gives 1.50 s. The minute formats take seconds, clamp negative input to zero and never carry into
// hours: 3725.9 is 62 minutes and 5.9 seconds, and the fraction is cut off, giving 62:05.
TEST (ValueFormatters, percentagesFrequenciesAndTimes)
{
    check ({
        { "percent 49.5", [] { return formatPercent (49.5); }, "50 %" },
        { "percent -3", [] { return formatPercent (-3.0); }, MINUS "3 %" },
        { "percent of 0.125", [] { return formatPercentOf (0.125); }, "13 %" },
        { "hz 999.4", [] { return formatHz (999.4); }, "999 Hz" },
        { "hz 999.5", [] { return formatHz (999.5); }, "1000 Hz" },
        { "hz 1000", [] { return formatHz (1000.0); }, "1 kHz" },
        { "hz 1250", [] { return formatHz (1250.0); }, "1.3 kHz" },
        { "hz 12000", [] { return formatHz (12000.0); }, "12 kHz" },
        { "hz compact 500.5", [] { return formatHzCompact (500.5); }, "500" },
        { "hz compact 2500", [] { return formatHzCompact (2500.0); }, "2.5k" },
        { "ms 999", [] { return formatSeconds (999.0); }, "999 ms" },
        { "ms 1500", [] { return formatSeconds (1500.0); }, "1.50 s" },
        { "ms -5 keeps the ascii hyphen", [] { return formatSeconds (-5.0); }, "-5 ms" },
        { "minutes -3", [] { return formatMinutesSeconds (-3.0); }, "0:00" },
        { "minutes 3725.9", [] { return formatMinutesSeconds (3725.9); }, "62:05" },
        { "timecode 65.432", [] { return formatTimecode (65.432); }, "1:05.43" },
        { "timecode 0.125 halves to even", [] { return formatTimecode (0.125); }, "0:00.12" },
        { "timecode -2", [] { return formatTimecode (-2.0); }, "0:00.00" },
        { "timecode an hour", [] { return formatTimecode (3600.0); }, "60:00.00" },
    });
}

// Zoom factors start at 1.0 and lose digits as they grow: 9.96 would round to 10.0 and drops its
// decimal, 123 becomes 120, and both 1500 and 2500 become 2k because halves go to even. Byte units
// are powers of 1000 and are chosen before rounding, so 999999 reads 1000 kB. GB is the largest
// unit, so the highest 64-bit count stays in it.
TEST (ValueFormatters, zoomFactorsAndByteCounts)
{
    check ({
        { "tenths 0.5", [] { return formatTenths (0.5); }, "1.0" TIMES },
        { "tenths 9.9", [] { return formatTenths (9.9); }, "9.9" TIMES },
        { "tenths 9.96", [] { return formatTenths (9.96); }, "10" TIMES },
        { "tenths 12", [] { return formatTenths (12.0); }, "12" TIMES },
        { "tenths 120", [] { return formatTenths (123.0); }, "120" TIMES },
        { "tenths 990", [] { return formatTenths (990.0); }, "990" TIMES },
        { "tenths 1500", [] { return formatTenths (1500.0); }, "2k" TIMES },
        { "tenths 2500", [] { return formatTenths (2500.0); }, "2k" TIMES },
        { "bytes 0", [] { return formatBytes (0); }, "0 B" },
        { "bytes -5", [] { return formatBytes (-5); }, "0 B" },
        { "bytes 999", [] { return formatBytes (999); }, "999 B" },
        { "bytes 1000", [] { return formatBytes (1000); }, "1 kB" },
        { "bytes 999999", [] { return formatBytes (999999); }, "1000 kB" },
        { "bytes 1000000", [] { return formatBytes (1000000); }, "1 MB" },
        { "bytes 1.5e9", [] { return formatBytes (1500000000); }, "1.50 GB" },
        { "bytes max", [] { return formatBytes (std::numeric_limits<juce::int64>::max()); }, "9223372036.85 GB" },
    });
}

TEST_F (CommaSeparator, decimalTextsUseTheSeparatorAndIntegerTextsStayAsTheyAre)
{
    // Makes sure the fixture has taken effect, so that a wrong row below points to a formatter and
    // not to the setup.
    EXPECT_EQ (getDecimalSeparator(), ',');
    check ({
        { "lufs-s", [] { return formatLufsS (-14.25); }, MINUS "14,3 LUFS-S" },
        { "khz", [] { return formatHz (1500.0); }, "1,5 kHz" },
        { "timecode", [] { return formatTimecode (1.5); }, "0:01,50" },
        { "whole khz", [] { return formatHz (12000.0); }, "12 kHz" },
        { "hz", [] { return formatHz (999.0); }, "999 Hz" },
        { "ratio", [] { return formatRatio (2.0); }, "2,00" TIMES },
    });
}

// The placeholder replaces the number while the unit stays, so the label keeps its form. Minus
// infinity is the exception in formatDbRange, where it lies below the floor and counts as silence.
// The last row shows that size alone does not bring up the placeholder; it compares just the sign
// and two digits, since the full text runs to some 300 digits.
TEST (ValueFormatters, valuesThatAreNotNumbersReadAsAPlaceholder)
{
    check ({
        { "db nan", [] { return formatDb (notANumber); }, PLACEHOLDER " dB" },
        { "db inf", [] { return formatDb (infinite); }, PLACEHOLDER " dB" },
        { "range nan", [] { return formatDbRange (notANumber, -59.9); }, PLACEHOLDER " dB" },
        { "range -inf is silence", [] { return formatDbRange (-infinite, -59.9); }, MINUS INFINITY_SIGN " dB" },
        { "range +inf", [] { return formatDbRange (infinite, -59.9); }, PLACEHOLDER " dB" },
        { "plus-minus", [] { return formatPlusMinusDb (notANumber); }, PLUS_MINUS PLACEHOLDER " dB" },
        { "percent", [] { return formatPercent (notANumber); }, PLACEHOLDER " %" },
        { "percent of", [] { return formatPercentOf (-infinite); }, PLACEHOLDER " %" },
        { "hz", [] { return formatHz (infinite); }, PLACEHOLDER " Hz" },
        { "hz compact", [] { return formatHzCompact (notANumber); }, PLACEHOLDER },
        { "seconds", [] { return formatSeconds (notANumber); }, PLACEHOLDER " ms" },
        { "lufs", [] { return formatLufsI (-infinite); }, PLACEHOLDER " LUFS-I" },
        { "ratio", [] { return formatRatio (notANumber); }, PLACEHOLDER TIMES },
        { "tenths", [] { return formatTenths (notANumber); }, PLACEHOLDER TIMES },
        { "minutes", [] { return formatMinutesSeconds (infinite); }, PLACEHOLDER ":" PLACEHOLDER PLACEHOLDER },
        { "timecode", [] { return formatTimecode (notANumber); }, PLACEHOLDER ":" PLACEHOLDER PLACEHOLDER "." PLACEHOLDER PLACEHOLDER },
        { "huge but finite", [] { return formatLufsI (-1.0e300).substring (0, 3); }, MINUS "10" },
    });
}
