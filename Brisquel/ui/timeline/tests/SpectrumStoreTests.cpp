/*
 * These tests count how often a source is asked for a spectrogram and compare shared pointers and
 * byte totals to pin down when SpectrumStore reuses, makes or drops an entry. The small sources
 * defined here, together with the fixtures' source, feed the store through blocks that carry an
 * id. Most checks depend on the order of the requests, because each one can change which entry is
 * oldest. The last test sends eight threads through one store at once.
 */
#include "SpectrumFixtures.h"

#include <Brisquel/ui/timeline/spectrum/SpectrumStore.h>

#include <future>
#include <thread>

using namespace bq_ui;
using namespace bq_ui::timeline;
using namespace bq_ui_timeline_test;

namespace
{
// One second at 16 kHz, the 16000 samples that the byte count in the first test starts from.
std::shared_ptr<FixedSource> shortSource (float hz = 1000.0f)
{
    return std::make_shared<FixedSource> (16000.0, sine (16000.0, 1.0, hz));
}

/** A source whose spectrograms have a chosen size, made instantly. */
class SizedSource : public SpectrumSource
{
public:
    explicit SizedSource (int frames) : frames (frames) {}
    std::shared_ptr<qv_dsp::LowResStft> getLowResStft (int) override
    {
        // A plain counter is enough because this source is asked from one thread only; the
        // concurrent test has its own source.
        ++calls;
        return qv_dsp::LowResStft::createNeutral (frames, 320, 16000.0f);
    }
    int frames;
    int calls = 0;
};

SpectrumBlock sized (std::shared_ptr<SpectrumSource> source, juce::uint64 id)
{
    SpectrumBlock block;
    block.inputId = id;
    block.source = std::move (source);
    return block;
}
} // namespace

