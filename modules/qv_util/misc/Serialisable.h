#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** An object that writes itself to a stream and reads itself back (the older stored
    format of the analysis model). */
class Serialisable
{
public:
    virtual ~Serialisable() = default;
    virtual void serialise (juce::OutputStream& stream) = 0;
    virtual void deserialise (juce::InputStream& stream) = 0;
};
} // namespace qv_util
