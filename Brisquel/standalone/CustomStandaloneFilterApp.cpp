#include "CustomStandaloneFilterApp.h"

#include <Brisquel/analysis/client/InferenceChunkProcessor.h>
#include <Brisquel/cli/CliArguments.h>
#include <Brisquel/cli/CliController.h>
#include <Brisquel/cli/CliExitCode.h>
#include <Brisquel/cli/CliInterruption.h>

#include <qv_instrumentation/client/MixpanelTracker.h>
#include <qv_instrumentation/consent/Consent.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/logging/Logger.h>
#include <qv_util/misc/AllocatorArenas.h>
#include <qv_util/properties/SettingsFileCheck.h>

#include <cstdio>
#include <cstdlib>

CustomStandaloneFilterApp::CustomStandaloneFilterApp()
    : startTime (juce::Time::getMillisecondCounterHiRes())
{
    // A command-line run's thread pools allocate and free chunk-sized buffers for as long as the
    // recording lasts: with the allocator's default of many heaps, the freed memory piles up in
    // all of them. The cap only holds for threads that start after it, so it comes first.
    if (getCommandLineParameters().trim().isNotEmpty())
        qv_util::limitAllocatorArenas (2);

    logger = qv_util::Logger::create ("Brisquel");
    tracker = qv_instrumentation::MixpanelTracker::acquire();

    juce::PropertiesFile::Options options;
    options.applicationName = "Brisquel";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    // JUCE's Linux default would put the file straight into the home folder; the holder's
    // file belongs in the user's application-data folder like every other settings file.
    options.folderName = qv_util::folders::getUserApplicationData().getChildFile ("Brisquel").getFullPathName();
    appProperties.setStorageParameters (options);
    qv_util::setAsideUnreadableSettingsFile (options.getDefaultFile(), "CustomStandaloneFilterApp::CustomStandaloneFilterApp");

    qv_instrumentation::setConsentFlagFile (qv_util::folders::getConsentFlagFile());

    juce::StringPairArray properties;
    properties.set ("mode", "Standalone");
    qv_instrumentation::trackEvent ("session_start", properties);
}

CustomStandaloneFilterApp::~CustomStandaloneFilterApp() = default;

const juce::String CustomStandaloneFilterApp::getApplicationName()
{
    return "Brisquel";
}

const juce::String CustomStandaloneFilterApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void CustomStandaloneFilterApp::initialise (const juce::String& commandLine)
{
    if (commandLine.trim().isNotEmpty())
    {
        // The log goes to its file; on the console only when a level is asked for, so that
        // the command line's own lines stay as they are.
        if (std::getenv ("QV_LOG_LEVEL") != nullptr)
            qv_util::addConsoleSink();

        // The signals are taken before anything is started, so that none ends the program
        // where it stands or (Ctrl+C, left to JUCE) as a success.
        cliInterruption = std::make_unique<CliInterruption> (
            [this] (int signalNumber)
            {
                if (cliController != nullptr)
                    cliController->interrupt (signalNumber);
            });
        cliController = std::make_unique<CliController> (getCommandLineParameterArray());
        return;
    }

    mainWindow.reset (createWindow());

    if (mainWindow == nullptr)
    {
        // Without a window nothing could ever be asked of the program: it says how to work
        // headless and ends, before its audio engine and worker start.
        std::fputs ("Error: The window needs a display, and none was found (DISPLAY is not set or cannot be reached).\n"
                    "To process audio without one: Brisquel --input <file or folder> --output <file or folder>\n"
                    "Brisquel --help lists every option.\n",
                    stderr);
        std::fflush (stderr);
        setApplicationReturnValue (cliUsageError);
        quit();
        return;
    }

    audioDevices = std::make_unique<StandaloneAudioDevices> (mainWindow->getPluginHolder()->deviceManager);
    mainWindow->setVisible (true);
}

StandaloneFilterWindow* CustomStandaloneFilterApp::createWindow()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return nullptr;

    return new StandaloneFilterWindow (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        createPluginHolder());
}

std::unique_ptr<juce::StandalonePluginHolder> CustomStandaloneFilterApp::createPluginHolder()
{
    return std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false, juce::String(),
                                                            nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                            false);
}

void CustomStandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100,
                                     []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit();
                                     });
        return;
    }

    juce::StringPairArray properties;
    properties.set ("duration_sec", juce::String ((juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0));
    qv_instrumentation::trackEvent ("session_end", properties);
    tracker.reset();
    quit();
}

void CustomStandaloneFilterApp::shutdown()
{
    if (cliController != nullptr)
    {
        // Only once the scheduler has gone with the controller has every analysis thread ended.
        const auto dropped = cliController->takeCacheFoldersOfDroppedFiles();
        cliController.reset();
        CliController::removeCacheFolders (dropped);
        // The signals stay taken until the worker is reaped: one that came meanwhile would end
        // a run whose output is written by the signal, and leave its worker running.
        InferenceChunkProcessor::waitForQuittingWorkers();
    }
    cliInterruption.reset();
    audioDevices.reset();
    mainWindow.reset();
    appProperties.saveIfNeeded();
}

namespace juce
{
// The entry point's copy of the arguments, defined by the framework.
extern const char* const* juce_argv;
extern int juce_argc;
} // namespace juce

// The application factory that JUCE's entry point calls. The arguments are checked here,
// before the application is made: everything after this turns them into juce::String, which
// reads past the end of a broken UTF-8 sequence.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    if (const auto error = CliArguments::findBrokenArgument (juce::juce_argc, juce::juce_argv); error.isNotEmpty())
    {
        std::fputs ((error + "\n").toRawUTF8(), stderr);
        std::fflush (stderr);
        std::_Exit (cliUsageError);
    }
    return new CustomStandaloneFilterApp();
}