TEST (SpectrumStoreTest, sharesOneObjectPerKeyAndCountsItsBytes)
{
    auto source = shortSource();
    SpectrumStore store (SpectrumStore::defaultBudget);
    const auto block = blockOver (source, 7);

    const auto first = store.getSpectrogram (block, 0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (store.getSpectrogram (block, 0), first);
    EXPECT_EQ (source->spectrogramCalls.load(), 1);
    // Each frame counts as 1024 bytes. The cast comes first so that the product is computed in 64
    // bits.
    EXPECT_EQ (store.usedBytes(), (juce::int64) first->numFrames * 1024);

    const auto audio = store.getPreciseAudio (block, 0);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (store.getPreciseAudio (block, 0), audio);
    // The audio adds 22000 values of four bytes, so 88 000 bytes, on top of the spectrogram that
    // is still stored.
    EXPECT_EQ (store.usedBytes(), (juce::int64) first->numFrames * 1024 + 4 * (juce::int64) (16000 + 4000 + 2000));

    // no identity and no spectrogram, no source, a failing source: nothing, nothing stored
    EXPECT_EQ (store.getSpectrogram (blockOver (source, 0), 0), nullptr);
    // The copy gets an id of its own. Under id 7 the lookup would find the audio stored above and
    // the absent source would not matter.
    auto orphan = block;
    orphan.inputId = 8;
    orphan.source = nullptr;
    EXPECT_EQ (store.getPreciseAudio (orphan, 0), nullptr);
    auto failing = shortSource();
    failing->failing = true;
    EXPECT_EQ (store.getSpectrogram (blockOver (failing, 9), 0), nullptr);
    // The two entries are the spectrogram and the precise audio of id 7; a request that gave
    // nothing leaves no entry behind.
    EXPECT_EQ (store.entryCount(), 2u);

    store.clear();
    EXPECT_EQ (store.usedBytes(), 0);
    // The test still holds the old object, so the new one cannot land on its address and a
    // different pointer proves a new object.
    EXPECT_NE (store.getSpectrogram (block, 0), first); // made again
    EXPECT_EQ (source->spectrogramCalls.load(), 2);
}

TEST (SpectrumStoreTest, aBlocksOwnSpectrogramBypassesTheStore)
{
    auto source = shortSource();
    SpectrumStore store (SpectrumStore::defaultBudget);
    auto block = blockOver (source, 7);
    block.inputSpectrum = qv_dsp::LowResStft::createNeutral (4, 320, 16000.0f);
    EXPECT_EQ (store.getSpectrogram (block, 0), block.inputSpectrum);
    EXPECT_EQ (store.entryCount(), 0u);
    EXPECT_EQ (source->spectrogramCalls.load(), 0);

    // With nullopt only the input side is filled; passing 1 in the next request fills the output
    // side as well.
    const auto filled = store.withSpectrograms (blockOver (source, 7, 11), std::nullopt);
    EXPECT_NE (filled.inputSpectrum, nullptr);
    EXPECT_EQ (filled.outputSpectrum, nullptr);
    EXPECT_NE (store.withSpectrograms (blockOver (source, 7, 11), 1).outputSpectrum, nullptr);
}

TEST (SpectrumStoreTest, leastRecentlyUsedGoesFirstAndAnOversizeEntryStaysWhileNewest)
{
    auto source = std::make_shared<SizedSource> (10); // 10 240 bytes each
    // Two entries take 20 480 bytes and fit; a third would bring the total to 30 720, so one has
    // to go.
    SpectrumStore store (25000);
    const auto a = sized (source, 1), b = sized (source, 2), c = sized (source, 3);
    store.getSpectrogram (a, 0);
    store.getSpectrogram (b, 0);
    store.getSpectrogram (a, 0); // a hit: b is now the oldest
    store.getSpectrogram (c, 0);
    EXPECT_EQ (store.entryCount(), 2u);
    EXPECT_EQ (source->calls, 3);
    store.getSpectrogram (a, 0);
    EXPECT_EQ (source->calls, 3); // a survived
    // Only a and c were left, so b has to be made again, which is the fourth call.
    store.getSpectrogram (b, 0);
    EXPECT_EQ (source->calls, 4); // b was evicted

    auto huge = std::make_shared<SizedSource> (100);
    SpectrumStore small (25000);
    small.getSpectrogram (sized (huge, 1), 0);
    EXPECT_EQ (small.entryCount(), 1u); // over budget, but the only one
    // The huge entry takes 102 400 bytes. Adding 10 240 makes it the older of two in a store that
    // is over budget, so it is dropped and only the new entry's bytes remain.
    small.getSpectrogram (sized (source, 2), 0);
    EXPECT_EQ (small.entryCount(), 1u); // the oversize one went first
    EXPECT_EQ (small.usedBytes(), 10240);
}

TEST (SpectrumStoreTest, anAddressKeyCannotNameOtherAudioLater)
{
    SpectrumStore store (SpectrumStore::defaultBudget);
    std::weak_ptr<const qv_dsp::LowResStft> firstSpectrogram;
    std::shared_ptr<const precise::Audio> firstAudio;
    {
        auto block = blockOver (shortSource (500.0f), 0);
        block.inputSpectrum = qv_dsp::LowResStft::createNeutral (4, 320, 16000.0f);
        // A weak pointer watches the object without keeping it alive, so that after the scope only
        // the store can be its owner.
        firstSpectrogram = block.inputSpectrum;
        firstAudio = store.getPreciseAudio (block, 0);
        ASSERT_NE (firstAudio, nullptr);
    }
    // the block is gone, but its spectrogram is held by the entry, so no new object can take
    // its address and receive the old audio
    EXPECT_FALSE (firstSpectrogram.expired());
    // Many short-lived blocks with id 0 give the allocator every chance to reuse an address. Each
    // holds a 2000 Hz tone, so getting the 500 Hz audio back would mean that two keys were
    // confused.
    for (int i = 0; i < 50; ++i)
    {
        auto next = blockOver (shortSource (2000.0f), 0);
        next.inputSpectrum = qv_dsp::LowResStft::createNeutral (4, 320, 16000.0f);
        ASSERT_NE (store.getPreciseAudio (next, 0), firstAudio);
    }
}

TEST (SpectrumStoreTest, concurrentMissesShareTheFirstStoredAndNeverCreateUnderTheLock)
{
    // the source asks the store something from another thread while it works: with the
    // store's mutex held that would never answer
    class ProbingSource : public SpectrumSource
    {
    public:
        SpectrumStore* store = nullptr;
        // Several threads may be inside the source at once, so the flag they set is atomic.
        std::atomic<bool> blocked { false };
        std::shared_ptr<qv_dsp::LowResStft> getLowResStft (int) override
        {
            // The async policy forces a second thread. A deferred task would not run during the
            // wait and would be reported as not ready.
            auto probe = std::async (std::launch::async, [this] { return store->usedBytes(); });
            if (probe.wait_for (std::chrono::seconds (2)) != std::future_status::ready)
                blocked = true;
            return qv_dsp::LowResStft::createNeutral (8, 320, 16000.0f);
        }
    };
    auto source = std::make_shared<ProbingSource>();
    SpectrumStore store (SpectrumStore::defaultBudget);
    source->store = &store;

    // The vector has its full size before the threads start, so each writes its own element and
    // nothing is reallocated.
    std::vector<std::shared_ptr<const qv_dsp::LowResStft>> results (8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back ([&, i] { results[i] = store.getSpectrogram (sized (source, 5), 0); });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE (source->blocked.load());
    // Threads that missed together may each have made a spectrogram, but all must receive the one
    // that was stored first.
    for (auto& r : results)
        EXPECT_EQ (r, results.front());
    EXPECT_EQ (store.entryCount(), 1u);
}
