/*
 * Turns the active playback regions and their analysables into the timeline's clips, redoing as
 * little work as possible. Notifications either record a change for one analysable in
 * pendingChanges or set structureChanged, and the first one after an update fires onChange.
 * updateModel then moves the old entries into an UpdatePass, which reuses, updates or rebuilds one
 * entry per analysable. Waveforms, levels and reduction curves live in caches that outlast an
 * update, and whatever an update did not mark as used is dropped at its end. Progress arrives
 * separately through updateProgress and is matched to the view models of the latest update.
 */
#include "TimelineFeed.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/timeline/spectrum/SpectralColours.h>

#include <algorithm>
#include <cmath>

namespace bq2::editor
{
namespace
{
// Compares addresses, so a region counts only if it points at these very section objects, not at
// an equal copy.
bool isUnvoiced (const SectionRegion& region)
{
    return region.section == &bq_sections::gate || region.section == &bq_sections::breath;
}

// Ranges are half-open: with 1.0 to 2.0, the time 1.0 is inside and 2.0 is not, so touching ranges
// never both claim a time.
bool contains (const std::vector<juce::Range<double>>& ranges, double t)
{
    return std::any_of (ranges.begin(), ranges.end(), [t] (const juce::Range<double>& r) { return r.getStart() <= t && t < r.getEnd(); });
}
} // namespace

// Detected regions win; the edited ones serve only while nothing has been detected. Each range is
// returned whole, so it may reach beyond the range asked for.
std::vector<juce::Range<double>> getUnvoiced (const Analysable& analysable, juce::Range<double> range)
{
    const auto& detected = analysable.getDetectedRegions (SectionRegionLane::Main);
    const auto& regions = detected.isEmpty() ? analysable.getEditedRegions (SectionRegionLane::Main) : detected;

    std::vector<juce::Range<double>> result;
    regions.forEachNodeOverlapping (range, [&] (const SectionRegionList::Node& node)
    {
        if (isUnvoiced (node.value))
            result.push_back (node.range);
    });
    return result;
}

//==============================================================================
/** One update: looks up or builds each analysable's entry once and assembles the clips. */
class TimelineFeed::UpdatePass
{
public:
    UpdatePass (TimelineFeed& f, ByAnalysable<Entry> previousEntries, bool rebuild)
        : feed (f), previous (std::move (previousEntries)), rebuildAll (rebuild)
    {
    }

    // Each analysable is settled once per pass, so several regions of one source share a view
    // model and its data. An old entry is reused as it is only if no change is pending for it.
    // With rebuildAll, no old entry is found and everything is built from nothing.
    const Entry& entryFor (const std::shared_ptr<Analysable>& analysable)
    {
        const AnalysableKey key = analysable;
        if (const auto it = built.find (key); it != built.end())
            return it->second;

        const auto old = rebuildAll ? previous.end() : previous.find (key);
        const auto pending = feed.pendingChanges.find (key);

        if (old != previous.end() && pending == feed.pendingChanges.end())
        {
            // Must come before the move: it reads the entry's key lists and marks its cached data
            // as used, otherwise the clean-up in updateModel would drop it.
            feed.takeOver (old->second);
            ++feed.reusedCount;
            return built.emplace (key, std::move (old->second)).first->second;
        }

        ++feed.rebuiltCount;
        // No pending change at this point means there is no old entry to start from, so everything
        // counts as changed.
        const auto change = pending != feed.pendingChanges.end() ? pending->second : bq_ui::ModelChange::everything();
        return built.emplace (key, feed.buildEntry (analysable, old != previous.end() ? &old->second : nullptr, change)).first->second;
    }

    // start and end are timeline seconds, while sourceOffset is in seconds of the source's own
    // file.
    void addClip (const std::shared_ptr<Analysable>& analysable, double start, double end, double sourceOffset)
    {
        const auto& entry = entryFor (analysable);
        bq_ui::timeline::Clip clip;
        clip.start = start;
        clip.end = end;
        clip.sourceOffset = sourceOffset;
        clip.viewModel = entry.viewModel;
        clip.inputWaveform = entry.inputWaveform;
        clip.outputWaveform = entry.outputWaveform;
        clip.noiseReduction = entry.noiseReduction;
        clip.sourceId = analysable->getId();
        clip.spectrumBlocks = entry.spectrumBlocks;
        clip.levelReference = entry.levelReference;
        clip.inputLevels = entry.inputLevels;
        clip.outputLevels = entry.outputLevels;
        clip.noiseRoomAmount = entry.noiseRoomAmount;
        clips.push_back (std::move (clip));
    }

