#pragma once

namespace qv_util
{
/** Caps how many heaps the C library's allocator keeps for the threads of this process.

    By default glibc gives contending threads up to eight heaps per core. Each keeps what its
    threads freed for later use, so a long run whose thread pools free chunk-sized buffers in
    one heap and allocate them in another holds two to three times the memory it uses at any
    moment. Called once, early, by the long headless runs (the command line, the inference
    worker). Does nothing where the allocator has no such setting. */
void limitAllocatorArenas (int arenas) noexcept;

/** Gives the pages that the allocator holds free, in every heap, back to the system. Worth it
    when a burst of work by many threads has ended (a long document closed): each of those
    threads' heaps keeps what it freed, resident, for work that may never come. */
void returnFreedMemoryToSystem() noexcept;

/** What the allocator has handed out and not yet been given back (live allocations), and what
    it holds free in its heaps, in bytes, over all heaps; both 0 where the allocator cannot
    tell. For benchmarks: the first growing over repeated work is a leak or a cache, the
    second is the allocator's own keeping. */
struct AllocatorUsage
{
    double inUseBytes = 0.0;
    double heldFreeBytes = 0.0;
};
[[nodiscard]] AllocatorUsage getAllocatorUsage() noexcept;
} // namespace qv_util
