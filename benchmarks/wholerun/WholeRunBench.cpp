// Whole runs of the command line, timed from outside: the program is started as a child on
// generated speech-like recordings (10, 30 and 60 minutes, mono and stereo by default), and for
// every run the wall time, the real-time factor, the CPU time, the threads and the peak memory of
// the program and of its inference worker are printed, with the number of region-list
// complaints in its log. Threads are the task ids seen in /proc every 10 ms: a thread that
// lives shorter than that may be missed, so the count is a lower bound.
//
//   bq_whole_run_bench [--program PATH] [--minutes 10,30,60] [--channels 1,2] [--runs N]
//                      [--audio-folder DIR] [--keep-output DIR] [--keep-home] [--peer-ffmpeg]
//                      [--cpus LIST] [-- extra program arguments]
//
// With --cpus (say 0, or 0,1), the program and its worker run on those processors only, and the
// bench itself, which samples them every 10 ms, elsewhere: pinning the whole bench with taskset
// would have its sampling take a one-core run's time.
//
// With --peer-ffmpeg, every run of the program is followed, in the same round, by ffmpeg's speech
// chain on the same input (high-pass, spectral denoise, de-esser, compressor, loudness
// normalisation to -16 LUFS, a speech level), with its wall and CPU time and how many times
// faster the program was.
//
// The program runs with HOME set to a fresh folder per run (its caches and logs are removed
// afterwards). The bench makes itself a child subreaper, so a worker that outlives the program
// is still reaped and measured here, and reported as left running.
#include "../support/SpeechLikeAudio.h"
#include "../support/ThreadsSeen.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef BQ_DEFAULT_PROGRAM
 #define BQ_DEFAULT_PROGRAM ""
#endif

namespace
{
constexpr double sampleRate = 48000.0;

struct Options
{
    std::string program = BQ_DEFAULT_PROGRAM;
    std::vector<int> minutes { 10, 30, 60 };
    std::vector<int> channels { 1, 2 };
    int runs = 1;
    juce::File audioFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bq_whole_run_audio");
    juce::File keepOutput;
    bool keepHome = false;
    bool peerFfmpeg = false;
    std::vector<int> cpus;
    std::vector<std::string> extra { "--export-noise", "--export-regions" };
};

std::vector<int> parseList (const std::string& text)
{
    std::vector<int> values;
    std::stringstream in (text);
    for (std::string item; std::getline (in, item, ',');)
        if (! item.empty())
            values.push_back (std::atoi (item.c_str()));
    return values;
}

bool parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--program")
            options.program = value();
        else if (arg == "--minutes")
            options.minutes = parseList (value());
        else if (arg == "--channels")
            options.channels = parseList (value());
        else if (arg == "--runs")
            options.runs = std::max (1, std::atoi (value().c_str()));
        else if (arg == "--audio-folder")
            options.audioFolder = juce::File (value());
        else if (arg == "--peer-ffmpeg")
            options.peerFfmpeg = true;
        else if (arg == "--cpus")
            options.cpus = parseList (value());
        else if (arg == "--keep-home")
            options.keepHome = true;
        else if (arg == "--keep-output")
            options.keepOutput = juce::File (value());
        else if (arg == "--")
        {
            options.extra.assign (argv + i + 1, argv + argc);
            break;
        }
        else
        {
            std::fprintf (stderr, "Error: unknown argument %s\n", arg.c_str());
            return false;
        }
    }
    return ! options.program.empty();
}

/** The bench's own threads go to the processors the program was not given, where any are left. */
void keepOffProgramCpus (const std::vector<int>& programCpus)
{
    cpu_set_t set;
    if (programCpus.empty() || sched_getaffinity (0, sizeof (set), &set) != 0)
        return;
    for (const auto cpu : programCpus)
        CPU_CLR (cpu, &set);
    if (CPU_COUNT (&set) > 0)
        sched_setaffinity (0, sizeof (set), &set);
}

