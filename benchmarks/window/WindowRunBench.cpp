// The standalone program's window on a generated speech-like recording: the time from the drop
// of the file to the end of its analysis, beside the command line's whole run on the same file
// in the same rounds; then, with the file still open and nothing to do, the CPU that the
// program and its inference worker use, read from /proc over a stretch of rest, per thread.
//
//   xvfb-run -a bq_window_run_bench [--program PATH] [--minutes N] [--channels N] [--runs N]
//                                   [--rest-seconds S]
//
// The window is the product's editor in a top-level window; the file arrives through its drop
// target. Each run uses a fresh HOME. The command line is the built program, started as a child.
// During the window's analysis the threads of this process and of the worker are counted from
// /proc every 20 ms (a lower bound: a thread shorter than that may be missed).
#include "../support/SpeechLikeAudio.h"
#include "../support/ThreadsSeen.h"

#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/editor/workspace/Workspace.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <support/VirtualDisplay.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#ifndef BQ_DEFAULT_PROGRAM
 #define BQ_DEFAULT_PROGRAM ""
#endif

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double sampleRate = 48000.0;

struct Options
{
    std::string program = BQ_DEFAULT_PROGRAM;
    int minutes = 10;
    int channels = 1;
    int runs = 1;
    double restSeconds = 60.0;
};

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

juce::File makeRecording (int minutes, int channels)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bq_window_run_audio");
    folder.createDirectory();
    const auto file = folder.getChildFile (juce::String (minutes) + " min " + juce::String (channels) + " ch.wav");
    if (file.existsAsFile())
        return file;

    qv_bench::SpeechLikeGenerator generator (sampleRate, {});
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned) channels, 24, {}, 0));
    juce::AudioBuffer<float> block (channels, (int) sampleRate);
    for (int second = 0; second < minutes * 60; ++second)
    {
        generator.fill (block, 0, block.getNumSamples());
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
    return file;
}

juce::File freshHome()
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bq_window_run_home", "");
    home.createDirectory();
    return home;
}

/** The command line's whole run on the file, as a child with its own fresh HOME; wall seconds. */
double runCommandLine (const Options& options, const juce::File& input)
{
    const auto home = freshHome();
    const auto output = home.getChildFile ("out.wav");
    const auto start = Clock::now();
    const auto child = fork();
    if (child == 0)
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        const auto in = input.getFullPathName().toStdString();
        const auto out = output.getFullPathName().toStdString();
        execl (options.program.c_str(), options.program.c_str(), "--input", in.c_str(), "--output", out.c_str(), (char*) nullptr);
        _exit (127);
    }
    int status = 0;
    waitpid (child, &status, 0);
    const auto seconds = secondsSince (start);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        std::fprintf (stderr, "command line ended with status %d\n", status);
    home.deleteRecursively();
    return seconds;
}

/** Clock ticks (user + system) of a process and of each of its threads, by thread name. */
struct CpuTicks
{
    long long total = 0;
    std::map<std::string, long long> byThread;
};

long long ticksOf (const std::string& statPath, std::string* name = nullptr)
{
    std::ifstream in (statPath);
    std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto open = text.find ('('), close = text.rfind (')');
    if (open == std::string::npos || close == std::string::npos)
        return 0;
    if (name != nullptr)
        *name = text.substr (open + 1, close - open - 1);
    std::istringstream fields (text.substr (close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stoll (field);
        if (i == 15)
        {
            stime = std::stoll (field);
            break;
        }
    }
    return utime + stime;
}

CpuTicks readTicks (int pid)
{
    CpuTicks ticks;
    const auto base = "/proc/" + std::to_string (pid);
    ticks.total = ticksOf (base + "/stat");
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (base + "/task"), false, "*", juce::File::findDirectories))
    {
        // Threads that were given no name carry the program's: the thread id tells them apart.
        std::string name;
        const auto t = ticksOf (entry.getFile().getChildFile ("stat").getFullPathName().toStdString(), &name);
        ticks.byThread[name + " " + entry.getFile().getFileName().toStdString()] += t;
    }
    return ticks;
}

/** The inference worker started by this process, 0 when none runs. */
int findWorker()
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();
        if (pid <= 0)
            continue;
        std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
        std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        const auto close = text.rfind (')');
        if (close == std::string::npos || text.find ("qv_inference_ut") == std::string::npos)
            continue;
        std::istringstream fields (text.substr (close + 2));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        if (parent == getpid())
            return pid;
    }
    return 0;
}

void printRest (const char* who, const CpuTicks& before, const CpuTicks& after, double seconds)
{
    const auto hz = (double) sysconf (_SC_CLK_TCK);
    std::printf ("  at rest, %s: %.2f %% of a core\n", who, 100.0 * (double) (after.total - before.total) / hz / seconds);
    for (const auto& [name, ticks] : after.byThread)
    {
        const auto it = before.byThread.find (name);
        const auto used = ticks - (it != before.byThread.end() ? it->second : 0);
        if (used > 0)
            std::printf ("    %-28s %.2f %%\n", name.c_str(), 100.0 * (double) used / hz / seconds);
    }
}

} // namespace