    TimelineFeed& feed;
    ByAnalysable<Entry> previous;
    ByAnalysable<Entry> built;
    std::vector<bq_ui::timeline::Clip> clips;
    bool rebuildAll;
};

//==============================================================================
TimelineFeed::TimelineFeed (PluginModelObject* owner) : PluginModelObject (owner) {}

TimelineFeed::~TimelineFeed() = default;

void TimelineFeed::markDirty()
{
    const auto wasClean = ! dirty;
    dirty = true;
    if (wasClean && onChange)
        onChange();
}

// For changes that cannot be pinned to one analysable: the next update ignores all old entries.
void TimelineFeed::structureChange()
{
    structureChanged = true;
    markDirty();
}

// Collects changes per analysable until the next updateModel; repeated ones are merged, so a
// region edit followed by a parameter edit keeps both. The key is weak and does not keep the
// analysable alive. If no shared owner exists, there is nothing to key the change by and a full
// rebuild is requested instead.
void TimelineFeed::noteChange (Analysable& analysable, const bq_ui::ModelChange& change)
{
    const AnalysableKey key = analysable.weak_from_this();
    if (key.expired())
    {
        structureChange();
        return;
    }
    if (auto it = pendingChanges.find (key); it != pendingChanges.end())
        it->second.merge (change);
    else
        pendingChanges.emplace (key, change);
    markDirty();
}

void TimelineFeed::chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk)
{
    chunkGuiContentChanged (std::move (chunk));
}

// A chunk that is null or has lost its analysable cannot be traced to an entry, so it falls back
// to a full rebuild.
void TimelineFeed::chunkGuiContentChanged (std::shared_ptr<AnalysableChunk> chunk)
{
    auto analysable = chunk != nullptr ? chunk->getAnalysable() : nullptr;
    if (analysable == nullptr)
    {
        structureChange();
        return;
    }
    noteChange (*analysable, bq_ui::ModelChange::everything());
}

// The time range is ignored. Setting regionsChanged alone is what lets buildEntry take its short
// path and keep the chunk data.
void TimelineFeed::sectionRegionsChanged (Analysable* analysable, juce::Range<double>)
{
    if (analysable == nullptr)
    {
        structureChange();
        return;
    }
    bq_ui::ModelChange change;
    change.regionsChanged = true;
    noteChange (*analysable, change);
}

void TimelineFeed::parameterChanged (std::shared_ptr<Analysable> analysable, const AnalysableParameter& parameter, const juce::var&,
                                     ParameterChangeSource)
{
    if (analysable == nullptr)
    {
        structureChange();
        return;
    }
    bq_ui::ModelChange change;
    change.valuesChanged = true;
    // The parameter is remembered by address, not by value, so it has to stay alive until the next
    // update; the value is read from the analysable then.
    change.changedObjects.push_back (&parameter);
    noteChange (*analysable, change);
}

void TimelineFeed::analysablePlaybackRegionChanged() { structureChange(); }
void TimelineFeed::analysisManagerStateChanged (AnalysisManager*, bool) { structureChange(); }
void TimelineFeed::formatChanged (std::shared_ptr<Analysable>) { structureChange(); }

