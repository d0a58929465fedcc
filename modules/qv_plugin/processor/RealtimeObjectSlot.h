#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace qv_plugin
{
/** Marks the stretch of time in which the audio thread works on a block, so that another
    thread can tell when the audio thread has let go of an object it replaced.

    The audio thread opens a ScopedBlock at the start of every block; it costs two atomic
    increments and never waits. */
class AudioCallbackSection
{
public:
    class ScopedBlock
    {
    public:
        explicit ScopedBlock (AudioCallbackSection& s) noexcept : section (s)
        {
            section.counter.fetch_add (1, std::memory_order_seq_cst); // odd: inside a block
        }
        ~ScopedBlock() { section.counter.fetch_add (1, std::memory_order_release); }

        ScopedBlock (const ScopedBlock&) = delete;
        ScopedBlock& operator= (const ScopedBlock&) = delete;

    private:
        AudioCallbackSection& section;
    };

    /** Returns once the block that was running when this was called (if any) has ended.
        Never call it from the audio thread. */
    void waitForBlockInFlight() const noexcept
    {
        const auto seen = counter.load (std::memory_order_seq_cst);
        if ((seen & 1u) == 0)
            return;
        while (counter.load (std::memory_order_acquire) == seen)
            std::this_thread::yield();
    }

private:
    std::atomic<std::uint64_t> counter { 0 };
};

/** An object owned on the message thread and used by the audio thread, replaced without a
    lock: the audio thread reads a raw pointer inside a ScopedBlock; set() publishes the new
    object, waits for the block in flight and only then releases the old one, on the calling
    thread. So the audio thread never sees a dangling object, never frees one and never
    waits. */
template <typename ObjectType>
class RealtimeObjectSlot
{
public:
    explicit RealtimeObjectSlot (AudioCallbackSection& sectionToUse) noexcept : section (sectionToUse) {}
    ~RealtimeObjectSlot() { set (nullptr); }

    /** [message thread] Publishes the new object (null to empty the slot). */
    void set (std::shared_ptr<ObjectType> newObject)
    {
        auto old = std::move (owned);
        owned = std::move (newObject);
        live.store (owned.get(), std::memory_order_seq_cst);
        if (old != nullptr)
        {
            section.waitForBlockInFlight();
            old.reset();
        }
    }

    /** [message thread] The owned object. */
    const std::shared_ptr<ObjectType>& get() const noexcept { return owned; }

    /** [audio thread, inside a ScopedBlock] The object to use for this block, or null. */
    ObjectType* getForAudioThread() const noexcept { return live.load (std::memory_order_seq_cst); }

    RealtimeObjectSlot (const RealtimeObjectSlot&) = delete;
    RealtimeObjectSlot& operator= (const RealtimeObjectSlot&) = delete;

private:
    AudioCallbackSection& section;
    std::shared_ptr<ObjectType> owned;
    std::atomic<ObjectType*> live { nullptr };
};
} // namespace qv_plugin
