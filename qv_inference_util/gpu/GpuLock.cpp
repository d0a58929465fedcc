#include "GpuLock.h"

#include <qv_util/qv_util.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
juce::File lockFolder()
{
    auto folder = GpuLock::getLockFolder();

    if (! folder.isDirectory() && folder.createDirectory().wasOk())
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

    return folder;
}

juce::File mutexFile() { return lockFolder().getChildFile ("Quorvane_Brisquel_GPU.lock"); }
juce::File waitersFile() { return lockFolder().getChildFile ("Quorvane_Brisquel_GPU_waiters.lock"); }

int openPrivate (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

/** One mapping per lock folder, made on first use and kept until the process ends. */
int32_t* mapCounterFor (const juce::String& folder)
{
    static std::mutex guard;
    static std::map<juce::String, int32_t*> mappings;
    const std::scoped_lock lock (guard);

    if (auto found = mappings.find (folder); found != mappings.end())
        return found->second;

    // Named after the user and the folder, so that each user (and each test home) has its own.
    const auto name = "/Quorvane_Brisquel_GPU_waiters_" + juce::String ((int) ::getuid()) + "_"
                      + juce::String::toHexString (folder.hashCode64());
    int32_t* counter = nullptr;
    const int fd = ::shm_open (name.toRawUTF8(), O_RDWR | O_CREAT, 0600);

    if (fd >= 0)
    {
        struct stat info {};

        if (::fstat (fd, &info) == 0 && (info.st_size >= (off_t) sizeof (int32_t) || ::ftruncate (fd, sizeof (int32_t)) == 0))
        {
            void* view = ::mmap (nullptr, sizeof (int32_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);

            if (view != MAP_FAILED)
                counter = static_cast<int32_t*> (view);
        }

        ::close (fd); // the mapping stays valid
    }

    mappings[folder] = counter;
    return counter;
}

std::atomic_ref<int32_t> atomicCounter (int32_t* counter) { return std::atomic_ref<int32_t> (*counter); }

juce::String millisecondsText (double ms)
{
    std::ostringstream stream;
    stream << ms;
    return stream.str();
}
} // namespace

juce::File GpuLock::getLockFolder()
{
    // Not the temporary folder: its old files are tidied away, and a lock file deleted while
    // held would let the next worker lock a new file of the same name beside the holder.
    return qv_util::folders::getApplicationDataFolder().getChildFile ("gpu_lock");
}

juce::File GpuLock::getWaitersFile()
{
    return waitersFile();
}

int32_t* GpuLock::getWaitersCounter()
{
    return mapCounterFor (lockFolder().getFullPathName());
}

bool GpuLock::hasWaiters()
{
    auto* counter = getWaitersCounter();

    if (counter == nullptr || atomicCounter (counter).load() <= 0)
        return false;

    // Every living waiter holds a shared lock on the waiters file while it is counted. When
    // an exclusive lock can be had at once, none does: the count is left over from a waiter
    // that died, and is repaired.
    const int fd = openPrivate (waitersFile());

    if (fd < 0)
        return true;

    bool waiting = true;

    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
    {
        atomicCounter (counter).store (0);
        waiting = false;
        ::flock (fd, LOCK_UN);
    }

    ::close (fd);
    return waiting;
}

GpuLock::GpuLock (int timeoutMs)
{
    mutexHandle = openPrivate (mutexFile());

    if (mutexHandle < 0)
    {
        qv_util::logWarning ("GpuLock: could not create the mutex (" + juce::String (errno) + ") - running unlocked");
        gpuUsable = true;
        return;
    }

    const auto start = std::chrono::steady_clock::now();
    bool acquired = ::flock (mutexHandle, LOCK_EX | LOCK_NB) == 0;

    if (! acquired)
    {
        auto* counter = getWaitersCounter();
        const int waitersHandle = counter != nullptr ? openPrivate (waitersFile()) : -1;
        const bool counted = waitersHandle >= 0 && ::flock (waitersHandle, LOCK_SH) == 0;

        if (counted)
            atomicCounter (counter).fetch_add (1);

        const auto deadline = start + std::chrono::milliseconds (timeoutMs);

        // flock has no time-out: poll the non-blocking form.
        while (! acquired && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            acquired = ::flock (mutexHandle, LOCK_EX | LOCK_NB) == 0;
        }

        if (counted)
        {
            atomicCounter (counter).fetch_sub (1);
            ::flock (waitersHandle, LOCK_UN);
        }

        if (waitersHandle >= 0)
            ::close (waitersHandle);
    }

    const double elapsed = (double) std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now() - start).count() / 1000.0;

    if (! acquired)
    {
        qv_util::logWarning ("GpuLock: another Brisquel process has used the GPU for " + juce::String (timeoutMs / 1000) + " s");
        return;
    }

    ownsMutex = true;
    gpuUsable = true;

    if (elapsed > 100.0)
        qv_util::logInfo ("GpuLock: waited " + millisecondsText (elapsed) + " ms for another Brisquel process");
}

GpuLock::~GpuLock()
{
    if (ownsMutex)
        ::flock (mutexHandle, LOCK_UN);

    if (mutexHandle >= 0)
        ::close (mutexHandle);
}
