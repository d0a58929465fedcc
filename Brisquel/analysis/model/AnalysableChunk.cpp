#include "AnalysableChunk.h"

#include "Analysable.h"

#include <algorithm>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/processing/plosive/PlosiveRegions.h>

#include <proto/brisquel_state.pb.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/files/FiniteSampleReader.h>
#include <qv_util/files/BackgroundFileRemoval.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/misc/AllocatorArenas.h>
#include <qv_util/misc/BackgroundQueue.h>
#include <qv_util/misc/PageBlocks.h>
#include <qv_util/qv_util.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

//==============================================================================
/** The pool that refreshes the chunks' display data, shared by every chunk of the process and
    alive while any of them is. Its threads start with its first job rather than with the
    first chunk, so that creating an analysable (all of its chunks at once, on the message
    thread) does not wait for a thread per core to be started.

    Its threads, and those of pools whose last chunk went, end at the latest when JUCE shuts
    down, before the message manager that their jobs post to goes (and with it the last
    references that queued messages hold): a chunk may outlive the program's or the plug-in's
    end in such a message, and no pool's threads may run on after that, into a deleted message
    manager, static destruction or an unloaded library. Jobs still waiting then are dropped; a
    later job starts the threads again. */
class AnalysableChunk::LoadingPool
{
public:
    static std::shared_ptr<LoadingPool> getShared()
    {
        const juce::SpinLock::ScopedLockType guard (current().lock);
        auto pool = current().pool.lock();
        if (pool == nullptr)
        {
            pool = std::make_shared<LoadingPool>();
            current().pool = pool;
        }
        return pool;
    }

    void addJob (std::function<void()> job)
    {
        const std::lock_guard guard (mutex);
        if (threads == nullptr)
        {
            // JUCE is ending: the job goes as the waiting ones do, and no thread starts that
            // no hook would stop.
            if (! ShutdownHook::ensureRegistered())
                return;
            threads = std::make_unique<Threads> (juce::jlimit (1, maxLoadingThreads, juce::SystemStats::getNumCpus()));
        }
        threads->addJob (std::move (job));
    }

private:
    /** A pool's threads, counted from their start until their jobs and they have ended, in
        whichever pool and on whichever thread that happens. */
    class Threads
    {
    public:
        explicit Threads (int count) : pool (std::make_unique<juce::ThreadPool> (count))
        {
            const std::lock_guard guard (live().mutex);
            ++live().count;
        }

        /** Drops the waiting jobs and returns once the running ones and the threads have ended.
            Never on one of these threads. */
        ~Threads()
        {
            pool->removeAllJobs (true, -1);
            pool.reset();
            const std::lock_guard guard (live().mutex);
            --live().count;
            live().ended.notify_all();
        }

        void addJob (std::function<void()> job) { pool->addJob (std::move (job)); }

        /** True once no threads of any pool are left, false when some still are after the wait. */
        static bool waitUntilNoneLeft (std::chrono::milliseconds wait)
        {
            std::unique_lock guard (live().mutex);
            return live().ended.wait_for (guard, wait, [] { return live().count == 0; });
        }

    private:
        struct Live
        {
            std::mutex mutex;
            std::condition_variable ended;
            int count = 0;
        };

        // Never destroyed: threads ending in the background may be waited for by the
        // library's end, after the statics made later than this one are gone.
        static Live& live()
        {
            static auto* const l = new Live();
            return *l;
        }

        std::unique_ptr<juce::ThreadPool> pool;
    };

    struct Current
    {
        juce::SpinLock lock;
        std::weak_ptr<LoadingPool> pool;
    };

    static Current& current()
    {
        static Current c;
        return c;
    }

    /** Stops the threads of every pool when JUCE shuts down.

        A hook made while JUCE's DeletedAtShutdown::deleteAll runs is not among those it
        deletes, and its list is cleared at the end: such a hook would never be deleted, and
        the next JUCE start in the same host (a plug-in loaded again) would have none. So from
        the start of a hook's end no other is made while the message manager it ended under
        is still there: a job from a processing thread meanwhile is dropped, as the waiting
        ones are, and starts no thread. A job on the message thread (deleteAll's own, which
        posts none from within it) or under another message manager is one of a JUCE that
        started again. */
    class ShutdownHook : private juce::DeletedAtShutdown
    {
    public:
        /** False while JUCE is ending: no thread may be started then. */
        static bool ensureRegistered()
        {
            const std::lock_guard guard (registration());
            if (ending() && endedUnder() == juce::MessageManager::getInstanceWithoutCreating()
                && ! juce::MessageManager::existsAndIsCurrentThread())
                return false;

            ending() = false;
            if (! registered())
            {
                registered() = true;
                endingWithJuce() = false;
                new ShutdownHook();
            }
            return true;
        }

