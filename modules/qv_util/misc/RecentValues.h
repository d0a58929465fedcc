#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace qv_util
{
/** The values of the latest few keys asked for, kept for the next to ask. A value is made once
    however many threads ask for its key at the same moment: the first makes it while the
    others wait, instead of each making and keeping a copy of its own. A value still in use
    outlives its place here. A make that throws leaves the key to be made by the next asker. */
template <typename Key, typename Value>
class RecentValues
{
public:
    explicit RecentValues (size_t keptAtMost) : kept (std::max<size_t> (keptAtMost, 1)) {}

    template <typename Make>
    std::shared_ptr<const Value> get (const Key& key, Make&& make)
    {
        std::shared_ptr<Slot> slot;
        {
            const std::lock_guard<std::mutex> guard (lock);
            const auto found = std::find_if (slots.begin(), slots.end(), [&key] (const auto& s) { return s->key == key; });

            if (found != slots.end())
            {
                slot = *found;
                slots.erase (found);
            }
            else
            {
                slot = std::make_shared<Slot> (key);
            }

            slots.push_back (slot); // the most recent last

            if (slots.size() > kept)
                slots.erase (slots.begin());
        }

        // Not std::call_once: after a make that threw, its flag is not cleared everywhere (the
        // thread sanitizer's runtime leaves it taken), and the next asker would wait forever.
        const std::lock_guard<std::mutex> making (slot->making);

        if (slot->value == nullptr)
            slot->value = make();

        return slot->value;
    }

private:
    struct Slot
    {
        explicit Slot (const Key& k) : key (k) {}

        const Key key;
        std::mutex making;
        std::shared_ptr<const Value> value;
    };

    std::mutex lock;
    std::vector<std::shared_ptr<Slot>> slots;
    const size_t kept;
};
} // namespace qv_util
