/*
 * Hands out one running thread through a weak pointer, so its holders decide how long it lives:
 * getShared starts it when none is alive, and the last release stops it.
 */
#include "SharedTimeSliceThread.h"

#include <mutex>

namespace qv_dsp
{
SharedTimeSliceThread::SharedTimeSliceThread()
    : juce::TimeSliceThread ("Brisquel ARA Sample Reading Thread")
{
    startThread();
}

SharedTimeSliceThread::~SharedTimeSliceThread()
{
    stopThread (5000);
}

std::shared_ptr<SharedTimeSliceThread> SharedTimeSliceThread::getShared()
{
    static std::mutex mutex;
    static std::weak_ptr<SharedTimeSliceThread> living;

    // Held over both the check and the store, so two callers at once can't each make a thread.
    const std::lock_guard<std::mutex> lock (mutex);
    auto thread = living.lock();
    if (thread == nullptr)
    {
        thread = std::make_shared<SharedTimeSliceThread>();
        living = thread;
    }
    return thread;
}
} // namespace qv_dsp