        ~ShutdownHook() override
        {
            {
                // Still registered while it stops the threads: a job meanwhile makes no hook.
                const std::lock_guard guard (registration());
                ending() = true;
                endedUnder() = juce::MessageManager::getInstanceWithoutCreating();
            }
            // A running batch stops after the chunk it reads, so that JUCE's end (inside a
            // host's call when a plug-in's last document goes) waits for one chunk at most.
            endingWithJuce() = true;
            // The threads of a pool whose last chunk went just before (as the document's
            // recordings were released) end in the background, maybe still handing that chunk
            // to the message thread: they are waited for too. The current pool is looked at
            // again on each round, in case a job came in from another thread meanwhile.
            do
            {
                std::shared_ptr<LoadingPool> pool;
                {
                    const juce::SpinLock::ScopedLockType guard (current().lock);
                    pool = current().pool.lock();
                }
                if (pool != nullptr)
                    pool->stopThreads();
            } while (! Threads::waitUntilNoneLeft (std::chrono::milliseconds (20)));

            const std::lock_guard guard (registration());
            registered() = false;
        }

    private:
        /** From the start of a hook's end until a JUCE started again asks for one. */
        static bool& ending()
        {
            static bool e = false;
            return e;
        }

        /** The message manager of the last end; only compared, never used. */
        static const void*& endedUnder()
        {
            static const void* m = nullptr;
            return m;
        }

        static std::mutex& registration()
        {
            static std::mutex m;
            return m;
        }

        static bool& registered()
        {
            static bool r = false;
            return r;
        }
    };

    /** The threads, taken out of the pool: a later job starts new ones. They are ended
        outside the pool's lock: a running job may still hand it work. */
    std::unique_ptr<Threads> takeThreads()
    {
        const std::lock_guard guard (mutex);
        return std::move (threads);
    }

    void stopThreads() { takeThreads().reset(); }

    /** Pools whose last chunk went: their idle threads end and the memory kept for chunks goes
        back to the system there, off the thread that ended the chunk (a host's call ending the
        last document); the library's end waits for it. */
    static qv_util::BackgroundQueue& endingPools()
    {
        static qv_util::BackgroundQueue queue;
        return queue;
    }

    std::mutex mutex;
    std::unique_ptr<Threads> threads;

public:
    /** True from JUCE's end until a job starts the threads again. */
    static std::atomic<bool>& endingWithJuce()
    {
        static std::atomic<bool> ending { false };
        return ending;
    }

    ~LoadingPool()
    {
        // The last chunk of the process has gone (its document closed): no job can reach a
        // chunk any more, but one may still be finishing, closing the files it read (the last
        // handle of a large deleted file can take the disk a while). It is waited for in the
        // background, not on the thread that ended the chunk. Then the page blocks kept for
        // the next chunk's buffers, and what each thread's heap kept of the buffers it freed,
        // go back to the system.
        endingPools().add ([ending = std::shared_ptr<Threads> (takeThreads())]() mutable
        {
            ending.reset();
            qv_util::pageBlocks::releaseKept();
            qv_util::returnFreedMemoryToSystem();
        });
    }

private:
    // Display data is read from disk and summed, so a few threads keep up with the views; each
    // thread also keeps a heap of its own, which a thread per core multiplies.
    static constexpr int maxLoadingThreads = 4;
};