//==============================================================================
bq_ui::TimelineModel TimelineFeed::updateModel()
{
    dirty = false;
    usedWaveformKeys.clear();
    usedReductionCacheKeys.clear();
    rebuiltCount = 0;
    reusedCount = 0;

    UpdatePass pass (*this, std::move (entries), structureChanged);
    // A moved-from container has no guaranteed content, so it is emptied explicitly.
    entries.clear();

    bq_ui::TimelineModel model;
    const auto active = getActiveAnalysables();
    const auto current = active.isEmpty() ? nullptr : active.getFirst();
    const auto rate = getSampleRate();

    auto currentAdded = false;
    for (const auto& region : getActivePlaybackRegions())
    {
        const auto& analysable = region.analysable;
        if (analysable == nullptr || region.timelineStartSample == region.timelineEndSample)
            continue;

        // This index is in the order the regions arrive. The sort below can move the clip, so it
        // is looked up again afterwards.
        if (analysable == current && ! currentAdded)
        {
            model.currentIndex = static_cast<int> (pass.clips.size());
            currentAdded = true;
        }

        // Without a valid host rate, start and end stay 0. At 48000 Hz, samples 96000 to 240000
        // become 2.0 to 5.0 s; an end before the start is raised to the start.
        auto start = 0.0, end = 0.0;
        if (rate > 0.0)
        {
            start = static_cast<double> (region.timelineStartSample) / rate;
            end = std::max (static_cast<double> (region.timelineEndSample) / rate, start);
        }
        // The offset uses the file's own rate, which may differ from the host's: sample 22050 of a
        // 44100 Hz file is 0.5 s.
        const auto ownRate = analysable->getFileSampleRate();
        const auto offset = ownRate > 0.0 ? static_cast<double> (region.analysableStartSample) / ownRate : 0.0;
        pass.addClip (analysable, start, end, offset);
    }

    // With no usable region, the current analysable is shown alone from time 0 over its full
    // length.
    if (pass.clips.empty() && current != nullptr)
        pass.addClip (current, 0.0, std::max (current->getLengthInSeconds(), 0.0), 0.0);

    std::sort (pass.clips.begin(), pass.clips.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });

    // Clips of one analysable share a view model pointer, so the first match after sorting is its
    // earliest clip. If the current analysable has no clip, this call still builds its entry and
    // the index keeps its default.
    if (current != nullptr)
    {
        const auto& viewModel = pass.entryFor (current).viewModel;
        for (size_t i = 0; i < pass.clips.size(); ++i)
            if (pass.clips[i].viewModel == viewModel)
            {
                model.currentIndex = static_cast<int> (i);
                break;
            }
    }

    // Let go of everything this update did not use.
    std::erase_if (waveformCache, [this] (const auto& e) { return usedWaveformKeys.count (e.first) == 0; });
    // peakLevels has the same keys as waveformCache, so one set of used keys prunes both.
    std::erase_if (peakLevels, [this] (const auto& e) { return usedWaveformKeys.count (e.first) == 0; });
    std::erase_if (reductionCache, [this] (const auto& e) { return usedReductionCacheKeys.count (e.first) == 0; });
    // These caches are keyed by analysable and survive as long as this pass has an entry for it.
    // The test reads pass.built, so it has to run before that map is moved away below.
    const auto notBuilt = [&pass] (const auto& e) { return pass.built.count (e.first) == 0; };
    std::erase_if (levelReferences, notBuilt);
    std::erase_if (levelLaneSlots[0], notBuilt);
    std::erase_if (levelLaneSlots[1], notBuilt);

    viewModelIndex.clear();
    for (const auto& [key, entry] : pass.built)
        viewModelIndex.emplace (key, entry.viewModel);
    entries = std::move (pass.built);

    structureChanged = false;
    pendingChanges.clear();

    model.clips = std::move (pass.clips);
    // Has to follow the refill of viewModelIndex, so the last known progress points at the new
    // view models rather than the replaced ones.
    model.progress = mapProgressSpans();
    return model;
}

// Marks the cached data of an entry that was not rebuilt as still in use.
void TimelineFeed::takeOver (const Entry& entry)
{
    for (const auto& key : entry.usedAudio)
        usedWaveformKeys.insert (key);
    for (const auto& key : entry.usedReductionKeys)
        usedReductionCacheKeys.insert (key);
}

// Keeps the running chunks so that updateModel can map them again later; the feed does not become
// dirty.
std::vector<bq_ui::ChunkProgress> TimelineFeed::updateProgress (const AnalysisManager::Status& status)
{
    progressEntries = status.runningChunks;
    return mapProgressSpans();
}

// Skips chunks whose analysable has gone or has no entry yet. The spans hold plain pointers to
// view models that viewModelIndex owns a share of, so they must not be kept past the next update
// unless a clip still holds the model.
std::vector<bq_ui::ChunkProgress> TimelineFeed::mapProgressSpans() const
{
    std::vector<bq_ui::ChunkProgress> result;
    for (const auto& entry : progressEntries)
    {
        if (entry.analysable.expired())
            continue;
        const auto it = viewModelIndex.find (entry.analysable);
        if (it == viewModelIndex.end() || it->second == nullptr)
            continue;
        result.push_back ({ it->second.get(), entry.start, entry.end, std::clamp (entry.progress, 0.0, 1.0) });
    }
    return result;
}

