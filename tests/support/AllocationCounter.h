#pragma once

// Counting replacements of the global operator new and delete for tests that check that a
// real-time path does not allocate. The replacements are definitions: include this header in
// exactly one source file of a test program.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qv_test
{
namespace allocation_counter
{
inline thread_local bool counting = false;
inline thread_local std::size_t allocations = 0;

inline void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

inline void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;
    const auto a = (std::size_t) alignment;
    if (void* p = std::aligned_alloc (a, ((size + a - 1) / a) * a))
        return p;
    throw std::bad_alloc();
}
} // namespace allocation_counter

/** Counts the heap allocations made on the current thread while it is alive. Guards may nest:
    each counts from its own start. */
class ScopedNoAllocation
{
public:
    ScopedNoAllocation() noexcept
        : startCount (allocation_counter::allocations), wasCounting (allocation_counter::counting)
    {
        allocation_counter::counting = true;
    }

    ~ScopedNoAllocation() { allocation_counter::counting = wasCounting; }

    std::size_t getCount() const noexcept { return allocation_counter::allocations - startCount; }

    ScopedNoAllocation (const ScopedNoAllocation&) = delete;
    ScopedNoAllocation& operator= (const ScopedNoAllocation&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};
} // namespace qv_test

void* operator new (std::size_t size) { return qv_test::allocation_counter::allocate (size); }
void* operator new[] (std::size_t size) { return qv_test::allocation_counter::allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return qv_test::allocation_counter::allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return qv_test::allocation_counter::allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return qv_test::allocation_counter::allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return qv_test::allocation_counter::allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