namespace
{

bool fitsABuffer (juce::int64 length)
{
    return length > 0 && length <= std::numeric_limits<int>::max();
}

/** Fills buffer, made with the reader's channels and length samples. */
bool readRangeInto (juce::AudioFormatReader& reader, juce::int64 start, juce::AudioBuffer<float>& buffer)
{
    if (! reader.read (&buffer, 0, buffer.getNumSamples(), start, true, reader.numChannels > 1))
    {
        qv_util::logError ("AnalysableChunk::loadAudioContent() - Failed to read audio data from format reader.");
        return false;
    }
    return true;
}

/** A whole audio file read as loadAudioFile reads it, into a page block of the file's shape;
    false when it cannot be opened or read (logged). */
bool loadWholeFile (const juce::File& file, qv_util::PagedAudioBuffer& out, int maxChannels = std::numeric_limits<int>::max())
{
    out = {};
    const auto reader = qv_dsp::openAudioFile (file, true);
    if (reader == nullptr)
        return false;
    if (reader->lengthInSamples < 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;
    const auto length = static_cast<int> (reader->lengthInSamples);
    out = qv_util::PagedAudioBuffer (qv_dsp::channelsToRead (*reader, maxChannels), length);
    if (! qv_dsp::readAudioBlock (*reader, *out, 0, length, maxChannels))
    {
        qv_util::logError ("AnalysableChunk::loadWholeFile - failed to read audio data from: " + file.getFullPathName());
        out = {};
        return false;
    }
    return true;
}

/** The reader of the chunk's file, or null when it cannot be read. */
std::unique_ptr<juce::AudioFormatReader> chunkReaderFor (const DryAudioFile& file)
{
    auto reader = file.createReader();
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return nullptr;
    return reader;
}
} // namespace

//==============================================================================
class AnalysableChunk::GuiUpdater : public juce::AsyncUpdater
{
public:
    explicit GuiUpdater (AnalysableChunk& c) : chunk (c) {}
    ~GuiUpdater() override { cancelPendingUpdate(); }

