#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qv_util
{
/** Runs jobs one after another, in the order they came, on a thread that lives only while
    there are jobs. For work a caller hands off so as not to wait for it (a disk, a process
    that ends), but that must still be done: the queue's end waits for every job, so a
    process-wide queue (a function-local static) finishes its jobs when the process, or the
    library that holds this code, ends. [any thread] */
class BackgroundQueue
{
public:
    BackgroundQueue() = default;
    /** Waits for every job added. */
    ~BackgroundQueue();

    void add (std::function<void()> job);

    /** Waits until every job added before the call has run. */
    void waitUntilDone();

    /** Waits until no queue of the process has a job left, counting the jobs that running
        jobs add to any queue meanwhile: for a caller that must see the process's background
        work over (a leak check, the end of a test case). */
    static void waitUntilAllDone();

private:
    void run();

    std::mutex mutex;
    std::condition_variable done;
    std::deque<std::function<void()>> jobs;
    std::thread worker;
    unsigned long long added = 0, finished = 0;
    bool running = false;
};
} // namespace qv_util
