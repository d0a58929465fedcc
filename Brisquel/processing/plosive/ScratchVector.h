#pragma once

#include <vector>

namespace plosive
{
/** A whole-window array of the engine, taken from a store that outlives the chunks: its pages
    stay mapped from one window (and chunk) to the next instead of being faulted in afresh.
    Given back on destruction; the store keeps only as many as the analysis uses at once.
*/
class ScratchVector
{
public:
    ScratchVector();
    ~ScratchVector();
    ScratchVector (const ScratchVector&) = delete;
    ScratchVector& operator= (const ScratchVector&) = delete;

    std::vector<double>& operator*() noexcept { return values; }
    std::vector<double>* operator->() noexcept { return &values; }

private:
    std::vector<double> values;
};
/** Lets go of the arrays the store keeps between chunks: when the last chunk of the process
    has gone (its document closed), nothing is about to take them again. */
void releaseKeptScratch();
} // namespace plosive