    void handleAsyncUpdate() override
    {
        if (auto owner = chunk.analysable.lock())
            owner->notifyChunkGuiContentChanged (chunk.shared_from_this());
    }

private:
    AnalysableChunk& chunk;
};

//==============================================================================
AnalysableChunk::AnalysisData::AnalysisData (const juce::File& folder)
    : cache (folder),
      analysisFolder (folder),
      previousTailOverlap (folder),
      nextHeadOverlap (folder)
{
}

void AnalysableChunk::AnalysisData::allocateBuffer (int numChannels, int numSamples)
{
    bufferSamples = qv_util::PagedAudioBuffer (numChannels, numSamples);
    buffer.setDataToReferTo (bufferSamples->getArrayOfWritePointers(), numChannels, numSamples);
}

DryAudioFile AnalysableChunk::AnalysisData::getDryAudioFile() const
{
    return dryAudio.getFile() == dryFile ? dryAudio : DryAudioFile (dryFile);
}

qv_util::PagedAudioBuffer AnalysableChunk::AnalysisData::getDryAudio() const
{
    const auto dry = getDryAudioFile();
    if (dryFile == juce::File() || sampleRate <= 0.0)
    {
        qv_util::logError ("AnalysisData::getDryAudio - No dry audio file or invalid sample rate.");
        return {};
    }

    std::shared_ptr<juce::AudioFormatReader> reader = dry.createReader();
    if (reader == nullptr || reader->numChannels == 0)
        return {};

    const auto first = static_cast<juce::int64> (sampleRate * range.getStart());
    const auto last = static_cast<juce::int64> (sampleRate * range.getEnd());
    const auto n = last - first;
    if (n < 1 || n > std::numeric_limits<int>::max())
        return {};

    qv_util::PagedAudioBuffer audio (static_cast<int> (reader->numChannels), static_cast<int> (n));
    const bool read = reader->read (&*audio, 0, static_cast<int> (n), first, true, reader->numChannels > 1);
    // The recording may have gone meanwhile (its source ended): this thread is waited for.
    qv_util::releaseAfterRemoval (dry.getFile(), std::move (reader));
    if (! read)
    {
        qv_util::logError ("AnalysisData::getDryAudio - Could not read " + dry.getFile().getFullPathName() + " "
                           + dry.findChange());
        return {};
    }
    return audio;
}

bool AnalysableChunk::AnalysisData::loadCleanedVoice (qv_util::PagedAudioBuffer& out, int maxChannels) const
{
    return loadWholeFile (cache.cleanedVoiceFile, out, maxChannels);
}

//==============================================================================
AnalysableChunk::CacheGuard::CacheGuard (juce::CriticalSection& l, ChunkAnalysisCache& c)
    : lock (&l), cache (&c)
{
    lock->enter();
}

AnalysableChunk::CacheGuard::CacheGuard (CacheGuard&& other) noexcept
    : lock (std::exchange (other.lock, nullptr)), cache (std::exchange (other.cache, nullptr))
{
}

AnalysableChunk::CacheGuard::~CacheGuard()
{
    if (lock != nullptr)
        lock->exit();
}

//==============================================================================
std::shared_ptr<AnalysableChunk> AnalysableChunk::create (const std::shared_ptr<Analysable>& owner,
                                                          juce::int64 start, juce::int64 length)
{
    const auto folder = owner != nullptr ? owner->getAnalysisFolder() : juce::File();
    return create (owner, start, length, folder, folder.isDirectory());
}

std::shared_ptr<AnalysableChunk> AnalysableChunk::create (const std::shared_ptr<Analysable>& owner, juce::int64 start,
                                                          juce::int64 length, const juce::File& analysisFolder,
                                                          bool folderExists)
{
    // The constructor is private; make_shared cannot reach it.
    return std::shared_ptr<AnalysableChunk> (new AnalysableChunk (owner, start, length, analysisFolder, folderExists));
}

AnalysableChunk::AnalysableChunk (const std::shared_ptr<Analysable>& owner, juce::int64 start, juce::int64 length,
                                  const juce::File& analysisFolder, bool folderExists)
    : analysable (owner),
      loadingPool (LoadingPool::getShared()),
      cache (analysisFolder, folderExists),
      startSample (start),
      numSamples (length)
{
    if (owner != nullptr)
    {
        numChannels = static_cast<juce::int32> (owner->getNumChannels());
        const auto r = getSampleRange (true);
        const auto ov = static_cast<juce::int64> (getOverlapSamples());
        const auto e = juce::jmin (ov, numSamples);
        const auto end = juce::jmax (startSample, startSample + numSamples);

        if (startSample > 0)
            cache.headOverlap.setRange ({ r.getStart(), juce::jmax (r.getStart(), startSample + e) });
        if (end < owner->getLengthInSamples())
            cache.tailOverlap.setRange ({ end - e, juce::jmax (end - e, r.getEnd()) });
    }

    guiUpdater = std::make_unique<GuiUpdater> (*this);
}

AnalysableChunk::~AnalysableChunk()
{
    guiUpdater = nullptr;
}

//==============================================================================
juce::Range<juce::int64> AnalysableChunk::getSampleRange (bool withOverlap) const
{
    juce::Range<juce::int64> range (startSample, juce::jmax (startSample, startSample + numSamples));

    if (withOverlap)
    {
        if (auto owner = analysable.lock())
        {
            const auto ov = static_cast<juce::int64> (getOverlapSamples());
            const auto start = std::max<juce::int64> (0, startSample - ov);
            const auto end = juce::jmin (owner->getLengthInSamples(), startSample + numSamples + ov);
            range = { start, juce::jmax (start, end) };
        }
    }
    return range;
}

juce::Range<double> AnalysableChunk::getTimeRange (bool withOverlap) const
{
    auto owner = analysable.lock();
    if (owner == nullptr || owner->getFileSampleRate() <= 0.0)
        return {};

    const auto samples = getSampleRange (withOverlap);
    const auto rate = owner->getFileSampleRate();
    const auto start = static_cast<double> (samples.getStart()) / rate;
    return { start, juce::jmax (start, static_cast<double> (samples.getEnd()) / rate) };
}

juce::int64 AnalysableChunk::getNumSamples (bool withOverlap) const
{
    return getSampleRange (withOverlap).getLength();
}

juce::int32 AnalysableChunk::getOverlapSamples() const
{
    if (auto owner = analysable.lock())
        return static_cast<juce::int32> (std::nearbyint (owner->getFileSampleRate()));
    return 0;
}

juce::int64 AnalysableChunk::getPlayheadDistance() const
{
    if (auto owner = analysable.lock())
        return owner->getDistanceToPlayheads (startSample + numSamples / 2);
    return std::numeric_limits<juce::int64>::max();
}

juce::int32 AnalysableChunk::getChunkIndex() const
{
    if (auto owner = analysable.lock())
    {
        const auto all = owner->getChunks();
        for (int i = 0; i < all.size(); ++i)
            if (all.getReference (i).get() == this)
                return i;
    }
    return -1;
}

bool AnalysableChunk::isFirstChunk() const
{
    if (auto owner = analysable.lock())
    {
        const auto all = owner->getChunks();
        return ! all.isEmpty() && all.getFirst().get() == this;
    }
    return false;
}

bool AnalysableChunk::isLastChunk() const
{
    if (auto owner = analysable.lock())
    {
        const auto all = owner->getChunks();
        return ! all.isEmpty() && all.getLast().get() == this;
    }
    return false;
}

//==============================================================================
AnalysableChunk::CacheGuard AnalysableChunk::lockAnalysisCache()
{
    return CacheGuard (lock, cache);
}

ChunkAnalysisCache AnalysableChunk::getAnalysisCache() const
{
    const juce::ScopedLock sl (lock);
    return cache;
}

juce::AudioBuffer<float> AnalysableChunk::loadAudioContent (const juce::File& file) const
{
    return loadAudioContent (DryAudioFile (file));
}

juce::AudioBuffer<float> AnalysableChunk::loadAudioContent (const DryAudioFile& file) const
{
    const auto reader = chunkReaderFor (file);
    const auto range = getSampleRange (true);
    if (reader == nullptr || ! fitsABuffer (range.getLength()))
        return {};

    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (range.getLength()));
    if (! readRangeInto (*reader, range.getStart(), buffer))
        return {};
    return buffer;
}

