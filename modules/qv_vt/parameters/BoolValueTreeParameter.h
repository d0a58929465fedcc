#pragma once

#include "ValueTreeParameter.h"

namespace qv_vt
{
/** A switch: the tree holds a bool. */
class BoolValueTreeParameter : public ValueTreeParameter
{
public:
    BoolValueTreeParameter (juce::Identifier id, bool defaultValue);
};
} // namespace qv_vt
