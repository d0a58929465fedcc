/*
 * Hands out spectrum pictures by key and arranges for missing ones to be rendered. In background
 * mode `get` queues a job and meanwhile returns an older picture that covers the block. The job
 * touches only the shared Background and the store, and its result waits in `finished` until a
 * later `get` moves it into the maps, so the maps need no lock. `endFrame` must follow the `get`
 * calls of a paint: it cancels renders nobody asked for, trims old pictures and advances the frame
 * number that the eviction relies on. Until `renderInBackground` is called, `get` renders on the
 * spot.
 */
#include "SpectrumCache.h"

#include <juce_events/juce_events.h>

#include <qv_util/logging/Logger.h>

namespace bq_ui::timeline
{
namespace
{
    // `get` returns a reference, so the empty answer needs an object that outlives the call.
    const juce::Image& emptyPicture()
    {
        static const juce::Image none;
        return none;
    }

    // Counts three bytes per pixel: 1000 x 200 gives 600000. The first factor is widened so that
    // the product cannot overflow an int.
    juce::int64 bytesOf (const juce::Image& picture)
    {
        return (juce::int64) std::max (picture.getWidth(), 0) * std::max (picture.getHeight(), 0) * 3;
    }

    // Content identities come from a small counter; addresses are marked in the top bit so
    // that the two kinds can never be mistaken for each other.
    constexpr juce::uint64 addressMark = (juce::uint64) 1 << 63;
} // namespace

juce::uint64 sourceIdentity (const SpectrumBlock& block, int index)
{
    if (const auto id = block.identity (index); id != 0)
        return id & ~addressMark;
    if (const auto& spectrum = block.spectrum (index))
        return (juce::uint64) reinterpret_cast<std::uintptr_t> (spectrum.get()) | addressMark;
    // With 0 there is no audio to name, and takeBackgroundRenders then accepts an empty picture
    // instead of trying again.
    return 0;
}

// The static pointer is weak, so the pool goes when its last holder does and a later call makes a
// new one. The lock spans both the check and the creation, so two callers cannot each make a pool.
std::shared_ptr<juce::ThreadPool> getSpectralImageThreadPool()
{
    static juce::SpinLock lock;
    static std::weak_ptr<juce::ThreadPool> shared;
    const juce::SpinLock::ScopedLockType guard (lock);
    if (auto pool = shared.lock())
        return pool;
    auto pool = std::make_shared<juce::ThreadPool> (1);
    shared = pool;
    return pool;
}

// A strict ordering, field by field, which the maps and operator== rely on. A new field that
// affects the picture has to be compared here and filled in keyFor, or different pictures would
// share one entry.
bool SpectrumCache::Key::operator<(const Key& o) const
{
    if (std::tie (source0, source1, source2) != std::tie (o.source0, o.source1, o.source2))
        return std::tie (source0, source1, source2) < std::tie (o.source0, o.source1, o.source2);
    if (start != o.start)
        return start < o.start;
    if (std::tie (width, height, kind) != std::tie (o.width, o.height, o.kind))
        return std::tie (width, height, kind) < std::tie (o.width, o.height, o.kind);
    if (keepDb != o.keepDb)
        return keepDb < o.keepDb;
    if (topDb != o.topDb)
        return topDb < o.topDb;
    if (text != o.text)
        return text < o.text;
    return hash < o.hash;
}

SpectrumCache::SpectrumCache()
    : background (std::make_shared<Background>()),
      store (std::make_shared<SpectrumStore> (SpectrumStore::defaultBudget)),
      now ([] { return juce::Time::getMillisecondCounter(); })
{
    // The alarm runs the same callback as a finished render: the repaint it causes calls `get`,
    // which starts the retry.
    retryAlarm.onAlarm = [weak = std::weak_ptr<Background> (background)] { notifyRendered (weak); };
}

SpectrumCache::~SpectrumCache()
{
    // Queued jobs see the flag and skip their render. A job already rendering holds its own shares
    // of the Background and the store, so it can finish after the cache is gone. Clearing the
    // callback silences messages that are still on their way.
    for (auto& [key, render] : pending)
        render.cancel->store (true);
    {
        std::lock_guard lock (background->mutex);
        background->onRendered = nullptr;
    }
    pool.reset();
}

// Fields that do not matter for the kind stay at 0. Moving the keep level, for example, does not
// change the key of an allFixes picture, so that picture is found again.
SpectrumCache::Key SpectrumCache::keyFor (const SpectrumBlock& block, int width, int height, const SpectralChange& change) const
{
    Key key;
    key.source0 = sourceIdentity (block, 0);
    key.source1 = change.kind == SpectralChange::allFixes ? sourceIdentity (block, 1) : 0;
    key.source2 = change.kind == SpectralChange::noiseRoom ? sourceIdentity (block, 2) : 0;
    key.start = block.start;
    key.width = width;
    key.height = height;
    key.kind = change.kind;
    key.keepDb = change.kind == SpectralChange::noiseRoom ? change.keepDb : 0.0f;
    key.topDb = change.topDb;
    key.text = change.text;
    key.hash = change.kind == SpectralChange::oneLane && change.hashOf ? change.hashOf ({ block.start, block.end }) : 0;
    return key;
}

// Audio with a content identity is skipped, since its key does not depend on an address.
std::vector<std::shared_ptr<const qv_dsp::LowResStft>> SpectrumCache::pinsFor (const SpectrumBlock& block) const
{
    std::vector<std::shared_ptr<const qv_dsp::LowResStft>> pins;
    for (int index = 0; index < 3; ++index)
        if (block.identity (index) == 0 && block.spectrum (index) != nullptr)
            pins.push_back (block.spectrum (index));
    return pins;
}

const juce::Image& SpectrumCache::get (const SpectrumBlock& block, int width, int height, const SpectralChange& change,
                                       juce::Range<double>* covered)
{
    const juce::Range<double> blockRange { block.start, std::max (block.start, block.end) };
    if (covered != nullptr)
        *covered = blockRange;

    const auto key = keyFor (block, width, height, change);
    // Comes before the lookup, so that a render finished since the last call is found at once.
    if (backgroundMode)
        takeBackgroundRenders();

    if (auto it = pictures.find (key); it != pictures.end())
    {
        // The stamp protects the picture from this frame's eviction in endFrame.
        it->second.lastUsedFrame = frame;
        return it->second.picture;
    }

    if (! backgroundMode)
    {
        // An empty result is stored too and is not retried in this mode. The returned reference
        // survives later insertions, because a std::map does not move its elements; it ends when
        // the entry is erased.
        auto& entry = pictures[key];
        entry.picture = renderSpectrumPicture (*store, block, width, height, change);
        entry.lastUsedFrame = frame;
        entry.serial = ++pictureSerial;
        entry.range = blockRange;
        entry.pins = pinsFor (block);
        return entry.picture;
    }

    wanted.insert (key);
    auto recentFailure = false;
    auto givenUp = false;
    if (auto it = retries.find (key); it != retries.end())
    {
        // Unsigned subtraction stays right when the millisecond counter wraps: a failure at
        // 4294967290 and a clock of 10 give 16 ms.
        const auto since = now() - it->second.lastFailureMs;
        // Both limits lie 50 ms below the alarm delays in takeBackgroundRenders (400 and 2000), so
        // the back-off is over when the alarm rings. A block asked for 100 ms after an early
        // failure requests an alarm in 350 - 100 + 50 = 300 ms.
        const auto backOff = it->second.failures < 8 ? 350u : 1950u;
        recentFailure = since < backOff;
        givenUp = it->second.failures >= maxFailures;
        if (recentFailure && ! givenUp)
            armRetry ((int) (backOff - since) + 50);
    }
    // A cancelled render does not count as running, so a block that returns to view gets a fresh
    // job even while the old one is still in the queue.
    const auto running = [&]
    {
        const auto it = pending.find (key);
        return it != pending.end() && ! it->second.cancel->load();
    }();
    if (! recentFailure && ! givenUp && ! running)
        startRender (key, block, width, height, change);

    const Entry* best = nullptr;
    for (auto& [other, entry] : pictures)
    {
        if (other.source0 != key.source0 || (other.kind == 3) != (key.kind == 3) || ! entry.picture.isValid())
            continue;
        if (entry.range.getStart() <= block.start + 1e-9 && entry.range.getEnd() >= block.end - 1e-9
            && (best == nullptr || entry.serial > best->serial))
            best = &entry;
    }
    if (best == nullptr)
        return emptyPicture();
    const_cast<Entry*> (best)->lastUsedFrame = frame;
    if (covered != nullptr)
        *covered = best->range;
    return best->picture;
}

void SpectrumCache::startRender (const Key& key, const SpectrumBlock& block, int width, int height, const SpectralChange& change)
{
    // the job gets its column gains ready-made and no function that reads the view
    auto copy = change;
    // The gains are read here, on the calling thread, over the same column ranges the renderer
    // uses. The renderer takes the list only if its length equals the width.
    if (copy.kind == SpectralChange::oneLane && copy.gainOver && (int) copy.columnGains.size() != width)
    {
        copy.columnGains.assign ((size_t) std::max (width, 0), 0.0f);
        for (int i = 0; i < width; ++i)
            copy.columnGains[(size_t) i] = copy.gainOver (pictureColumnRange (block.start, block.end, i, width));
    }
    copy.gainOver = nullptr;
    copy.hashOf = nullptr;

    auto cancel = std::make_shared<std::atomic<bool>> (false);
    const auto serial = ++jobSerial;
    // Replaces the entry of a cancelled render of the same key. The serial lets
    // takeBackgroundRenders tell the two apart.
    pending[key] = { cancel, serial };
    background->pendingJobs.fetch_add (1);

    pool->addJob (
        [background = background, store = store, cancel, serial, key, block, width, height, copy, pins = pinsFor (block)]
        {
            FinishedRender record { key, { block.start, std::max (block.start, block.end) }, serial, {}, false, pins };
            // The flag is read once, before the work: a render that has begun runs to its end and
            // its picture is still kept. A skipped job also leaves a record, which lets its
            // pending entry be removed.
            if (! cancel->load())
            {
                record.picture = renderSpectrumPicture (*store, block, width, height, copy);
                record.rendered = true;
            }
            const auto rendered = record.rendered;
            {
                std::lock_guard lock (background->mutex);
                background->finished.push_back (std::move (record));
            }
            // Lowered after the record is stored, so a count of 0 means that the results are all
            // in `finished`.
            background->pendingJobs.fetch_sub (1);
            if (rendered)
                juce::MessageManager::callAsync ([weak = std::weak_ptr<Background> (background)] { notifyRendered (weak); });
        });
}

void SpectrumCache::notifyRendered (const std::weak_ptr<Background>& weak)
{
    const auto background = weak.lock();
    if (background == nullptr)
        return;
    std::function<void()> callback;
    {
        // The callback is copied under the lock and called outside it. It may lead back into
        // `get`, which takes the same non-recursive mutex and would deadlock.
        std::lock_guard lock (background->mutex);
        callback = background->onRendered;
    }
    if (callback)
        callback();
}

void SpectrumCache::takeBackgroundRenders()
{
    std::vector<FinishedRender> finished;
    {
        std::lock_guard lock (background->mutex);
        finished.swap (background->finished);
    }
    for (auto& record : finished)
    {
        // If render 5 was cancelled and render 6 of the same key is pending, the record of 5 must
        // not remove the entry of 6.
        if (auto it = pending.find (record.key); it != pending.end() && it->second.serial == record.serial)
            pending.erase (it);
        // A cancelled render is not a failure and leaves the retry count alone.
        if (! record.rendered)
            continue;

        if (record.picture.isValid() || record.key.source0 == 0)
        {
            retries.erase (record.key);
            auto& entry = pictures[record.key];
            entry.picture = record.picture;
            entry.lastUsedFrame = frame;
            entry.serial = ++pictureSerial;
            entry.range = record.range;
            entry.pins = std::move (record.pins);
            continue;
        }

        auto& retry = retries[record.key];
        retry.lastFailureMs = now();
        ++retry.failures;
        // From here on `get` starts no further render for this key. Tries 9 to 11 go unlogged, to
        // keep the log short.
        if (retry.failures >= maxFailures)
        {
            qv_util::logWarning ("SpectrumCache::takeBackgroundRenders - no picture for a block after " + juce::String (retry.failures)
                                 + " tries, giving up");
            continue;
        }
        if (retry.failures <= 8)
            qv_util::logWarning ("SpectrumCache::takeBackgroundRenders - no picture for a block, try " + juce::String (retry.failures));
        armRetry (retry.failures < 8 ? 400 : 2000);
    }
}

// A request with the same delay leaves a running alarm alone, while a 400 ms request replaces a
// 2000 ms one.
void SpectrumCache::armRetry (int delayMs)
{
    // One alarm serves every failed block: the soonest retry wins; a block still backing off
    // when it rings arms it again when it is asked for.
    if (! retryAlarm.isTimerRunning() || retryAlarm.getTimerInterval() > delayMs)
        retryAlarm.startTimer (delayMs);
}

// Failures are counted per key, so the same block at another size or scale starts again from zero.
bool SpectrumCache::hasFailed (const SpectrumBlock& block, int width, int height, const SpectralChange& change) const
{
    const auto it = retries.find (keyFor (block, width, height, change));
    return it != retries.end() && it->second.failures >= maxFailures;
}

void SpectrumCache::renderInBackground (std::function<void()> onRendered)
{
    backgroundMode = true;
    if (pool == nullptr)
        pool = getSpectralImageThreadPool();
    // The pool thread does not touch this callback, but the Background's fields are guarded by one
    // mutex. Calling again replaces the callback and keeps the pool.
    std::lock_guard lock (background->mutex);
    background->onRendered = std::move (onRendered);
}

juce::int64 SpectrumCache::pictureBytes() const
{
    juce::int64 total = 0;
    for (auto& [key, entry] : pictures)
        total += bytesOf (entry.picture);
    return total;
}

void SpectrumCache::endFrame()
{
    for (auto& [key, render] : pending)
        if (wanted.count (key) == 0)
            render.cancel->store (true);
    wanted.clear();

    auto total = pictureBytes();
    if (total > pictureBudgetBytes)
    {
        // Pictures used in this frame are not candidates, so the total can stay above the budget
        // when the visible ones alone exceed it.
        std::vector<std::map<Key, Entry>::iterator> old;
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            if (it->second.lastUsedFrame < frame)
                old.push_back (it);
        std::sort (old.begin(), old.end(),
                   [] (auto a, auto b)
                   { return std::tie (a->second.lastUsedFrame, a->second.serial) < std::tie (b->second.lastUsedFrame, b->second.serial); });
        // Least recently used first, then the oldest render. Erasing from a std::map leaves the
        // other collected iterators valid.
        for (auto it : old)
        {
            if (total <= pictureBudgetBytes)
                break;
            total -= bytesOf (it->second.picture);
            pictures.erase (it);
        }
    }
    ++frame;
}

void SpectrumCache::leaveSpectrumViews()
{
    if (pictures.empty() && pending.empty() && store->usedBytes() == 0)
        return;
    for (auto& [key, render] : pending)
        render.cancel->store (true);
    wanted.clear();
    // endFrame has already advanced the counter, so the last paint is frame - 1: after painting
    // frame 7 the counter is 8, and pictures stamped 7 or later stay.
    for (auto it = pictures.begin(); it != pictures.end();)
        it = it->second.lastUsedFrame < frame - 1 ? pictures.erase (it) : std::next (it);
    store->clear();
}
} // namespace bq_ui::timeline