qv_util::PagedAudioBuffer AnalysableChunk::loadPagedAudioContent (const juce::File& file) const
{
    return loadPagedAudioContent (DryAudioFile (file));
}

qv_util::PagedAudioBuffer AnalysableChunk::loadPagedAudioContent (const DryAudioFile& file) const
{
    const auto reader = chunkReaderFor (file);
    const auto range = getSampleRange (true);
    if (reader == nullptr || ! fitsABuffer (range.getLength()))
        return {};

    qv_util::PagedAudioBuffer buffer (static_cast<int> (reader->numChannels), static_cast<int> (range.getLength()));
    if (! readRangeInto (*reader, range.getStart(), *buffer))
        return {};
    return buffer;
}

qv_util::PagedAudioBuffer AnalysableChunk::loadAudio (ChunkAudioKind kind) const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return {};

    switch (kind)
    {
        case ChunkAudioKind::dry:
            return loadPagedAudioContent (owner->getDryAudio());
        case ChunkAudioKind::processed:
            return loadPagedAudioContent (owner->getPlaybackFile());
        case ChunkAudioKind::cleanedVoice:
        {
            juce::File file;
            {
                const juce::ScopedLock sl (lock);
                file = cache.cleanedVoiceFile;
            }
            qv_util::PagedAudioBuffer audio;
            if (file.existsAsFile())
                juce::ignoreUnused (loadWholeFile (file, audio));
            return audio;
        }
    }
    return {};
}

//==============================================================================
std::shared_ptr<AnalysableChunk::AnalysisData> AnalysableChunk::createAnalysisData()
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return nullptr;

    auto data = std::make_shared<AnalysisData> (owner->getAnalysisFolder());
    data->parameters = Analysable::copyParameterState (owner->getParameterState());
    data->sampleRate = owner->getFileSampleRate();
    data->regions = owner->getEditedRegions (SectionRegionLane::Main);
    data->regionsBefore = owner->getEditedRegions (SectionRegionLane::Main);
    data->plosiveRegions = owner->getEditedRegions (SectionRegionLane::Plosive);
    data->plosiveDetectedRanges = owner->getPlosiveCoveredRanges();
    data->lengthInSeconds = owner->getLengthInSeconds();
    data->plosiveDetectionCache = owner->getPlosiveDetectionCache();
    data->lufsInfo = owner->getLufsInfo();
    // One copy: the two read apart could straddle a replacement of the recording.
    data->dryAudio = owner->getDryAudio();
    data->dryFile = data->dryAudio.getFile();
    data->regionsOnly = owner->regionsOnly.load();

    if (! data->dryAudio.isAvailable())
        return nullptr;

    data->cache = getAnalysisCache();
    data->previousTailOverlap = getNeighbourOverlapData (true);
    data->nextHeadOverlap = getNeighbourOverlapData (false);
    data->range = getTimeRange (true);
    data->analysisGeneration = analysisGeneration.load();
    data->rangeWithoutOverlap = getTimeRange (false);

    const auto length = getNumSamples (true);
    if (numChannels <= 0 || length <= 0 || length > std::numeric_limits<int>::max())
    {
        qv_util::logDebug ("AnalysableChunk::createAnalysisData - Buffer dimensions are empty for chunk at "
                           + juce::String (startSample) + " in analysable " + owner->getId());
        return nullptr;
    }

    data->allocateBuffer (numChannels, static_cast<int> (length));
    return data;
}

