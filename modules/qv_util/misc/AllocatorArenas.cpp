/*
 * Wraps glibc's allocator calls; with another C library the functions do nothing or return zeros.
 */
#include "AllocatorArenas.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv_util
{
void limitAllocatorArenas (int arenas) noexcept
{
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    // Zero or a negative count leaves the allocator's setting alone.
    if (arenas > 0)
        mallopt (M_ARENA_MAX, arenas);
#else
    (void) arenas;
#endif
}

void returnFreedMemoryToSystem() noexcept
{
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}

AllocatorUsage getAllocatorUsage() noexcept
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    const auto info = mallinfo2();
    // Blocks mapped on their own are counted in hblkhd, not in uordblks, hence the sum.
    return { (double) info.uordblks + (double) info.hblkhd, (double) info.fordblks };
#else
    return {};
#endif
}
} // namespace qv_util