//==============================================================================
TimelineFeed::Entry TimelineFeed::buildEntry (const std::shared_ptr<Analysable>& analysable, const Entry* previous,
                                              const bq_ui::ModelChange& change)
{
    // Scratch lists for this one entry. appendWaveforms and buildReductionCurve fill them, and the
    // entry takes a copy at the end so that takeOver can replay it in later updates.
    usedAudio.clear();
    usedReductionKeys.clear();

    Entry entry;
    auto* manager = getAnalysisManager();
    if (previous != nullptr && previous->viewModel != nullptr)
        entry.viewModel = bq_ui::makeSharedViewModel (bq_ui::updateViewModel (
            bq_ui::gatherModelSources (*analysable, manager, change.valuesChanged), previous->viewModel.get(), change));
    else
        entry.viewModel = bq_ui::makeSharedViewModel (bq_ui::buildViewModelFromModel (*analysable, manager));

    const auto& noiseRoomSwitch = bq_ui::getFixKindSwitch (bq_ui::FixKind::noiseRoom);
    if (previous != nullptr && ! change.valuesChanged && ! change.contentChanged
        && ! change.touches ({ &bq_params::noiseReverbGain, &noiseRoomSwitch }))
    {
        // The regions alone changed: every piece of chunk data stays as it was.
        auto viewModel = entry.viewModel;
        // The copy overwrites the view model too, which is why the new one is set aside first and
        // put back. takeOver is needed because nothing below will mark the cached data as used.
        entry = *previous;
        entry.viewModel = std::move (viewModel);
        takeOver (entry);
        return entry;
    }

    const auto* noiseLane = entry.viewModel->findLane (static_cast<int> (bq_ui::LaneId::noiseRoom));
    const auto noiseOn = noiseLane != nullptr && noiseLane->enabled;
    // A missing or disabled lane gives 0, whatever the parameter holds.
    entry.noiseRoomAmount = noiseOn ? static_cast<float> (static_cast<double> (analysable->getParameterValue (bq_params::noiseReverbGain)))
                                    : 0.0f;
    // A drawn curve counts only while the lane is enabled and edited; null selects the constant
    // amount. It points into this entry's view model.
    const auto* drawn = noiseOn && noiseLane->edited ? &entry.viewModel->noiseRoomCurve : nullptr;

    const auto rate = analysable->getFileSampleRate();
    std::vector<PeakRecord> inputRecords, outputRecords;
    std::vector<bq_ui::timeline::LevelReferenceEstimator::ChunkLevels> chunkLevels;

    for (const auto& chunk : analysable->getChunks())
    {
        if (chunk == nullptr)
            continue;
        // own bounds what is shown of the chunk, while dataStart is the time at which its stored
        // data begins. Both are needed to place data that starts before the shown part.
        const auto own = chunk->getTimeRange (false);
        const auto dataStart = chunk->getTimeRange (true).getStart();

        bool analysed = false;
        PeakData inputPeaks, outputPeaks;
        std::uint64_t inputId = 0, outputId = 0, voiceId = 0;
        std::shared_ptr<const std::vector<double>> levels, noise;
        std::shared_ptr<const std::vector<float>> frames;
        {
            // Pointers and ids are copied together so they belong to one state of the cache, and
            // the slower work below runs after it has been released.
            const auto cache = chunk->lockAnalysisCache();
            outputPeaks = cache->processedPeaks;
            inputPeaks = cache->dryPeaks;
            analysed = ! cache->rideCurveDb.isEmpty() || outputPeaks != nullptr;
            inputId = cache->dryDisplayVersion;
            outputId = cache->processedDisplayVersion;
            voiceId = cache->cleanedDisplayVersion;
            levels = cache->dryFrameEnergies;
            noise = cache->cleanedFrameEnergies;
            frames = cache->processedFrameLevels;
        }
        inputRecords.push_back ({ inputPeaks, own.getStart(), own.getEnd(), dataStart, analysed });
        outputRecords.push_back ({ outputPeaks, own.getStart(), own.getEnd(), dataStart, analysed });

        // Recorded for every non-null chunk, even one without a result; data and the frame range
        // are filled in only when processed frames exist.
        bq_ui::timeline::LevelReferenceEstimator::ChunkLevels levelsRecord;
        levelsRecord.start = own.getStart();
        levelsRecord.resultId = static_cast<std::int64_t> (inputId);
        levelsRecord.analysed = analysed;

        // An id of 0 means there is no input result to draw, and the frame times below divide by
        // the rate.
        if (inputId != 0 && rate > 0.0)
        {
            bq_ui::timeline::SpectrumBlock block;
            block.start = own.getStart();
            block.end = own.getEnd();
            block.dataStart = dataStart;
            block.firstFrameTime = dataStart + 2048.0 / rate;
            // The hop is 20 ms rounded to whole samples, then turned back into seconds: 44100 Hz
            // gives 882 samples. The minimum of one sample keeps later divisions by the hop valid.
            block.hop = std::max (std::nearbyint (rate * 20.0 / 1000.0), 1.0) / rate;
            block.inputId = inputId;
            block.outputId = outputId;
            block.voiceId = voiceId;
            block.source = makeSpectrumSource (chunk);

            if (noise != nullptr)
                entry.noiseReduction.push_back (buildReductionCurve (block, levels, noise, entry.noiseRoomAmount, drawn));
            if (frames != nullptr && outputId != 0)
            {
                levelsRecord.data = frames;
                // Picks the first frame at or after the block's start: start 1.0, first frame at
                // 0.55 and hop 0.02 give 22.5, so frame 23 at 1.01 s. The end frame is found the
                // same way and is exclusive.
                levelsRecord.firstFrame = static_cast<int> (std::ceil ((block.start - block.firstFrameTime) / block.hop));
                levelsRecord.endFrame = std::max (levelsRecord.firstFrame,
                                                  static_cast<int> (std::ceil ((block.end - block.firstFrameTime) / block.hop)));
            }
            // Moves the block away, so the curve and frame range above have to be computed first.
            entry.spectrumBlocks.push_back (std::move (block));
        }
        chunkLevels.push_back (std::move (levelsRecord));
    }

    // The estimator is created on first use and kept between updates, so it is fed the new chunks
    // rather than started afresh.
    entry.levelReference = levelReferences[analysable].update (chunkLevels);
    entry.inputLevels = buildLevelLane (analysable, inputRecords, false);
    entry.outputLevels = buildLevelLane (analysable, outputRecords, true);
    appendWaveforms (inputRecords, rate, entry.inputWaveform);
    appendWaveforms (outputRecords, rate, entry.outputWaveform);

    entry.usedAudio = usedAudio;
    entry.usedReductionKeys = usedReductionKeys;
    return entry;
}