AnalysisOverlapData AnalysableChunk::getNeighbourOverlapData (bool previous) const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return AnalysisOverlapData (juce::File());

    const auto all = owner->getChunks();
    const auto i = getChunkIndex();

    if (previous && i > 0)
        return all.getReference (i - 1)->getAnalysisCache().tailOverlap;
    if (! previous && i >= 0 && i < all.size() - 1)
        return all.getReference (i + 1)->getAnalysisCache().headOverlap;

    return AnalysisOverlapData (owner->getAnalysisFolder());
}

void AnalysableChunk::applyInferenceResult (AnalysisData& data)
{
    {
        const juce::ScopedLock sl (lock);
        cache.takeInferenceResults (data.cache);
    }

    if (auto owner = analysable.lock())
        if (! owner->getLufsInfo().has_value())
            owner->setLufsInfo (data.lufsInfo);
}

void AnalysableChunk::applyAlgorithmicResult (AnalysisData& data)
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return;

    if (! owner->getLufsInfo().has_value())
        owner->setLufsInfo (data.lufsInfo);

    const int mode = data.cache.needsRegionDetection ? 1 : (data.cache.sibilanceRebuildRequested ? 2 : 0);
    const bool accepted = owner->updateDetectedSections (data.regionsBefore, data.regions, getTimeRange (true), mode);
    if (! accepted)
        owner->queueChunks ({ shared_from_this() });

    // The pops that start inside the chunk's own range go into both plosive lanes; a range
    // merged before adds nothing, and regions already in the lanes are kept.
    if (const auto detection = data.plosiveDetection)
    {
        const auto ownRange = getTimeRange (false);
        owner->mergeDetectedPlosives (plosive::regionListFromDetection (detection->detection, owner->getLengthInSeconds(),
                                                                        detection->startFrame, ownRange),
                                      ownRange);
    }

    {
        const juce::ScopedLock sl (lock);
        cache.takeAlgorithmicResults (data.cache);
        if (! accepted)
        {
            cache.needsRegionDetection = data.cache.needsRegionDetection;
            cache.sibilanceRebuildRequested = data.cache.sibilanceRebuildRequested;
        }
        if (data.levellingTarget.has_value())
            levellingTarget = data.levellingTarget;
        strengthDisplayCurve.clearQuick();
    }
}

//==============================================================================
void AnalysableChunk::queueForAnalysis()
{
    if (auto owner = analysable.lock())
        owner->queueChunks ({ shared_from_this() });
}

bool AnalysableChunk::isQueuedForAnalysis() const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return false;

    auto* manager = owner->getAnalysisManager();
    return manager != nullptr && manager->isQueued (std::const_pointer_cast<AnalysableChunk> (shared_from_this()));
}

SectionRegionList AnalysableChunk::getSectionRegions() const
{
    SectionRegionList result;
    auto owner = analysable.lock();
    if (owner == nullptr)
        return result;

    const auto range = getTimeRange (true);
    std::vector<SectionRegionList::NodePtr> copies;
    owner->getEditedRegions (SectionRegionLane::Main).forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (node.getStart() < range.getEnd() && node.getEnd() > range.getStart())
            copies.push_back (node.clone());
    });
    for (auto& node : copies)
        result.appendUnchecked (std::move (node));
    return result;
}

