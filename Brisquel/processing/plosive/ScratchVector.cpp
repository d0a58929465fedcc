#include "ScratchVector.h"

#include <mutex>

namespace plosive
{
namespace
{
// As many as the four band-passes filtered side by side: a window's analysis holds up to eight
// at once (the window, those four and three other measures), but each kept one stays in memory
// between chunks, on top of the next steps' own peak.
constexpr size_t keptVectors = 4;

struct Store
{
    std::mutex lock;
    std::vector<std::vector<double>> unused;
};

// Never destroyed: a worker may give a vector back while the program ends.
Store& store()
{
    static auto* const instance = new Store();
    return *instance;
}
} // namespace

ScratchVector::ScratchVector()
{
    auto& s = store();
    const std::lock_guard<std::mutex> guard (s.lock);
    if (! s.unused.empty())
    {
        values = std::move (s.unused.back());
        s.unused.pop_back();
    }
}

ScratchVector::~ScratchVector()
{
    auto& s = store();
    const std::lock_guard<std::mutex> guard (s.lock);
    if (s.unused.size() < keptVectors)
        s.unused.push_back (std::move (values));
}

void releaseKeptScratch()
{
    std::vector<std::vector<double>> released;
    {
        auto& s = store();
        const std::lock_guard<std::mutex> guard (s.lock);
        released.swap (s.unused);
    }
}
} // namespace plosive