void TimelineFeed::appendWaveforms (const std::vector<PeakRecord>& records, double sampleRate, std::vector<bq_ui::WaveformSource>& list)
{
    for (const auto& record : records)
    {
        if (record.peaks == nullptr || record.peaks->empty())
            continue;

        // A cached source fits only if bounds, data start and rate all still match; the same peaks
        // in a resized chunk get a new one.
        auto it = waveformCache.find (record.peaks);
        if (it == waveformCache.end() || it->second.start != record.start || it->second.end != record.end
            || it->second.dataStart != record.dataStart || it->second.sampleRate != sampleRate)
            it = waveformCache.insert_or_assign (record.peaks, bq_ui::WaveformSource (record.start, record.end, record.dataStart,
                                                                                     sampleRate, record.peaks))
                     .first;

        usedWaveformKeys.insert (record.peaks);
        usedAudio.push_back (record.peaks);
        list.push_back (it->second);
    }
}

// Gives one reduction value per frame inside the block. A drawn curve supplies the amount frame by
// frame; otherwise one constant amount applies and the result is cached. Missing data or a hop
// that is not positive gives a segment without values.
bq_ui::CurveSegment TimelineFeed::buildReductionCurve (const bq_ui::timeline::SpectrumBlock& block, const FrameData& levelData,
                                                       const FrameData& noiseData, float amount,
                                                       const std::vector<bq_ui::CurveSegment>* drawn)
{
    bq_ui::CurveSegment segment;
    segment.start = 0.0;
    segment.step = block.hop;
    if (levelData == nullptr || noiseData == nullptr || ! (block.hop > 0.0))
        return segment;

    const auto& levels = *levelData;
    const auto& noise = *noiseData;
    // Only frames present in both lists can be compared. The clamps keep first and last within
    // them, and last never falls below first, so a block outside the data yields an empty span.
    const auto n = static_cast<long> (std::min (levels.size(), noise.size()));
    const auto first = std::clamp (static_cast<long> (std::ceil ((block.start - block.firstFrameTime) / block.hop)), 0L, n);
    const auto last = std::clamp (static_cast<long> (std::ceil ((block.end - block.firstFrameTime) / block.hop)), first, n);
    // Each value covers one hop centred on its frame, hence the half hop: first frame 0 at 10.04 s
    // with hop 0.02 starts the segment at 10.03 s.
    segment.start = static_cast<double> (first) * block.hop + block.firstFrameTime - block.hop / 2.0;

    if (drawn != nullptr && ! drawn->empty())
    {
        // Not cached, since the drawn curve can change while the frame data stays the same. Where
        // the curve has no value, the constant amount is used.
        for (auto i = first; i < last; ++i)
        {
            const auto t = static_cast<double> (i) * block.hop + block.firstFrameTime;
            const auto keep = bq_ui::timeline::curveValueAt (*drawn, t).value_or (amount);
            segment.values.push_back (bq_ui::timeline::reductionDb (static_cast<float> (levels[static_cast<size_t> (i)]),
                                                                    static_cast<float> (noise[static_cast<size_t> (i)]), keep));
        }
        return segment;
    }

    const ReductionKey key { levelData, noiseData };
    auto it = reductionCache.find (key);
    // One result is kept per pair of data; a different amount replaces it. All n frames are
    // computed, not just the shown ones, so moving the chunk's bounds only takes another slice.
    if (it == reductionCache.end() || it->second.first != amount)
    {
        std::vector<float> values (static_cast<size_t> (n));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = bq_ui::timeline::reductionDb (static_cast<float> (levels[i]), static_cast<float> (noise[i]), amount);
        it = reductionCache.insert_or_assign (key, std::pair (amount, std::move (values))).first;
    }
    usedReductionCacheKeys.insert (key);
    usedReductionKeys.push_back (key);
    segment.values.assign (it->second.second.begin() + first, it->second.second.begin() + last);
    return segment;
}

