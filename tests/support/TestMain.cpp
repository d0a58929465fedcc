// The main of every test program: a fresh HOME for the whole run, JUCE's message manager
// initialised (on a ready display, when there is one), then GoogleTest.
#include "TempHome.h"
#include "VirtualDisplay.h"

#include <gmock/gmock.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleMock (&argc, argv);
    const qv_test::ScopedTempHome home;
    qv_test::prepareVirtualDisplay();
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