// JUCE's own step of its message loop: waits for the next message and dispatches it.
// runDispatchLoopUntil would instead look every millisecond, which is not what the program's
// own loop does at rest and would be counted as the program's CPU here.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
/** Runs the message loop as the program does, waking at least every wakeMs to look at the clock. */
void runMessageLoopFor (double seconds, int wakeMs = 20)
{
    struct Wake : juce::Timer
    {
        void timerCallback() override {}
    } wake;
    wake.startTimer (wakeMs);
    const auto start = Clock::now();
    while (secondsSince (start) < seconds)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** A top-level window holding the editor, as the standalone program shows it. */
struct EditorWindow : juce::Component
{
    explicit EditorWindow (juce::Component& editor)
    {
        setOpaque (true);
        setBounds (40, 40, 1280, 780);
        addAndMakeVisible (editor);
        editor.setBounds (getLocalBounds());
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

struct WindowRun
{
    double analysisSeconds = -1.0;
};

WindowRun runWindow (const Options& options, const juce::File& input, bool measureRest)
{
    const auto home = freshHome();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    WindowRun run;
    {
        bq2::editor::EditorDialogs::setFactory (nullptr);
        auto processor = std::make_unique<AudioProcessor> (HostWrapper::standalone);
        auto editor = std::make_unique<AudioProcessorEditor> (processor->getInstanceController());
        EditorWindow window (*editor);
        runMessageLoopFor (0.5);

        auto& workspace = editor->getWorkspace();
        const auto& box = editor->getShell().getAnalysisBox();
        const juce::StringArray dropped { input.getFullPathName() };
        const auto start = Clock::now();
        workspace.filesDropped (dropped, 600, 300);
        std::set<pid_t> programThreads, workerThreads;
        int analysisWorker = 0;
        for (int round = 0;; ++round)
        {
            runMessageLoopFor (0.02);
            qv_bench::addThreadsOf (getpid(), programThreads);
            if (analysisWorker <= 0 || round % 50 == 0)
                analysisWorker = findWorker();
            if (analysisWorker > 0)
                qv_bench::addThreadsOf (analysisWorker, workerThreads);
            const auto kind = box.getState().kind;
            if (kind == bq2::editor::AnalysisBoxState::kindComplete || kind == bq2::editor::AnalysisBoxState::kindFailed)
                break;
            if (secondsSince (start) > 3600.0)
                break;
        }
        run.analysisSeconds = secondsSince (start);
        if (box.getState().kind != bq2::editor::AnalysisBoxState::kindComplete)
            std::fprintf (stderr, "the window's analysis did not complete\n");
        std::printf ("  threads seen during the analysis: program %zu, worker %zu\n", programThreads.size(), workerThreads.size());

        if (measureRest)
        {
            // The pointer off the window, as a user who leaves the program alone; let the last
            // notifications and pictures settle, then measure a stretch of rest.
            juce::Desktop::setMousePosition ({ 0, 0 });
            runMessageLoopFor (3.0);
            const auto worker = findWorker();
            const auto programBefore = readTicks (getpid());
            const auto workerBefore = worker > 0 ? readTicks (worker) : CpuTicks {};
            const auto restStart = Clock::now();
            runMessageLoopFor (options.restSeconds, 1000);
            const auto seconds = secondsSince (restStart);
            const auto programAfter = readTicks (getpid());
            const auto workerAfter = worker > 0 ? readTicks (worker) : CpuTicks {};
            printRest ("program (this process)", programBefore, programAfter, seconds);
            if (worker > 0)
                printRest ("worker", workerBefore, workerAfter, seconds);
            else
                std::printf ("  at rest, worker: not running\n");
            const auto hz = (double) sysconf (_SC_CLK_TCK);
            const auto both = (double) (programAfter.total - programBefore.total + workerAfter.total - workerBefore.total);
            std::printf ("  at rest, program and worker: %.2f %% of a core over %.0f s\n", 100.0 * both / hz / seconds, seconds);
        }

        editor.reset();
        processor.reset();
    }
    runMessageLoopFor (0.5);
    home.deleteRecursively();
    return run;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::string (argv[++i]) : std::string(); };
        if (arg == "--program")
            options.program = next();
        else if (arg == "--minutes")
            options.minutes = std::max (1, std::atoi (next().c_str()));
        else if (arg == "--channels")
            options.channels = std::clamp (std::atoi (next().c_str()), 1, 2);
        else if (arg == "--runs")
            options.runs = std::max (1, std::atoi (next().c_str()));
        else if (arg == "--rest-seconds")
            options.restSeconds = std::max (1.0, std::atof (next().c_str()));
        else
        {
            std::fprintf (stderr, "usage: bq_window_run_bench [--program PATH] [--minutes N] [--channels N] [--runs N] [--rest-seconds S]\n");
            return 2;
        }
    }

    qv_test::prepareVirtualDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto input = makeRecording (options.minutes, options.channels);
    std::printf ("%d min, %d channel(s), 48 kHz; %d run(s)\n", options.minutes, options.channels, options.runs);

    std::vector<double> windowTimes, cliTimes;
    for (int r = 0; r < options.runs; ++r)
    {
        if (! options.program.empty())
            cliTimes.push_back (runCommandLine (options, input));
        windowTimes.push_back (runWindow (options, input, r == options.runs - 1).analysisSeconds);
        std::printf ("run %d: window %.2f s", r + 1, windowTimes.back());
        if (! cliTimes.empty())
            std::printf (", command line %.2f s, ratio %.3f", cliTimes.back(), windowTimes.back() / cliTimes.back());
        std::printf ("\n");
    }

    std::printf ("median: window %.2f s", median (windowTimes));
    if (! cliTimes.empty())
        std::printf (", command line %.2f s, ratio %.3f", median (cliTimes), median (windowTimes) / median (cliTimes));
    std::printf ("\n");
    return 0;
}