/** The recording, written once block by block into the audio folder and reused afterwards. */
juce::File recording (const Options& options, int minutes, int channels)
{
    const auto file = options.audioFolder.getChildFile ("speech_" + juce::String (minutes) + "min_" + juce::String (channels) + "ch.wav");
    if (file.existsAsFile())
        return file;

    options.audioFolder.createDirectory();
    const auto partial = file.withFileExtension ("partial");
    partial.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (partial.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it now

    qv_bench::SpeechLikeGenerator generator (sampleRate, { true, true });
    juce::AudioBuffer<float> block (channels, 48000);
    const auto total = (juce::int64) (minutes * 60.0 * sampleRate);
    for (juce::int64 done = 0; done < total;)
    {
        const auto n = (int) std::min<juce::int64> (block.getNumSamples(), total - done);
        generator.fill (block, 0, n);
        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return {};
        done += n;
    }
    writer.reset();
    return partial.moveFileTo (file) ? file : juce::File();
}

struct ProcessFigures
{
    double cpuSeconds = 0.0;
    double peakMiB = 0.0;
    std::set<pid_t> threadsSeen;
};

/** CPU seconds (user + system) and VmHWM of one live process, from /proc. */
bool readProcFigures (pid_t pid, ProcessFigures& figures)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    if (! std::getline (stat, line))
        return false;
    const auto close = line.rfind (')');
    if (close == std::string::npos)
        return false;
    std::stringstream rest (line.substr (close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field)
        fields.push_back (field);
    // After the name: state is field 3, utime 14 and stime 15 of the whole line.
    if (fields.size() < 13)
        return false;
    const auto ticks = (double) sysconf (_SC_CLK_TCK);
    figures.cpuSeconds = (std::stod (fields[11]) + std::stod (fields[12])) / ticks;

    qv_bench::addThreadsOf (pid, figures.threadsSeen);

    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            figures.peakMiB = std::max (figures.peakMiB, std::stod (line.substr (6)) / 1024.0);
    return true;
}

/** The direct children of pid, from the kernel's per-thread child lists. */
std::vector<pid_t> childrenOf (pid_t pid)
{
    std::set<pid_t> threads;
    qv_bench::addThreadsOf (pid, threads);
    std::vector<pid_t> children;
    for (const auto thread : threads)
    {
        std::ifstream in ("/proc/" + std::to_string (pid) + "/task/" + std::to_string (thread) + "/children");
        for (pid_t child; in >> child;)
            children.push_back (child);
    }
    return children;
}

struct RunFigures
{
    double wallSeconds = 0.0;
    ProcessFigures program, worker;
    int exitCode = -1;
    bool workerLeftRunning = false;
    int regionComplaints = 0;
    double logMiB = 0.0;
};

int countRegionComplaints (const juce::File& home, double& logMiB)
{
    // The logs lie under the hidden .config folder, which JUCE's iterator does not enter.
    int count = 0;
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (home.getFullPathName().toStdString(), error))
    {
        if (! entry.is_regular_file() || entry.path().filename().string().find (".log") == std::string::npos)
            continue;
        bytes += entry.file_size();
        std::ifstream in (entry.path());
        for (std::string line; std::getline (in, line);)
            if (line.find ("SectionRegionList::checkValidState") != std::string::npos)
                ++count;
    }
    logMiB = (double) bytes / (1024.0 * 1024.0);
    return count;
}

