#pragma once

// Counts the heap allocations of the current thread for tests that check that a real-time path
// does not allocate. The counting happens in the replaced global operator new of
// CountingOperatorNew.h, which one source file of the test program includes.
#include <cstddef>

namespace qv_test
{
namespace allocation_counter
{
inline thread_local bool counting = false;
inline thread_local std::size_t allocations = 0;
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
