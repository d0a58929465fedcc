/*
 * Turns parameter values into the texts users see and, for percentages and factors, reads such
 * texts back. Each formatter takes the same path: toFloat unwraps the juce::var, decimals writes
 * it with a fixed number of places, and the unit, if there is one, is appended. Scaling is for
 * display alone. No state is shared, so the functions can be handed to parameters as they are.
 */
#include "ParameterValueTexts.h"

#include <qv_util/qv_util.h>

namespace
{
float toFloat (const juce::var& value)
{
    return static_cast<float> (value);
}

juce::String decimals (float value, int count)
{
    return qv_util::formatDecimals (static_cast<double> (value), count);
}

// The start of the product's shared decibel range (-60 .. 0), where a level reads as silence.
constexpr float decibelRangeStart = -60.0f;
} // namespace

juce::String percentValueToText (juce::var value)
{
    return decimals (toFloat (value) * 100.0f, 0) + "%";
}

juce::var percentTextToValue (juce::String text)
{
    // getDoubleValue reads the number at the start and stops at the "%", so the sign is optional;
    // text without a number gives 0.
    return text.getDoubleValue() / 100.0;
}

juce::String hertzValueToText (juce::var value)
{
    return decimals (toFloat (value), 0) + " Hz";
}

juce::String kilohertzOrHertzValueToText (juce::var value)
{
    const auto v = toFloat (value);
    if (v >= 1000.0f)
        return decimals (v / 1000.0f, 1) + "kHz";
    return decimals (v, 0) + "Hz";
}

juce::String decibelValueToText (juce::var value)
{
    return decimals (toFloat (value), 1) + " dB";
}

juce::String decibelOrMinusInfValueToText (juce::var value)
{
    const auto v = toFloat (value);
    // The small margin absorbs float rounding at the bottom of the range: -60 reads as silence,
    // while the next 0.1 step reads "-59.9 dB".
    if (v < decibelRangeStart + 0.001f)
        return "-inf dB";
    return decimals (v, 1) + " dB";
}

juce::String millisecondsValueToText (juce::var value)
{
    return decimals (toFloat (value), 1) + " ms";
}

juce::String millisecondsOrSecondsValueToText (juce::var value)
{
    const auto v = toFloat (value);
    if (v < 1000.0f)
        return decimals (v, 0) + " mS";
    return decimals (v / 1000.0f, 1) + " S";
}

juce::String lufsIValueToText (juce::var value)
{
    return decimals (toFloat (value), 1) + " LUFS-I";
}

juce::String maxLufsSValueToText (juce::var value)
{
    return decimals (toFloat (value), 1) + " Max LUFS-S";
}

juce::String timesValueToText (juce::var value)
{
    return decimals (toFloat (value), 2) + " x";
}

juce::var timesTextToValue (juce::String text)
{
    // Only the lower-case unit letter is removed, as the text shows it.
    return text.removeCharacters ("x ").getDoubleValue();
}

juce::String decibelPerOctaveValueToText (juce::var value)
{
    return decimals (toFloat (value), 2) + " dB/oct";
}

juce::String decibelPerOctaveSquaredValueToText (juce::var value)
{
    // The superscript two takes two bytes in UTF-8, and a plain char pointer given to juce::String
    // is expected to hold ASCII.
    return decimals (toFloat (value), 2) + juce::String (juce::CharPointer_UTF8 (" dB/oct\xc2\xb2"));
}

juce::String oneDecimalValueToText (juce::var value)
{
    return decimals (toFloat (value), 1);
}
