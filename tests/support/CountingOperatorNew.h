/*
 * Routes the global new and delete forms defined here through malloc, aligned_alloc and free, and
 * counts requests on the way. The plain and array forms of new share two helpers, which raise a
 * thread's count only while that thread's counting flag is set. Freeing is not counted.
 */
#pragma once

// The replacements of the global operator new and delete that count for ScopedNoAllocation.
// They are definitions: include this header in exactly one source file of a test program.
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace qv_test::allocation_counter
{
inline void* allocate (std::size_t size)
{
    // Counted before the memory is requested, so an attempt that fails counts too. Both variables
    // are thread_local, so no lock is needed.
    if (counting)
        ++allocations;
    // A zero-byte new must still yield a non-null pointer, hence at least one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

inline void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;
    const auto a = (std::size_t) alignment;
    // Rounds the size up to a multiple of the alignment, as aligned_alloc may require: 20 bytes at
    // alignment 16 become 32.
    if (void* p = std::aligned_alloc (a, ((size + a - 1) / a) * a))
        return p;
    throw std::bad_alloc();
}
} // namespace qv_test::allocation_counter

void* operator new (std::size_t size) { return qv_test::allocation_counter::allocate (size); }
void* operator new[] (std::size_t size) { return qv_test::allocation_counter::allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The helper throws on failure, but this form must report it as null.
    try { return qv_test::allocation_counter::allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return qv_test::allocation_counter::allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return qv_test::allocation_counter::allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return qv_test::allocation_counter::allocateAligned (size, a); }
// free releases memory from malloc and aligned_alloc alike, so size and alignment can be ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