juce::Range<juce::int64> AnalysableChunk::getPlaybackSampleRange (const ActivePlaybackRegion& region, bool withOverlap) const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return {};

    const auto samples = getSampleRange (withOverlap);
    const auto regionRange = juce::Range<juce::int64> (region.timelineStartSample,
                                                       juce::jmax (region.timelineStartSample, region.timelineEndSample));
    const auto start = regionRange.clipValue (owner->toHostPosition (region, samples.getStart()));
    const auto end = regionRange.clipValue (owner->toHostPosition (region, samples.getEnd()));
    return { start, juce::jmax (start, end) };
}

juce::Range<double> AnalysableChunk::getPlaybackTimeRange (const ActivePlaybackRegion& region) const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return {};

    const auto rate = owner->getSampleRate();
    if (rate <= 0.0)
        return {};

    const auto host = getPlaybackSampleRange (region, true);
    return { static_cast<double> (host.getStart()) / rate, static_cast<double> (host.getEnd()) / rate };
}

juce::int64 AnalysableChunk::toChunkSample (const ActivePlaybackRegion& region, juce::int64 hostPosition, bool withOverlap) const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return 0;
    return owner->toFilePosition (region, hostPosition) - getSampleRange (withOverlap).getStart();
}

std::optional<AnalysableLevellingTarget> AnalysableChunk::getLevellingTarget() const
{
    const juce::ScopedLock sl (lock);
    return levellingTarget;
}

//==============================================================================
void AnalysableChunk::toProto (brisquel::AnalysableChunkState& message) const
{
    {
        const juce::ScopedLock sl (lock);
        cache.toProto (*message.mutable_analysis_cache());
    }
    message.set_queued_for_analysis (isQueuedForAnalysis());
}

std::pair<juce::File, bool> AnalysableChunk::lookAtAnalysisFolder() const
{
    auto owner = analysable.lock();
    auto folder = owner != nullptr ? owner->getAnalysisFolder() : juce::File();
    const bool exists = folder.isDirectory();
    return { std::move (folder), exists };
}

ChunkAnalysisCache AnalysableChunk::makeRestoreTarget (const juce::File& analysisFolder, bool folderExists) const
{
    ChunkAnalysisCache fresh (analysisFolder, folderExists);

    const juce::ScopedLock sl (lock);
    fresh.mouthNoiseChangeDb = cache.mouthNoiseChangeDb;
    fresh.levelChangeDb = cache.levelChangeDb;
    fresh.noiseGainEditsDb = cache.noiseGainEditsDb;
    fresh.strengthEdits = cache.strengthEdits;
    return fresh;
}

void AnalysableChunk::queueAfterRestore (bool queued, const char* origin)
{
    if (! queued)
        return;

    auto owner = analysable.lock();
    auto* manager = owner != nullptr ? owner->getAnalysisManager() : nullptr;
    if (manager == nullptr)
    {
        qv_util::logError (juce::String (origin) + " - Cannot queue chunk marked for analysis, as AnalysisManager is nullptr.");
        return;
    }
    manager->queueChunks ({ shared_from_this() });
}

void AnalysableChunk::fromProto (const brisquel::AnalysableChunkState& message)
{
    const auto [folder, exists] = lookAtAnalysisFolder();
    fromProto (message, folder, exists);
}

void AnalysableChunk::fromProto (const brisquel::AnalysableChunkState& message, const juce::File& analysisFolder, bool folderExists)
{
    {
        // Parse into a copy first: a malformed stored lane must not leave the chunk half read.
        auto restored = makeRestoreTarget (analysisFolder, folderExists);
        restored.fromProto (message.analysis_cache());
        const juce::ScopedLock sl (lock);
        cache = std::move (restored);
        levellingTarget.reset();
    }
    queueAfterRestore (message.queued_for_analysis(), "AnalysableChunk::fromProto()");
}

void AnalysableChunk::serialise (juce::OutputStream& stream)
{
    stream.writeInt (2);
    {
        const juce::ScopedLock sl (lock);
        cache.serialise (stream);
    }
    stream.writeBool (isQueuedForAnalysis());
}

void AnalysableChunk::deserialise (juce::InputStream& stream)
{
    const auto [folder, exists] = lookAtAnalysisFolder();
    deserialise (stream, folder, exists);
}

