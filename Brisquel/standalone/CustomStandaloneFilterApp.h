#pragma once

// Compiled into the plug-in's Standalone target only: the window and the plug-in holder come
// from JUCE's standalone wrapper, which needs the plug-in's build settings.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <Brisquel/standalone/audio/StandaloneAudioDevices.h>
#include <Brisquel/standalone/window/StandaloneFilterWindow.h>

#include <memory>

class CliController;
class CliInterruption;

namespace qv_util
{
class Logger;
}

namespace qv_instrumentation
{
class MixpanelTracker;
}

/** The application object of the standalone program. With a command line it runs headless:
    a console sink joins the logger and a CliController runs the batch and ends the program
    with its exit code; no window opens. Without one it opens the product's window; without
    a display it says how to run headless and ends with the usage error code.
    [message thread] */
class CustomStandaloneFilterApp : public juce::JUCEApplication
{
public:
    CustomStandaloneFilterApp();
    ~CustomStandaloneFilterApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void shutdown() override;

private:
    StandaloneFilterWindow* createWindow();
    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder();

    std::shared_ptr<qv_util::Logger> logger;
    std::shared_ptr<qv_instrumentation::MixpanelTracker> tracker;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    // After the window: it watches its holder's device manager and goes first.
    std::unique_ptr<StandaloneAudioDevices> audioDevices;
    std::unique_ptr<CliController> cliController;
    // Before the controller, which starts the worker: a signal that came meanwhile still counts.
    std::unique_ptr<CliInterruption> cliInterruption;
    double startTime = 0.0;
};
