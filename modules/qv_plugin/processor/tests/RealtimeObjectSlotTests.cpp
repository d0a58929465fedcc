/*
 * Checks that an object handed over through RealtimeObjectSlot stays alive while an audio callback
 * uses it and is destroyed on another thread. The first test swaps objects on the main thread
 * while a second thread reads them in a loop; the second test checks ownership on one thread.
 */
#include <qv_plugin/processor/RealtimeObjectSlot.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Poisons itself when destroyed and records where that happened.
struct Tracked
{
    static constexpr int alive = 0x5eed;
    explicit Tracked (std::atomic<int>& destroyedOnAudioThread, std::thread::id audio)
        : onAudio (destroyedOnAudioThread), audioThread (audio) {}
    ~Tracked()
    {
        magic = 0;
        if (std::this_thread::get_id() == audioThread)
            ++onAudio;
    }
    // Volatile, so that each read in the loop really goes to memory and the destructor's write is
    // not optimised away.
    volatile int magic = alive;
    std::atomic<int>& onAudio;
    std::thread::id audioThread;
};
} // namespace

TEST (RealtimeObjectSlot, swapsWhileTheAudioThreadRunsNeverExposeADeadObject)
{
    // Must outlive the slot, which is built on it.
    qv_plugin::AudioCallbackSection section;
    qv_plugin::RealtimeObjectSlot<Tracked> slot (section);

    std::atomic<bool> stop { false };
    std::atomic<int> deadSeen { 0 }, destroyedOnAudio { 0 };
    std::atomic<long> blocks { 0 };
    std::atomic<std::thread::id> audioId;

    std::thread audio ([&] {
        audioId = std::this_thread::get_id();
        while (! stop)
        {
            // Has to span the whole use of the raw pointer, since the reader owns no reference of
            // its own.
            const qv_plugin::AudioCallbackSection::ScopedBlock block (section);
            if (auto* object = slot.getForAudioThread())
                for (int i = 0; i < 50; ++i)
                    if (object->magic != Tracked::alive)
                        ++deadSeen;
            ++blocks;
        }
    });
    // Tracked compares thread ids in its destructor, so no object may be made before the real id
    // is known.
    while (audioId.load() == std::thread::id())
        std::this_thread::yield();

    // Passes 0, 7, 14 and so on store nullptr, so the reader meets an empty slot as well.
    for (int i = 0; i < 20000; ++i)
        slot.set (i % 7 == 0 ? nullptr : std::make_shared<Tracked> (destroyedOnAudio, audioId.load()));
    // Releases the last object while the audio thread is still running, so its destruction is
    // tested too.
    slot.set (nullptr);

    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (deadSeen.load(), 0);
    EXPECT_EQ (destroyedOnAudio.load(), 0);
}

TEST (RealtimeObjectSlot, ownerSeesWhatItSet)
{
    qv_plugin::AudioCallbackSection section;
    qv_plugin::RealtimeObjectSlot<int> slot (section);
    EXPECT_EQ (slot.get(), nullptr);
    auto value = std::make_shared<int> (7);
    slot.set (value);
    EXPECT_EQ (slot.get(), value);
    {
        const qv_plugin::AudioCallbackSection::ScopedBlock block (section);
        EXPECT_EQ (slot.getForAudioThread(), value.get());
    }
    slot.set (nullptr);
    EXPECT_EQ (value.use_count(), 1); // the slot let go
}