void AnalysableChunk::deserialise (juce::InputStream& stream, const juce::File& analysisFolder, bool folderExists)
{
    const auto version = stream.readInt();
    {
        auto restored = makeRestoreTarget (analysisFolder, folderExists);
        restored.deserialise (stream);

        if (analysable.lock() != nullptr)
        {
            const auto& target = analysisFolder;
            // Records of other versions kept their files elsewhere in the caches.
            if (version != 2)
            {
                ChunkAnalysisCache::moveToCacheFolder (restored.cleanedVoiceFile, target);
                ChunkAnalysisCache::moveToCacheFolder (restored.bandwidthExtensionFile, target);
                ChunkAnalysisCache::moveToCacheFolder (restored.headOverlap.file, target);
                ChunkAnalysisCache::moveToCacheFolder (restored.tailOverlap.file, target);
            }

            // What still lies outside the analysis folder belongs to no result of this chunk.
            for (auto* file : { &restored.cleanedVoiceFile, &restored.bandwidthExtensionFile })
                if (*file != juce::File() && ! analysis_files::isInside (*file, target))
                {
                    qv_util::logError ("AnalysableChunk::deserialise() - Dropping a result file outside the analysis folder: "
                                       + file->getFullPathName());
                    *file = juce::File();
                }
            for (auto* overlap : { &restored.headOverlap, &restored.tailOverlap })
                if (overlap->file != juce::File() && ! analysis_files::isInside (overlap->file, target))
                {
                    qv_util::logError ("AnalysableChunk::deserialise() - Dropping an overlap file outside the analysis folder: "
                                       + overlap->file.getFullPathName());
                    overlap->file = AnalysisOverlapData (target).file;
                }
        }

        const juce::ScopedLock sl (lock);
        cache = std::move (restored);
        levellingTarget.reset();
    }
    queueAfterRestore (stream.readBool(), "AnalysableChunk::deserialise()");
}

//==============================================================================
bool AnalysableChunk::wantsDisplayData() const
{
    const auto owner = analysable.lock();
    return owner != nullptr && owner->buildsDisplayData.load();
}

void AnalysableChunk::updateGuiDataFromCache (bool async)
{
    if (! wantsDisplayData())
        return;

    std::weak_ptr<AnalysableChunk> weak = weak_from_this();

    if (async)
    {
        loadingPool->addJob ([weak]
        {
            if (auto chunk = weak.lock())
            {
                chunk->refreshGuiData();
                // The chunk (and with it the pool) must never die on a pool thread: hand this
                // reference to the message thread, in case it is the last one.
                juce::MessageManager::callAsync ([last = std::move (chunk)] {});
            }
        });
        return;
    }

    if (auto chunk = weak.lock())
        chunk->refreshGuiData();
}

void AnalysableChunk::updateGuiDataFromCache (const juce::Array<std::shared_ptr<AnalysableChunk>>& chunks)
{
    if (chunks.isEmpty() || ! chunks.getFirst()->wantsDisplayData())
        return;

    // Every chunk of the process shares the pool; any chunk's reference to it will do.
    auto pool = chunks.getFirst()->loadingPool;
    const int jobs = juce::jlimit (1, chunks.size(), juce::SystemStats::getNumCpus());
    const int perJob = (chunks.size() + jobs - 1) / jobs;

    for (int first = 0; first < chunks.size(); first += perJob)
    {
        std::vector<std::weak_ptr<AnalysableChunk>> batch;
        const int end = juce::jmin (chunks.size(), first + perJob);
        batch.reserve (static_cast<size_t> (end - first));
        for (int i = first; i < end; ++i)
            batch.push_back (chunks.getReference (i));

        pool->addJob ([batch = std::move (batch)]
        {
            std::vector<std::shared_ptr<AnalysableChunk>> alive;
            alive.reserve (batch.size());
            for (const auto& weak : batch)
            {
                if (LoadingPool::endingWithJuce())
                    break;
                if (auto chunk = weak.lock())
                {
                    chunk->refreshGuiData();
                    alive.push_back (std::move (chunk));
                }
            }
            // As for a single chunk: the last references go back to the message thread.
            if (! alive.empty())
                juce::MessageManager::callAsync ([last = std::move (alive)] {});
        });
    }
}


void AnalysableChunk::refreshGuiData()
{
    // Nothing to tell when the analysable is gone. A job queued before the command line
    // turned display data off finds it off here.
    if (wantsDisplayData() && rebuildDisplayData())
        guiUpdater->triggerAsyncUpdate();
}
