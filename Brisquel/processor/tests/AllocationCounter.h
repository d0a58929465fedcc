#pragma once

#include <cstddef>

namespace qv_test
{
/** Counts the heap allocations made on the current thread while it is alive (through the
    test program's replaced global operator new). */
class ScopedNoAllocation
{
public:
    ScopedNoAllocation() noexcept;
    ~ScopedNoAllocation();

    std::size_t getCount() const noexcept;

    ScopedNoAllocation (const ScopedNoAllocation&) = delete;
    ScopedNoAllocation& operator= (const ScopedNoAllocation&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};
} // namespace qv_test
