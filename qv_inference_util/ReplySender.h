#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/** Sends the worker's answers on a thread of its own, one at a time and in the order they
    were given: the next request is read and worked on while the last answer's audio files
    are still being written. One answer is sent at a time, and the next is taken only once it
    has gone, so that the worker holds at most one answer's audio beside the work on the next
    request. [worker thread: post and waitUntilIdle from one thread] */
class ReplySender
{
public:
    ReplySender();
    /** Sends whatever was given, then ends its thread. */
    ~ReplySender();

    /** Hands over the sending of the next answer; waits first while the one before it is
        still being sent. */
    void post (std::function<void()> send);

    /** Returns once every answer given has been sent (or failed to be). */
    void waitUntilIdle();

private:
    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> waiting;
    bool sending = false, stopping = false;
    std::thread thread;

    ReplySender (const ReplySender&) = delete;
    ReplySender& operator= (const ReplySender&) = delete;
};
