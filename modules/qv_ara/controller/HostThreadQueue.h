#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace qv_ara
{
/** Work the plug-in defers, run later on the thread on which the host edits its document.

    A host need not edit on JUCE's message thread: a VST3 on Linux services JUCE's messages on
    a thread of its own until the host lends it a run loop. Deferred work (a call one step
    later, a periodic tick) that ran on JUCE's message thread would then run while the host
    edits or destroys the very objects it touches. Here it runs only on the host's thread:
    - at the host calls that mark a consistent document (the end of an edit cycle and the
      model-update notifications, which the host makes regularly), and
    - through JUCE's message loop whenever that loop runs on the host's thread.
    A delivery that arrives on any other thread holds no pointer to the queue or its owners
    and runs nothing. */
class HostThreadQueue
{
public:
    using Call = std::function<void()>;

    /** The constructing thread is the host's document thread. */
    HostThreadQueue();
    ~HostThreadQueue();

    [[nodiscard]] bool isHostThread() const noexcept;

    /** Asks for call to run once, later, on the host's thread. Posts of one owner before the
        delivery collapse into the first. [any thread] */
    void post (const void* owner, Call call);

    /** Asks for call to run once, later, on the host's thread, collapsing with no other post;
        no owner can cancel it, so it holds what it touches weakly. [any thread] */
    void postEach (Call call);

    /** Runs call about hz times a second on the host's thread, until cancelled. [host thread] */
    void startPeriodic (const void* owner, int hz, Call call);

    /** Forgets the owner's pending and periodic calls; none of them runs after this returns.
        [host thread; an owner cancels in its destructor] */
    void cancel (const void* owner);

    /** Runs the calls that are due, the pending ones for up to some 20 ms (the rest wait for
        the next turn, in their order); does nothing off the host's thread. [host calls] */
    void runDue();

    HostThreadQueue (const HostThreadQueue&) = delete;
    HostThreadQueue& operator= (const HostThreadQueue&) = delete;

private:
    struct Shared;
    class Pump;

    std::shared_ptr<Shared> shared;
    Pump* pump = nullptr; // deleted on JUCE's message thread, also when the queue goes elsewhere
};
} // namespace qv_ara
