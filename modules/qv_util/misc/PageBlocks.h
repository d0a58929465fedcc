#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace qv_util
{
/** Memory for whole-chunk and whole-window buffers, mapped from the system directly instead of
    taken from the C library's allocator.

    glibc raises its mmap threshold each time a freed buffer was mapped, up to 32 MB: after the
    first few chunk-sized buffers, every later one lands in the heap of the thread that
    allocates it, and the top of a thread's heap is never given back. A long document then
    leaves hundreds of megabytes resident after it closes. Blocks from here stay outside those
    heaps and thresholds.

    A block given back is kept for the next buffers (the next window's, the next chunk's), so
    its pages are not faulted in afresh: a request takes the smallest kept block that holds
    it, else grows the largest smaller one. The store keeps a bounded amount, unmaps what has
    not been taken again within a few seconds, and everything when releaseKept() is
    called. Any thread may take and give back blocks; a block may be given back on another
    thread than the one that took it. Not for the audio thread: taking may map memory. */
namespace pageBlocks
{
/** Below this a buffer is left to the allocator: its heaps handle small blocks well. */
constexpr std::size_t minimumBytes = std::size_t { 1 } << 20;

/** At least `bytes` of writable memory, aligned to 64 bytes, with whatever content it had
    before. Throws std::bad_alloc when the system has no memory to map. */
[[nodiscard]] void* take (std::size_t bytes);

/** Gives back what take() returned (null does nothing). */
void giveBack (void* block) noexcept;

/** Unmaps every kept block: when the last analysis of the process has ended, nothing is
    about to take them again. */
void releaseKept() noexcept;

/** What the store has done, for tests and benchmarks. */
struct Counts
{
    std::size_t mapped = 0;     // blocks mapped fresh since the process started
    std::size_t reused = 0;     // blocks taken from the kept ones (grown or not)
    std::size_t kept = 0;       // blocks kept now
    std::size_t keptBytes = 0;  // their size
    std::size_t inUse = 0;      // blocks taken and not given back: what the program still holds
};
[[nodiscard]] Counts getCounts() noexcept;
} // namespace pageBlocks

/** An allocator for std::vector and the like: arrays of pageBlocks::minimumBytes and more are
    page blocks, smaller ones come from operator new. */
template <typename T>
class PageBlockAllocator
{
public:
    using value_type = T;

    PageBlockAllocator() noexcept = default;
    template <typename U>
    PageBlockAllocator (const PageBlockAllocator<U>&) noexcept {} // NOLINT: converting, as allocators are

    [[nodiscard]] T* allocate (std::size_t n)
    {
        if (n > static_cast<std::size_t> (-1) / sizeof (T))
            throw std::bad_array_new_length();
        const auto bytes = n * sizeof (T);
        if (bytes >= pageBlocks::minimumBytes)
            return static_cast<T*> (pageBlocks::take (bytes));
        return std::allocator<T>().allocate (n);
    }

    void deallocate (T* p, std::size_t n) noexcept
    {
        if (n * sizeof (T) >= pageBlocks::minimumBytes)
            pageBlocks::giveBack (p);
        else
            std::allocator<T>().deallocate (p, n);
    }

    template <typename U>
    bool operator== (const PageBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};
} // namespace qv_util
