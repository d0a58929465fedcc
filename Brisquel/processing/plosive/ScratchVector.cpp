#include "ScratchVector.h"

#include <mutex>

namespace plosive
{
namespace
{
// The window itself and the filtered copies of one window's measures (four band-passes side
// by side, the low-pass band, the onset band and the low-frequency one).
constexpr size_t keptVectors = 8;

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
} // namespace plosive
