#pragma once

#include <Brisquel/cli/CliConsole.h>

#include <sstream>

/** A console whose two streams are kept for the test to read. */
struct CapturedConsole
{
    std::ostringstream out, err;
    CliConsole console { out, err };

    juce::String outText() const { return juce::String (out.str()); }
    juce::String errText() const { return juce::String (err.str()); }
};
