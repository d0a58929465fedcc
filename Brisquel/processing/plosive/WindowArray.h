#pragma once

#include <qv_util/misc/PageBlocks.h>

#include <vector>

namespace plosive
{
/** A whole-window array of the engine. Its storage is a page block: the process's store keeps
    it from one window (and chunk) to the next, so that its pages are not faulted in afresh,
    and outside the allocator's heaps, which would keep it resident after the document closed.
*/
using WindowArray = std::vector<double, qv_util::PageBlockAllocator<double>>;
} // namespace plosive
