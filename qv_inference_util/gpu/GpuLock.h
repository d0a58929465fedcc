#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** A scoped lock that lets the inference workers of one user take turns on the GPU, with a
    shared count of the workers blocked waiting for it, so that a holder can free video
    memory early when someone waits. [worker thread: created and destroyed on one thread]

    POSIX form: the lock is an exclusive flock on a lock file in a private folder of the user's
    application data (released by the system when its holder dies, so a dead holder's lock is simply
    acquired by the next waiter); the counter is a 4-byte shared-memory section. A waiter also
    holds a shared flock on a second file while it waits, so that a count left too high by a
    waiter that died is noticed and repaired instead of claiming waiters forever.

    After construction the lock is in one of three states: holding (ownsMutex, canUseGpu),
    running unlocked (the lock file could not be opened; canUseGpu) or timed out. */
class GpuLock
{
public:
    static constexpr int defaultTimeoutMs = 60000;

    explicit GpuLock (int timeoutMs = defaultTimeoutMs);
    ~GpuLock();

    GpuLock (const GpuLock&) = delete;
    GpuLock& operator= (const GpuLock&) = delete;

    [[nodiscard]] bool canUseGpu() const noexcept { return gpuUsable; }
    [[nodiscard]] bool ownsLock() const noexcept { return ownsMutex; }

    /** The shared waiters counter of this process, or null when it cannot be mapped. */
    static int32_t* getWaitersCounter();

    /** True when another process is blocked waiting for the lock. A count that no living
        waiter backs is reset to 0 here. */
    static bool hasWaiters();

    /** The private folder of the lock files; each user has their own. */
    static juce::File getLockFolder();
    /** The file on which waiters hold a shared lock while they are counted. */
    static juce::File getWaitersFile();

private:
    int mutexHandle = -1;
    bool ownsMutex = false;
    bool gpuUsable = false;
};