RunFigures runOnce (const Options& options, const juce::File& input, const juce::File& output)
{
    RunFigures figures;
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bq_whole_run_home", "");
    home.createDirectory();
    output.getParentDirectory().deleteRecursively();
    output.getParentDirectory().createDirectory();

    std::vector<std::string> args { options.program, "--input", input.getFullPathName().toStdString(), "--output",
                                    output.getFullPathName().toStdString() };
    args.insert (args.end(), options.extra.begin(), options.extra.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    const auto start = std::chrono::steady_clock::now();
    const auto pid = fork();
    if (pid == 0)
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        if (! options.cpus.empty())
        {
            cpu_set_t set;
            CPU_ZERO (&set);
            for (const auto cpu : options.cpus)
                CPU_SET (cpu, &set);
            if (sched_setaffinity (0, sizeof (set), &set) != 0)
                _exit (126);
        }
        const auto devNull = std::fopen ("/dev/null", "w");
        if (devNull != nullptr)
        {
            dup2 (fileno (devNull), STDOUT_FILENO);
            dup2 (fileno (devNull), STDERR_FILENO);
        }
        execv (argv[0], argv.data());
        _exit (127);
    }

    std::map<pid_t, ProcessFigures> workers;
    int status = 0;
    rusage usage {};
    // The children are looked for every quarter of a second (a worker lives for seconds; each
    // look reads a file per thread of the program), the figures of those known every 10 ms.
    constexpr int samplesPerChildrenLook = 25;
    for (int sample = 0;; ++sample)
    {
        const auto done = wait4 (pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        readProcFigures (pid, figures.program);
        if (sample % samplesPerChildrenLook == 0)
            for (const auto child : childrenOf (pid))
                workers.try_emplace (child);
        for (auto& [worker, measured] : workers)
            readProcFigures (worker, measured);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    figures.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    figures.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

    // A worker still alive now was reparented to this subreaper: give it a few seconds to end
    // on its own, then end it; its own accounting comes with the reaping.
    for (auto& [worker, measured] : workers)
    {
        if (kill (worker, 0) != 0)
            continue;
        figures.workerLeftRunning = true;
        rusage workerUsage {};
        int workerStatus = 0;
        for (int i = 0; i < 250 && wait4 (worker, &workerStatus, WNOHANG, &workerUsage) == 0; ++i)
        {
            readProcFigures (worker, measured);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        if (kill (worker, 0) == 0)
        {
            kill (worker, SIGKILL);
            wait4 (worker, &workerStatus, 0, &workerUsage);
        }
        measured.cpuSeconds = std::max (measured.cpuSeconds, (double) workerUsage.ru_utime.tv_sec + workerUsage.ru_utime.tv_usec / 1e6
                                                                 + workerUsage.ru_stime.tv_sec + workerUsage.ru_stime.tv_usec / 1e6);
        measured.peakMiB = std::max (measured.peakMiB, (double) workerUsage.ru_maxrss / 1024.0);
    }
    while (waitpid (-1, nullptr, WNOHANG) > 0) {}

    // wait4 counts the children the program reaped itself: take the workers' share out again.
    auto total = (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    double workerCpu = 0.0;
    for (const auto& [worker, measured] : workers)
    {
        workerCpu += measured.cpuSeconds;
        figures.worker.peakMiB = std::max (figures.worker.peakMiB, measured.peakMiB);
        figures.worker.threadsSeen.insert (measured.threadsSeen.begin(), measured.threadsSeen.end());
    }
    figures.worker.cpuSeconds = workerCpu;
    if (! figures.workerLeftRunning)
        total -= workerCpu;
    figures.program.cpuSeconds = std::max (total, figures.program.cpuSeconds);

    figures.regionComplaints = countRegionComplaints (home, figures.logMiB);
    if (options.keepHome)
        std::printf ("home of the run (logs, caches): %s\n", home.getFullPathName().toRawUTF8());
    else
        home.deleteRecursively();
    return figures;
}
struct PeerFigures
{
    double wallSeconds = 0.0, cpuSeconds = 0.0;
    int exitCode = -1;
};

// ffmpeg's speech chain on the same input, with its output thrown away once written.
PeerFigures runFfmpegChain (const juce::File& input, const juce::File& folder)
{
    const auto output = folder.getChildFile ("ffmpeg_chain.wav");
    std::vector<std::string> args { "ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", input.getFullPathName().toStdString(),
                                    "-af", "highpass=f=80,afftdn,deesser,acompressor,loudnorm=I=-16", output.getFullPathName().toStdString() };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    PeerFigures figures;
    const auto start = std::chrono::steady_clock::now();
    const auto pid = fork();
    if (pid == 0)
    {
        execvp (argv[0], argv.data());
        _exit (127);
    }
    int status = 0;
    rusage usage {};
    wait4 (pid, &status, 0, &usage);
    figures.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds = (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    figures.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    output.deleteFile();
    return figures;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parseOptions (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s [--program PATH] [--minutes 10,30,60] [--channels 1,2] [--runs N] "
                              "[--audio-folder DIR] [--keep-output DIR] [--keep-home] [--peer-ffmpeg] [--cpus LIST] "
                              "[-- program arguments]\n",
                      argv[0]);
        return 2;
    }
    keepOffProgramCpus (options.cpus);
    prctl (PR_SET_CHILD_SUBREAPER, 1);

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bq_whole_run_out", "");
    std::printf ("%-14s %4s %9s %8s %9s %9s %9s %9s %11s %11s %6s %9s %8s\n", "input", "run", "wall s", "x real", "prog cpu", "wrk cpu",
                 "prog thr", "wrk thr", "prog MiB", "wrk MiB", "exit", "regions!", "log MiB");
    std::fflush (stdout);

    for (const auto channels : options.channels)
        for (const auto minutes : options.minutes)
        {
            const auto input = recording (options, minutes, channels);
            if (input == juce::File())
            {
                std::fprintf (stderr, "Error: could not write the %d-minute recording\n", minutes);
                return 1;
            }
            const auto name = juce::String (minutes) + " min " + (channels == 1 ? "mono" : "stereo");
            for (int run = 1; run <= options.runs; ++run)
            {
                const auto folder = options.keepOutput != juce::File() ? options.keepOutput : scratch;
                const auto output = folder.getChildFile (input.getFileNameWithoutExtension()).getChildFile (input.getFileName());
                const auto f = runOnce (options, input, output);
                std::printf ("%-14s %4d %9.1f %8.1f %9.1f %9.1f %9zu %9zu %11.0f %11.0f %6d %9d %8.1f%s\n", name.toRawUTF8(), run,
                             f.wallSeconds, minutes * 60.0 / f.wallSeconds, f.program.cpuSeconds, f.worker.cpuSeconds,
                             f.program.threadsSeen.size(), f.worker.threadsSeen.size(), f.program.peakMiB, f.worker.peakMiB, f.exitCode,
                             f.regionComplaints, f.logMiB,
                             f.workerLeftRunning ? "  (worker outlived the program)" : "");
                std::fflush (stdout);

                if (options.peerFfmpeg)
                {
                    const auto peer = runFfmpegChain (input, folder);
                    if (peer.exitCode != 0)
                    {
                        // Without a finished chain there is no yardstick: no ratio is printed.
                        std::fprintf (stderr, "Error: ffmpeg's chain exited with code %d%s\n", peer.exitCode,
                                      peer.exitCode == 127 ? " (ffmpeg is not installed: apt-get install ffmpeg)" : "");
                        scratch.deleteRecursively();
                        return 1;
                    }
                    std::printf ("%-14s %4d %9.1f %8.1f %9.1f %9s %9s %9s %11s %11s %6d   program %.2fx faster\n", "  ffmpeg chain", run,
                                 peer.wallSeconds, minutes * 60.0 / peer.wallSeconds, peer.cpuSeconds, "", "", "", "", "", peer.exitCode,
                                 peer.wallSeconds / f.wallSeconds);
                    std::fflush (stdout);
                }
            }
        }

    scratch.deleteRecursively();
    return 0;
}
