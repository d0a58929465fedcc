// The main of every test program: a fresh HOME for the whole run, JUCE's message manager
// initialised (on a ready display, when there is one), then GoogleTest.
#include "TempHome.h"
#include "VirtualDisplay.h"

#include <gmock/gmock.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleMock (&argc, argv);
    // The environment stays as it is at the end: changing it then raced with threads the
    // product keeps to the exit (the desktop's motion setting is read by starting a program).
    const qv_test::ScopedTempHome home (qv_test::ScopedTempHome::AtEnd::leaveEnvironment);
    qv_test::prepareVirtualDisplay();
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
