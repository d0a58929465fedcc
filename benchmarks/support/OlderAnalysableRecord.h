#pragma once

#include <juce_core/juce_core.h>

namespace qv_bench
{
/** An analysable record of the older stream layout whose Main lane holds `regions` regions of
    the smallest record (47 bytes each), without loudness figures or chunks. */
inline void writeOlderAnalysableRecord (juce::OutputStream& out, juce::int64 length, double rate, int channels, juce::int64 regions)
{
    out.writeInt (1);
    out.writeString ("<PARAMETERS/>");
    out.writeInt64 (length);
    out.writeDouble (rate);
    out.writeInt (channels);
    out.writeString ({});
    out.writeInt (1);
    out.writeInt ((int) regions);
    for (juce::int64 i = 0; i < regions; ++i)
    {
        out.writeInt (2);
        out.writeString ({});
        out.writeString ({});
        out.writeFloat (0.0f);
        out.writeDouble (0.0);
        out.writeDouble (0.0);
        out.writeBool (true);
        out.writeFloat (0.0f);
        out.writeDouble ((double) i * 1.0e-6);
        out.writeDouble ((double) i * 1.0e-6);
    }
    out.writeBool (false);
    out.writeInt (0);
}
} // namespace qv_bench
