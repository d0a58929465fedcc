#include "PageBlocks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_THREAD__)
    #define QV_THREAD_SANITIZER 1
#elif defined(__has_feature)
    #if __has_feature(thread_sanitizer)
        #define QV_THREAD_SANITIZER 1
    #endif
#endif

namespace qv_util::pageBlocks
{
namespace
{
using Clock = std::chrono::steady_clock;

// Ahead of the memory handed out: the size of the mapping, so that giveBack needs no lookup.
// 64 bytes keep what follows aligned for any vector instruction.
constexpr std::size_t headerBytes = 64;
// Mappings are made in steps of this, so that the next chunk's buffer of nearly the same
// length fits the block the last one gave back.
constexpr std::size_t mappingStep = std::size_t { 64 } << 10;
// About what one chunk's chain and its window search hold at once: between chunks that much
// stays mapped for the next; more is unmapped, oldest first.
constexpr std::size_t keptBytesLimit = std::size_t { 256 } << 20;
// A block not taken again within this is unmapped (no analysis is running).
constexpr auto idleLimit = std::chrono::seconds (5);

struct Kept
{
    void* base = nullptr;
    std::size_t bytes = 0;
    Clock::time_point since;
};

struct Store
{
    std::mutex lock;
    std::condition_variable wake;
    std::vector<Kept> kept; // in the order given back: the oldest first
    std::size_t keptBytes = 0;
    std::size_t mapped = 0;
    std::size_t reused = 0;
    std::atomic<std::size_t> inUse { 0 };
    std::thread reaper;
    bool reaperRunning = false;
    bool ending = false; // the program or the library ends: nothing more is kept
};

// Never destroyed: a worker may give a block back while the program ends.
Store& store()
{
    static auto* const instance = new Store();
    return *instance;
}

std::size_t& headerOf (void* base) noexcept
{
    return *static_cast<std::size_t*> (base);
}

void unmap (const Kept& block) noexcept
{
    ::munmap (block.base, block.bytes);
}

/** Makes the pages of a grown block's new part present (older kernels: they fault in on
    first touch, as without it). */
[[maybe_unused]] void populate (void* from, std::size_t bytes) noexcept
{
#if defined(MADV_POPULATE_WRITE)
    ::madvise (from, bytes, MADV_POPULATE_WRITE);
#else
    (void) from;
    (void) bytes;
#endif
}

void unmapAll (const std::vector<Kept>& blocks) noexcept
{
    for (const auto& b : blocks)
        unmap (b);
}

/** Unmaps the kept blocks that have waited idleLimit. Called with the store's lock. */
void unmapIdle (Store& s, Clock::time_point now) noexcept
{
    const auto stillWanted = std::stable_partition (s.kept.begin(), s.kept.end(),
                                                    [now] (const Kept& k) { return now - k.since >= idleLimit; });
    for (auto k = s.kept.begin(); k != stillWanted; ++k)
    {
        s.keptBytes -= k->bytes;
        unmap (*k);
    }
    s.kept.erase (s.kept.begin(), stillWanted);
}

void reap()
{
    auto& s = store();
    std::unique_lock<std::mutex> guard (s.lock);
    while (! s.ending && ! s.kept.empty())
    {
        const auto oldest = std::min_element (s.kept.begin(), s.kept.end(),
                                              [] (const Kept& a, const Kept& b) { return a.since < b.since; })->since;
        s.wake.wait_until (guard, oldest + idleLimit);
        if (s.ending)
            break;
        unmapIdle (s, Clock::now());
    }
    s.reaperRunning = false;
}

/** Starts the thread that unmaps idle blocks, unless it runs. Called with the store's lock. */
void startReaper (Store& s)
{
    if (s.reaperRunning || s.ending)
        return;
    // One that has ended touches nothing of the store any more: joined at once.
    if (s.reaper.joinable())
        s.reaper.join();
    s.reaperRunning = true;
    try
    {
        s.reaper = std::thread (reap);
    }
    catch (const std::exception&)
    {
        // No thread: the blocks still go at releaseKept() or when the limit pushes them out.
        s.reaperRunning = false;
    }
}

// The reaper is joined when the program ends or the plug-in's library is unloaded: its code
// must not run on after that.
struct ReaperEnd
{
    ReaperEnd() = default;
    ReaperEnd (const ReaperEnd&) = delete;
    ReaperEnd& operator= (const ReaperEnd&) = delete;
    ~ReaperEnd()
    {
        auto& s = store();
        std::thread ending;
        {
            const std::lock_guard<std::mutex> guard (s.lock);
            s.ending = true;
            ending = std::move (s.reaper);
        }
        s.wake.notify_all();
        if (ending.joinable())
            ending.join();
        releaseKept();
    }
};
const ReaperEnd reaperEnd;
} // namespace

void* take (std::size_t bytes)
{
    if (bytes > static_cast<std::size_t> (-1) - headerBytes - mappingStep)
        throw std::bad_alloc();
    const auto needed = (bytes + headerBytes + mappingStep - 1) / mappingStep * mappingStep;

    // The smallest kept block that holds the request; else the largest smaller one, grown:
    // its pages stay, only the growth is new. Pages already faulted in are what makes a kept
    // block worth more than a fresh mapping.
    auto& s = store();
    Kept grown;
    {
        const std::lock_guard<std::mutex> guard (s.lock);
        auto fits = s.kept.end(), smaller = s.kept.end();
        for (auto k = s.kept.begin(); k != s.kept.end(); ++k)
        {
            // Of equal sizes the last given back: its pages are the likeliest still resident.
            if (k->bytes >= needed && (fits == s.kept.end() || k->bytes <= fits->bytes))
                fits = k;
            if (k->bytes < needed && (smaller == s.kept.end() || k->bytes >= smaller->bytes))
                smaller = k;
        }
        const auto taken = fits != s.kept.end() ? fits : smaller;
        if (taken != s.kept.end())
        {
            grown = *taken;
            s.keptBytes -= taken->bytes;
            s.kept.erase (taken);
            ++s.reused;
        }
        else
            ++s.mapped;
    }
    if (grown.base != nullptr && grown.bytes >= needed)
    {
        ++s.inUse;
        return static_cast<char*> (grown.base) + headerBytes;
    }

    // New pages are made present at once: the buffer is about to be written whole, and one
    // call fills them in far fewer steps than a fault for each page on first touch.
    void* base = MAP_FAILED;
    if (grown.base != nullptr)
    {
#if QV_THREAD_SANITIZER
        // ThreadSanitizer does not see mremap: the moved block would keep the race history of
        // whatever was mapped where it lands (a finished thread's stack), and its first writes
        // would be reported against that. A new mapping, which it sees, takes the pages' contents.
        base = ::mmap (nullptr, needed, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (base != MAP_FAILED)
            std::memcpy (base, grown.base, grown.bytes);
        unmap (grown);
#else
        base = ::mremap (grown.base, grown.bytes, needed, MREMAP_MAYMOVE);
        if (base == MAP_FAILED)
            unmap (grown);
        else
            populate (static_cast<char*> (base) + grown.bytes, needed - grown.bytes);
#endif
    }
    if (base == MAP_FAILED)
        base = ::mmap (nullptr, needed, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    headerOf (base) = needed;
    ++s.inUse;
    return static_cast<char*> (base) + headerBytes;
}

void giveBack (void* block) noexcept
{
    if (block == nullptr)
        return;
    auto* const base = static_cast<char*> (block) - headerBytes;
    const Kept given { base, headerOf (base), Clock::now() };

    auto& s = store();
    --s.inUse;
    const std::lock_guard<std::mutex> guard (s.lock);
    if (s.ending || given.bytes > keptBytesLimit)
    {
        unmap (given);
        return;
    }
    try
    {
        s.kept.push_back (given);
        s.keptBytes += given.bytes;
    }
    catch (const std::bad_alloc&)
    {
        unmap (given);
        return;
    }
    auto oldest = s.kept.begin();
    for (; s.keptBytes > keptBytesLimit; ++oldest)
    {
        s.keptBytes -= oldest->bytes;
        unmap (*oldest);
    }
    s.kept.erase (s.kept.begin(), oldest);
    startReaper (s);
}

void releaseKept() noexcept
{
    std::vector<Kept> released;
    {
        auto& s = store();
        const std::lock_guard<std::mutex> guard (s.lock);
        released.swap (s.kept);
        s.keptBytes = 0;
    }
    unmapAll (released);
}

Counts getCounts() noexcept
{
    auto& s = store();
    const std::lock_guard<std::mutex> guard (s.lock);
    return { s.mapped, s.reused, s.kept.size(), s.keptBytes, s.inUse.load() };
}
} // namespace qv_util::pageBlocks