std::shared_ptr<const bq_ui::timeline::LevelTable> TimelineFeed::buildLevelLane (const std::shared_ptr<Analysable>& analysable,
                                                                                 const std::vector<PeakRecord>& records, bool output)
{
    // Input and output have separate slots per analysable. Without a valid file rate no block
    // length can be worked out, so the slot is returned as it stands.
    auto& slot = levelLaneSlots[output ? 1 : 0][analysable];
    const auto rate = analysable->getFileSampleRate();
    if (! (rate > 0.0))
        return slot;

    const auto bytesPerBlock = bq_ui::timeline::levelBlockSize (rate);
    const auto blockSeconds = bytesPerBlock * samplesPerPeakByte / rate;

    auto table = std::make_shared<bq_ui::timeline::LevelTable>();
    for (const auto& record : records)
    {
        if (record.peaks == nullptr)
            continue;

        auto it = peakLevels.find (record.peaks);
        if (it == peakLevels.end())
            it = peakLevels.emplace (record.peaks, bq_ui::timeline::peaksToLevels (*record.peaks, bytesPerBlock)).first;

        // Unvoiced ranges are left out only for analysed chunks; the others contribute every block
        // inside their bounds.
        const auto unvoiced = record.analysed ? getUnvoiced (*analysable, { record.start, record.end }) : std::vector<juce::Range<double>>();
        const auto& levels = it->second;
        for (size_t i = 0; i < levels.size(); ++i)
        {
            // A block is judged by its centre: with blocks of 0.1 s and data starting at 2.0 s,
            // block 3 sits at 2.35 s. As the bounds are half-open, data overlapping between
            // adjoining chunks is not counted twice.
            const auto centre = (static_cast<double> (i) + 0.5) * blockSeconds + record.dataStart;
            if (centre < record.start || centre >= record.end || contains (unvoiced, centre))
                continue;
            table->add (levels[i], record.analysed);
        }
    }
    // Must happen after the last add and before storing, because the table is handed out as
    // read-only from then on.
    table->finish();
    return bq_ui::timeline::storeLevelTable (slot, std::move (table));
}
} // namespace bq2::editor
