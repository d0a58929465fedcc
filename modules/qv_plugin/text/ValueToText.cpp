/*
 * Turns parameter values into display text and limits normalised values; the thresholds are
 * compared with the unrounded value.
 */
#include "ValueToText.h"

#include <qv_util/qv_util.h>

namespace qv_plugin
{
juce::String percentToText (float value, int)
{
    const float percent = value * 100.0f; // single precision on purpose: it is what is shown
    return qv_util::formatDecimals (percent, 0) + "%";
}

juce::String decibelsToText (float value, int)
{
    // -59.99 passes this test and is then rounded to "-60.0 db".
    if (value <= -60.0f)
        return "-inf";
    return qv_util::formatDecimals (value, 1) + " db";
}

juce::String hertzToText (float value, int)
{
    // The limit is 999, not 1000, so 999.5 shows as "1.0 Khz" and not as "1000 Hz".
    if (value > 999.0f)
        return qv_util::formatDecimals (value / 1000.0f, 1) + " Khz";
    return qv_util::formatDecimals (value, 0) + " Hz";
}

juce::String hertzToTextPrecise (float value, int)
{
    if (value > 999.0f)
        return qv_util::formatDecimals (value / 1000.0f, 2) + " Khz";
    return qv_util::formatDecimals (value, 2) + " Hz";
}

float clampNormalisedValue (float value)
{
    return juce::jlimit (0.0f, 0.9999f, value);
}
} // namespace qv_plugin
