#include "CliInterruption.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr std::array<int, 3> handledSignals { SIGINT, SIGTERM, SIGHUP };

// The handler may only do what is safe inside a signal: write the number into a pipe that
// the message loop watches. The pipe is made once and never closed: a handler may still be
// running on another thread as the object goes, and a closed descriptor's number can be
// handed to another file, which the handler would then write into.
int signalPipe[2] = { -1, -1 };
bool objectExists = false;
// A signal lands on whichever thread the system picks, not only the one that asks: a lock-free
// atomic is safe in the handler and seen by every thread, as a volatile sig_atomic_t is not.
std::atomic<int> signalArrived { 0 };
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void onInterruptSignal (int signalNumber)
{
    const auto savedErrno = errno;
    signalArrived.store (1);
    const auto byte = (unsigned char) signalNumber;
    [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

CliInterruption::CliInterruption (std::function<void (int)> onSignalToCall) : onSignal (std::move (onSignalToCall))
{
    jassert (! objectExists); // one object at a time

    if (signalPipe[0] < 0 && ::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    objectExists = true;

    // What a late signal left for an earlier object is not this one's.
    unsigned char stale[16];
    while (::read (signalPipe[0], stale, sizeof (stale)) > 0)
    {
    }

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0], [this] (int fd) { readSignals (fd); });

    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = (int) (SA_RESETHAND | SA_RESTART); // a second one before the loop reads the first ends the program

    for (const auto signalNumber : handledSignals)
    {
        // A signal ignored from the start stays ignored: nohup's SIGHUP, for one.
        struct sigaction previous {};
        ::sigaction (signalNumber, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN)
            ::sigaction (signalNumber, &action, nullptr);
    }
}

CliInterruption::~CliInterruption()
{
    if (! objectExists)
        return;
    objectExists = false;

    // The handler stays to the program's end: this goes once the run is over and its worker
    // reaped, and a signal in what is left of the ending (JUCE's own) would end by it a run
    // whose output is written. It is then only noted in the pipe, which nobody reads; a second
    // one ends the program at once. After a signal read here they are at their default already.
    juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
}

bool CliInterruption::hasSignalArrived()
{
    return signalArrived.load() != 0;
}

juce::String CliInterruption::nameOf (int signalNumber)
{
    switch (signalNumber)
    {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "signal " + juce::String (signalNumber);
    }
}

void CliInterruption::readSignals (int fd)
{
    unsigned char received[16];
    const auto count = ::read (fd, received, sizeof (received));

    if (count <= 0 || signalled)
        return;

    // The first one decides; any further one ends the program at once.
    signalled = true;
    for (const auto signalNumber : handledSignals)
        ::signal (signalNumber, SIG_DFL);

    if (onSignal)
        onSignal ((int) received[0]);
}
