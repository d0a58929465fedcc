/*
 * Posts the exit code and the quit request to the message loop, so neither takes effect inside the
 * caller's stack.
 */
#include "CliExit.h"

#include <juce_events/juce_events.h>

void finishWithExitCode (int exitCode)
{
    juce::MessageManager::callAsync (
        [exitCode]
        {
            if (auto* application = juce::JUCEApplicationBase::getInstance())
            {
                application->setApplicationReturnValue (exitCode);
                application->quit();
            }
        });
}
