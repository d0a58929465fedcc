// Writes the demo recording: qv_demo_recording --out <file.wav>
#include "DemoRecording.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    // Keeps JUCE initialised until main returns, on the error paths too.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File output;

    // Stopping one short of argc means a trailing "--out" without a value is ignored. With
    // several, the last wins, and an absolute path is taken as it stands.
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--out")
            output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i + 1]));

    if (output == juce::File())
    {
        std::cerr << "usage: qv_demo_recording --out <file.wav>\n";
        return 1;
    }

    juce::String error;

    if (! demo_recording::make (output, error))
    {
        std::cerr << "Error: " << error.toStdString() << "\n";
        return 1;
    }

    return 0;
}
