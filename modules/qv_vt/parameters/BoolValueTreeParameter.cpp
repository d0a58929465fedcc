/*
 * Passes the bool default to the base class as a juce::var and leaves reading, conversion and
 * validity there.
 */
#include "BoolValueTreeParameter.h"

namespace qv_vt
{
BoolValueTreeParameter::BoolValueTreeParameter (juce::Identifier idToUse, bool defaultToUse)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultToUse))
{
}
} // namespace qv_vt
