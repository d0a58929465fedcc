// Saving and restoring an analysis: the persisted message, the older stream form and cloning.
#include "Analysable.h"

#include "ProcessedFileCopier.h"

#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/plosive/DetectionCache.h>
#include <Brisquel/state/LegacyStream.h>
#include <Brisquel/state/ParameterMigration.h>
#include <Brisquel/state/StoredAnalysisCounts.h>

#include <proto/brisquel_state.pb.h>

#include <qv_util/qv_util.h>

#include <cmath>
#include <stdexcept>

namespace
{
constexpr int streamVersion = 1;
constexpr const char* processedName = "processed_audio.wav";
const juce::Identifier plosiveUserAdded ("PlosiveUserAdded");
const juce::Identifier sibilanceDetectionMethod ("SibilanceDetectionMethod");
const juce::Identifier sibilanceStrength ("SibilanceStrength");
constexpr int currentSibilanceDetectionMethod = 3;

// A stored format is outside input: beyond these it cannot describe a real recording, and
// cutting chunks from it would only exhaust memory. The floor is the importer's: a header
// names a whole rate of 1 Hz or more, and what the window opens and saves, it opens again.
constexpr double minSampleRate = 1.0;
constexpr double maxSampleRate = 1536000.0;
constexpr juce::int64 maxChannels = 1024;
constexpr double maxSeconds = 7.0 * 24.0 * 3600.0;
// A lane's regions come from detectors that step through the audio by 5 ms at the finest and
// from edits of 30 ms at the least: no recording's lane holds one per millisecond.
constexpr double maxRegionsPerSecond = 1000.0;
constexpr juce::int64 regionsOfAnyRecording = 64;
// The smallest chunk record of the older stream (version 1 of every record inside it).
constexpr int minChunkRecordBytes = 64;
constexpr int maxChunkRecords = 1 << 20;

/** No rate stored goes with no audio; a rate that is stored is one a recording can have, or
    every conversion of its samples to seconds and back overflows. */
bool isPlausibleFormat (juce::int64 length, double rate, juce::int64 channels)
{
    const bool noFormat = rate == 0.0 && length == 0;
    const bool plausibleRate = std::isfinite (rate) && rate >= minSampleRate && rate <= maxSampleRate;
    return (noFormat || plausibleRate) && channels >= 0 && channels <= maxChannels && length >= 0
        && static_cast<double> (length) <= juce::jmax (rate, 1.0) * maxSeconds;
}

// Stored paths are outside text: broken UTF-8 reads as "not stored".
juce::String fromUtf8 (const std::string& text)
{
    return qv_util::stringFromUtf8 (text).value_or (juce::String());
}

/** A clone reads the source's result paths: those inside the source folder now lie in the
    copy's folder, under the same relative path. */
void rebase (std::string& stored, const juce::File& from, const juce::File& to)
{
    const auto path = fromUtf8 (stored);
    if (path.isEmpty() || ! qv_util::folders::isFullPathFromOutside (path))
        return;
    const juce::File file (path);
    if (! qv_util::folders::isLongerThanAnyRealPath (file) && file.isAChildOf (from))
        stored = to.getChildFile (file.getRelativePathFrom (from)).getFullPathName().toStdString();
}

void rebaseCachePaths (brisquel::ChunkAnalysisCache& cache, const juce::File& from, const juce::File& to)
{
    rebase (*cache.mutable_cleaned_voice_file(), from, to);
    rebase (*cache.mutable_bandwidth_extension_file(), from, to);
    if (cache.has_head_overlap())
        rebase (*cache.mutable_head_overlap()->mutable_cache_file(), from, to);
    if (cache.has_tail_overlap())
        rebase (*cache.mutable_tail_overlap()->mutable_cache_file(), from, to);
}

void copyFolderContent (const juce::File& source, const juce::File& target)
{
    target.createDirectory();
    for (const auto& entry : source.findChildFiles (juce::File::findFilesAndDirectories, false))
    {
        // A link could lead out of the cache roots.
        if (entry.isSymbolicLink())
            continue;
        const auto destination = target.getChildFile (entry.getFileName());
        const bool copied = entry.isDirectory() ? entry.copyDirectoryTo (destination) : entry.copyFileTo (destination);
        if (! copied)
            qv_util::logError ("Analysable::fromProto - Could not copy " + entry.getFullPathName() + " to " + destination.getFullPathName());
    }
}

bool isPlosiveNotAddedByUser (const SectionRegion& region)
{
    return region.isPlosive() && ! static_cast<bool> (region.getDataProperty (plosiveUserAdded, false));
}

/** Whether a stored tree says that its sibilants were found by the current method. */
bool foundByCurrentSibilanceMethod (const juce::ValueTree& stored)
{
    return stored.isValid() && stored.hasProperty (sibilanceDetectionMethod)
        && Analysable::getSibilanceDetectionMethod (stored) == currentSibilanceDetectionMethod;
}

/** Sibilants of the current method were once stored without a strength, like those of
    earlier methods: they get the strength 1 that detection gives them now, so that a restore
    does not take them for sibilants of an earlier method and rebuild what was saved. Nothing
    that plays changes: 1 is the strength of a region without one. */
void markSibilantsOfCurrentMethod (std::initializer_list<SectionRegionList*> lists)
{
    for (auto* list : lists)
        list->forEachNode ([] (SectionRegionList::Node& node)
        {
            if (node.value.isUneditedDetectedSibilance())
                node.value.setDataProperty (sibilanceStrength, 1.0);
        });
}
} // namespace

//==============================================================================
std::shared_ptr<Analysable> Analysable::createFromState (const juce::String& newId, PluginModelObject* parent, const juce::File& file,
                                                         const brisquel::AnalysableState& state, const juce::File& folder,
                                                         bool fromOtherAnalysable)
{
    return createFromStateReading (newId, parent, DryAudioFile (file), state, folder, fromOtherAnalysable);
}

std::shared_ptr<Analysable> Analysable::createFromState (const juce::String& newId, PluginModelObject* parent, const DryAudioFile& dry,
                                                         const brisquel::AnalysableState& state, const juce::File& folder)
{
    return createFromStateReading (newId, parent, dry, state, folder, false);
}

std::shared_ptr<Analysable> Analysable::createFromStateReading (const juce::String& newId, PluginModelObject* parent,
                                                                const DryAudioFile& dry, const brisquel::AnalysableState& state,
                                                                const juce::File& folder, bool fromOtherAnalysable)
{
    // The state names the cache folder to keep; a fresh one is made only when it does not.
    auto analysable = adopt (new Analysable (newId, parent, folder, false));
    analysable->presetFileManager = std::make_shared<AnalysablePresetFileManager> (analysable);
    analysable->dryAudio = dry;
    analysable->dryFileInfo = dry.readInfo();
    analysable->fromProto (state, fromOtherAnalysable);
    return analysable;
}

std::shared_ptr<Analysable> Analysable::clone()
{
    const auto newId = id + "_cloned_" + juce::Uuid().toString();
    auto copy = adopt (new Analysable (newId, getParent(), {}));
    copy->dryAudio = dryAudio;
    copy->presetFileManager = std::make_shared<AnalysablePresetFileManager> (copy);
    copy->dryFileInfo = dryFileInfo;

    brisquel::AnalysableState state;
    toProto (state);
    copy->fromProto (state, true);
    return copy;
}

//==============================================================================
void Analysable::lufsInfoToProto (const qv_dsp::LufsInfo& info, brisquel::LufsInfo& message)
{
    message.set_max_short_term_lufs (info.maxShortTermLoudness);
    message.set_max_momentary_lufs (info.maxMomentaryLoudness);
    message.set_integrated_lufs (info.integratedLoudness);
    message.set_loudness_range_start (info.loudnessRangeStart);
    message.set_loudness_range_end (info.loudnessRangeEnd);
    message.set_loudness_range (info.loudnessRange);
    message.set_duration_seconds (info.durationSeconds);
    message.clear_channel_loudness();
    for (auto v : info.channelLoudness)
        message.add_channel_loudness (v);
}

void Analysable::lufsInfoFromProto (const brisquel::LufsInfo& message, qv_dsp::LufsInfo& info)
{
    info.maxShortTermLoudness = message.max_short_term_lufs();
    info.maxMomentaryLoudness = message.max_momentary_lufs();
    info.integratedLoudness = message.integrated_lufs();
    info.loudnessRangeStart = message.loudness_range_start();
    info.loudnessRangeEnd = message.loudness_range_end();
    info.loudnessRange = message.loudness_range();
    info.durationSeconds = message.duration_seconds();
    info.channelLoudness.assign (message.channel_loudness().begin(), message.channel_loudness().end());
}

void Analysable::migrateParameters()
{
    ::migrateParameters (parameterState);
}

//==============================================================================
void Analysable::toProto (brisquel::AnalysableState& state)
{
    wasSaved = true;
    markCacheAsUsed();

    state.set_parameter_tree_xml (storedParameterXml.get());
    state.set_length_in_samples (lengthInSamples);
    state.set_sample_rate (sampleRate);
    state.set_num_channels (static_cast<juce::int32> (numChannels));
    state.set_cache_folder (cacheFolder.getFullPathName().toStdString());

    // Despite the field names, field 6 (section_regions) holds the Main lane as the user left
    // it and field 11 (edited_section_regions) the detected one, as every stored state has
    // them; fromProto reads them the same way.
    editedList (SectionRegionLane::Main).toProto (*state.mutable_section_regions());
    if (const auto& plosives = editedList (SectionRegionLane::Plosive); ! plosives.isEmpty())
        plosives.toProto (*state.mutable_spot_regions());
    else
        state.clear_spot_regions();

    state.clear_detected_ranges();
    for (const auto& range : plosiveCoveredRanges)
    {
        auto* entry = state.add_detected_ranges();
        entry->set_start_seconds (range.getStart());
        entry->set_end_seconds (range.getEnd());
    }

    detectedList (SectionRegionLane::Main).toProto (*state.mutable_edited_section_regions());
    detectedList (SectionRegionLane::Plosive).toProto (*state.mutable_edited_spot_regions());

    if (lufsInfo.has_value())
        lufsInfoToProto (*lufsInfo, *state.mutable_lufs_info());
    else
        state.clear_lufs_info();

    // A chunk in its processing has left the queue, but its results are not in: it is stored
    // as queued, or the restored analysis would never finish it.
    auto* manager = getAnalysisManager();
    const auto inProcessing = manager != nullptr ? manager->getState().chunkInAlgorithmicProcessing : nullptr;

    state.clear_chunks();
    const auto all = getChunks();
    state.mutable_chunks()->Reserve (all.size());
    for (const auto& chunk : all)
    {
        auto& entry = *state.add_chunks();
        chunk->toProto (entry);
        if (chunk == inProcessing)
            entry.set_queued_for_analysis (true);
    }
}

void Analysable::fromProto (const brisquel::AnalysableState& state, bool fromOtherAnalysable)
{
    const analysis_files::ScopedCacheRoots roots;
    stopProcessedFileCopier();
    const auto oldState = parameterState.createCopy();

    bool plosiveParametersMissing = false;
    bool mouthNoiseNeedsProcessing = false;
    const auto tree = legacy_stream::parseParameterTree (state.parameter_tree_xml());
    const bool sibilantsOfCurrentMethod = foundByCurrentSibilanceMethod (tree);
    if (tree.isValid())
    {
        parameterState = tree;
        plosiveParametersMissing = ! tree.hasProperty (bq_params::plosiveAmount.getId());
        mouthNoiseNeedsProcessing = ! tree.hasProperty (bq_params::mouthNoiseMethod.getId())
                                 && static_cast<bool> (getParameterValue (*bq_sections::mouthNoise.getEnableParameter()));
        migrateParameters();
        applyAllParameterValues();
    }
    else
    {
        qv_util::logError ("Analysable::fromProto - The stored parameter tree could not be read; the parameters stay as they are.");
    }

    restoredFromState = true;

    bool formatChanged = false;
    if (takeStoredFormat (state.length_in_samples(), state.sample_rate(), state.num_channels(), "Analysable::fromProto"))
        formatChanged = setFormat (state.length_in_samples(), state.sample_rate(), static_cast<juce::uint32> (state.num_channels()));

    // A folder that another living analysis works in (a second document opened from the same
    // archive) is copied, not shared: nothing one document does may change another's audio.
    const auto storedPath = fromUtf8 (state.cache_folder());
    const auto copyStored = fromOtherAnalysable || isLiveCacheFolderOfAnother (storedPath);
    const auto storedLocation = takeStoredCacheLocation (storedPath, copyStored, "Analysable::fromProto");
    makePendingAnalysisFolder();
    // Copied results keep their paths relative to the folder they were copied from.
    const auto rebaseFrom = copyStored && storedLocation.isDirectory() ? storedLocation : juce::File();
    markCacheAsUsed();

    editedList (SectionRegionLane::Main).fromProto (state.section_regions());
    initialiseSectionRegions();

    if (state.has_spot_regions())
        editedList (SectionRegionLane::Plosive).fromProto (state.spot_regions());
    else
        editedList (SectionRegionLane::Plosive).clear();

    plosiveCoveredRanges.clear();
    for (const auto& range : state.detected_ranges())
        plosiveCoveredRanges.add ({ range.start_seconds(), juce::jmax (range.end_seconds(), range.start_seconds()) });

    if (state.detected_ranges_size() == 0 && state.sample_rate() > 0.0)
    {
        bool hasDetectedPlosive = false;
        editedList (SectionRegionLane::Plosive).forEachNode ([&] (const SectionRegionList::Node& node)
        {
            hasDetectedPlosive = hasDetectedPlosive || isPlosiveNotAddedByUser (node.value);
        });
        if (hasDetectedPlosive)
            plosiveCoveredRanges.add ({ 0.0, juce::jmax (0.0, static_cast<double> (state.length_in_samples()) / state.sample_rate()) });
    }

    if (state.has_edited_section_regions())
    {
        detectedList (SectionRegionLane::Main).fromProto (state.edited_section_regions());
        initialiseSectionRegions();
    }
    if (state.has_edited_spot_regions())
        detectedList (SectionRegionLane::Plosive).fromProto (state.edited_spot_regions());
    rebuildDetectedLanes (! state.has_edited_section_regions(), ! state.has_edited_spot_regions());

    if (plosiveDetectionCache != nullptr)
        plosiveDetectionCache->clear();
    lufsInfo.reset();
    if (state.has_lufs_info())
    {
        qv_dsp::LufsInfo info;
        lufsInfoFromProto (state.lufs_info(), info);
        lufsInfo = std::move (info);
    }

    removeChunksFromManager();
    if (state.chunks_size() != getChunks().size())
        createChunks();

    const bool processedExists = getProcessedFile().existsAsFile();
    if (! processedExists)
        initProcessedFileAsync();

    const auto all = getChunks();
    const bool chunksRead = state.chunks_size() == all.size();
    if (chunksRead)
    {
        // Every chunk reads into a fresh cache of the analysis folder: look at it once for all.
        const auto analysisFolder = getAnalysisFolder();
        const bool analysisFolderExists = analysisFolder.isDirectory();
        for (int i = 0; i < all.size(); ++i)
        {
            const auto& chunk = all.getReference (i);
            try
            {
                if (rebaseFrom != juce::File())
                {
                    brisquel::AnalysableChunkState entry (state.chunks (i));
                    rebaseCachePaths (*entry.mutable_analysis_cache(), rebaseFrom, cacheFolder);
                    chunk->fromProto (entry, analysisFolder, analysisFolderExists);
                }
                else
                {
                    chunk->fromProto (state.chunks (i), analysisFolder, analysisFolderExists);
                }
            }
            catch (const std::exception& e)
            {
                // The chunk keeps its fresh cache and is analysed again.
                qv_util::logError ("Analysable::fromProto - Chunk " + juce::String (i) + " could not be restored: " + e.what());
                queueChunks ({ chunk });
            }
        }
    }
    else
    {
        qv_util::logError ("Analysable::fromProto: Chunk count mismatch. Expected " + juce::String (all.size()) + ", got "
                           + juce::String (state.chunks_size()));
    }

    if (sibilantsOfCurrentMethod)
        markSibilantsOfCurrentMethod ({ &editedList (SectionRegionLane::Main), &detectedList (SectionRegionLane::Main) });
    const bool sibilanceRebuild = flagSibilanceRegionRebuild();

    if (processedExists)
    {
        AnalysableChunk::updateGuiDataFromCache (all);
        // Chunks that got none of the stored results would otherwise never be analysed.
        if (plosiveParametersMissing || sibilanceRebuild || mouthNoiseNeedsProcessing || ! chunksRead)
            queueChunksInRange (std::nullopt);
    }
    else
    {
        queueChunksInRange (std::nullopt);
    }

    notifyChangedParameters (oldState);

    if (processedExists && storedLocation != juce::File() && storedLocation.existsAsFile())
        notifyAllChunksAudioContentChanged();
    if (formatChanged)
        notifyFormatChanged();
}

//==============================================================================
bool Analysable::takeStoredFormat (juce::int64 length, double rate, juce::int64 channels, const char* origin)
{
    const bool plausible = isPlausibleFormat (length, rate, channels);
    if (! plausible)
        qv_util::logError (juce::String (origin) + " - Ignoring an implausible stored format: length=" + juce::String (length)
                           + " sampleRate=" + juce::String (rate) + " numChannels=" + juce::String (channels));
    return plausible;
}

juce::String Analysable::findImpossibleStoredState (const stored_analysis::Counts& counts, juce::int64 recordingLength,
                                                     double recordingRate)
{
    const auto length = counts.lengthInSamples;
    const auto rate = counts.sampleRate;
    // A recording has audio: "no format" is none of its formats.
    if (! isPlausibleFormat (length, rate, counts.numChannels) || length <= 0 || counts.numChannels <= 0)
    {
        const auto channels = counts.numChannels == 1 ? juce::String ("1 channel") : juce::String (counts.numChannels) + " channels";
        return "stores an audio format that no recording has: " + juce::String (rate) + " Hz, " + channels + ", "
               + juce::String (length) + " samples";
    }

    return findMoreThanItsRecordingHolds (counts, recordingLength, recordingRate);
}

juce::String Analysable::findMoreThanItsRecordingHolds (const stored_analysis::Counts& counts, juce::int64 recordingLength,
                                                        double recordingRate)
{
    // Bounded by the recording as it is, not by what the state claims of it; a recording that
    // cannot be measured holds no audio.
    const bool hasAudio = recordingLength > 0 && isPlausibleFormat (recordingLength, recordingRate, 1);
    const auto seconds = hasAudio ? static_cast<double> (recordingLength) / recordingRate : 0.0;
    const auto recording = "a recording of " + juce::String (seconds, 1) + " s";
    const auto chunkLength = hasAudio ? getChunkLength (recordingRate) : 0;
    const auto chunks = chunkLength > 0 ? (recordingLength + chunkLength - 1) / chunkLength : 0;
    if (counts.chunks > chunks)
        return "holds " + juce::String (counts.chunks) + " chunks of analysis, where " + recording + " has "
               + juce::String (chunks);

    const auto regions = regionsOfAnyRecording + static_cast<juce::int64> (seconds * maxRegionsPerSecond);
    const auto most = " where " + recording + " holds at most " + juce::String (regions);
    if (counts.regionsInFullestLane > regions)
        return "holds " + juce::String (counts.regionsInFullestLane) + " regions in one lane," + most;
    if (counts.detectedRanges > regions)
        return "holds " + juce::String (counts.detectedRanges) + " detected ranges," + most;

    // A chunk's curve has one value per 10 ms slice (the rate times the float 0.01, truncated)
    // of the chunk with its overlaps, which never reach past the recording.
    const auto slice = hasAudio ? juce::jmax (juce::int64 (1), static_cast<juce::int64> (recordingRate * 0.01f)) : juce::int64 (1);
    const auto values = hasAudio ? (recordingLength + slice - 1) / slice + 1 : 0;
    if (counts.valuesInLongestCurve > values)
        return "holds a curve of " + juce::String (counts.valuesInLongestCurve) + " values in one chunk, where " + recording
               + " holds at most " + juce::String (values);

    return stored_analysis::findLargerTreeThanTheParametersMake (counts.parameterTree);
}

bool Analysable::isLiveCacheFolderOfAnother (const juce::String& storedPath) const
{
    if (storedPath.isEmpty() || ! juce::File::isAbsolutePath (storedPath))
        return false;
    const juce::File location (storedPath);
    // A folder outside the roots is refused on the adopting path, which says so.
    return location != cacheFolder && location.isDirectory() && isAcceptableCacheFolder (location) && isCacheFolderInUse (location);
}

juce::File Analysable::takeStoredCacheLocation (const juce::String& stored, bool fromOtherAnalysable, const char* origin)
{
    const juce::String where (origin);
    if (stored.isEmpty())
        return {};

    if (! qv_util::folders::isFullPathFromOutside (stored))
    {
        qv_util::logError (where + " - Ignoring a stored cache folder that is not a full path: " + stored);
        return {};
    }

    const juce::File location (stored);

    if (location.existsAsFile())
    {
        // Older states named the processed file itself. Only a file of the product's own caches
        // is ever moved: a state must not be able to take some other file of the user's.
        if (! analysis_files::isInsideCacheRoots (location))
        {
            qv_util::logError (where + " - Not moving a stored file outside the cache folders: " + location.getFullPathName());
            return {};
        }

        const auto target = getProcessedFile();
        if (location != target)
        {
            cacheFolder.createDirectory();
            target.deleteFile();
            if (! location.moveFileTo (target))
                qv_util::logError (where + " - Could not move the stored processed file " + location.getFullPathName() + " to "
                                   + target.getFullPathName());
        }
        return location;
    }

    if (fromOtherAnalysable)
    {
        if (! location.isDirectory())
            return {};
        if (! isAcceptableCacheFolder (location))
        {
            qv_util::logError (where + " - Not copying a stored cache folder outside the cache roots: " + location.getFullPathName());
            return {};
        }
        if (location != cacheFolder)
            copyFolderContent (location, cacheFolder);
        return location;
    }

    if (location == cacheFolder)
        return location;

    if (! isAcceptableCacheFolder (location))
    {
        qv_util::logError (where + " - Refusing a stored cache folder outside the cache roots: " + location.getFullPathName());
        return {};
    }

    // The current folder was made fresh for this analysis; it is never one of another
    // living analysis, nor a folder outside the roots.
    unregisterCacheFolder();
    if (isAcceptableCacheFolder (cacheFolder) && ! isCacheFolderInUse (cacheFolder))
        cacheFolder.deleteRecursively();
    cacheFolder = location;
    registerCacheFolder();
    ensureAnalysisFolder();
    return location;
}

void Analysable::removeChunksFromManager()
{
    if (auto* manager = getAnalysisManager())
        for (auto& chunk : getChunks())
            manager->removeFromQueueOrCancelAnalysis (chunk);
}

void Analysable::notifyChangedParameters (const juce::ValueTree& before)
{
    for (const auto* parameter : AnalysableParameter::getAll())
        if (getParameterValue (before, *parameter) != getParameterValue (*parameter))
            notifyParameterChanged (*parameter, ParameterChangeSource::loaded);
}

//==============================================================================
void Analysable::serialise (juce::OutputStream& stream)
{
    wasSaved = true;

    stream.writeInt (streamVersion);
    stream.writeString (parameterState.toXmlString());
    stream.writeInt64 (lengthInSamples);
    stream.writeDouble (sampleRate);
    stream.writeInt (static_cast<int> (numChannels));
    stream.writeString (cacheFolder.getFullPathName());
    legacy_stream::writeSectionRegionList (stream, editedList (SectionRegionLane::Main));

    stream.writeBool (lufsInfo.has_value());
    if (lufsInfo.has_value())
        lufsInfo->serialise (stream);

    const auto all = getChunks();
    stream.writeInt (all.size());
    for (const auto& chunk : all)
        chunk->serialise (stream);
}

void Analysable::deserialise (juce::InputStream& stream)
{
    const analysis_files::ScopedCacheRoots roots;
    stopProcessedFileCopier();

    const auto version = stream.readInt();
    if (version != streamVersion)
    {
        qv_util::logWarning ("Analysable::deserialise - Ignoring a stored analysis of version " + juce::String (version));
        return;
    }

    const auto oldState = parameterState.createCopy();
    const auto tree = legacy_stream::parseParameterTree (qv_util::readZeroTerminatedBytes (stream));
    const bool sibilantsOfCurrentMethod = foundByCurrentSibilanceMethod (tree);
    if (tree.isValid())
    {
        parameterState.copyPropertiesAndChildrenFrom (tree, nullptr);
        migrateParameters();
    }
    else
    {
        qv_util::logError ("Analysable::deserialise - The stored parameter tree could not be read; the parameters stay as they are.");
    }
    markAsRestored();

    const auto length = stream.readInt64();
    const auto rate = stream.readDouble();
    const auto channels = stream.readInt();
    bool formatChanged = false;
    if (takeStoredFormat (length, rate, channels, "Analysable::deserialise"))
        formatChanged = setFormat (length, rate, static_cast<juce::uint32> (channels));

    const auto storedLocation = takeStoredCacheLocation (qv_util::readUtf8StringOrEmpty (stream, "Analysable::deserialise"), false, "Analysable::deserialise");
    makePendingAnalysisFolder();
    markCacheAsUsed();

    // The one stored lane is the Main lane as the user left it; the detected lanes follow
    // from it, as for a message without them.
    auto& main = editedList (SectionRegionLane::Main);
    const bool regionsRead = legacy_stream::readSectionRegionList (stream, main);
    editedList (SectionRegionLane::Plosive).clear();
    plosiveCoveredRanges.clear();
    initialiseSectionRegions();
    rebuildDetectedLanes (true, true);

    lufsInfo.reset();
    if (regionsRead && stream.readBool())
    {
        qv_dsp::LufsInfo info;
        info.deserialise (stream);
        lufsInfo = std::move (info);
    }

    removeChunksFromManager();
    const auto count = regionsRead ? legacy_stream::readCount (stream, minChunkRecordBytes, maxChunkRecords, "Analysable::deserialise") : -1;
    if (count != getChunks().size())
        createChunks();

    const bool processedExists = getProcessedFile().existsAsFile();
    if (! processedExists)
        initProcessedFileAsync();

    const auto all = getChunks();
    const bool chunksRead = count == all.size();
    if (chunksRead)
    {
        const auto analysisFolder = getAnalysisFolder();
        const bool analysisFolderExists = analysisFolder.isDirectory();
        for (auto& chunk : all)
            chunk->deserialise (stream, analysisFolder, analysisFolderExists);
    }
    else if (count >= 0)
    {
        qv_util::logError ("Analysable::deserialise: Chunk count mismatch. Expected " + juce::String (count) + ", got "
                           + juce::String (all.size()));

        // Read past the stored records so that whatever follows them stays aligned.
        for (int i = 0; i < count && ! stream.isExhausted(); ++i)
        {
            stream.readInt();
            ChunkAnalysisCache throwAway { juce::File() };
            throwAway.deserialise (stream);
            stream.readBool();
        }
    }

    if (sibilantsOfCurrentMethod)
        markSibilantsOfCurrentMethod ({ &editedList (SectionRegionLane::Main), &detectedList (SectionRegionLane::Main) });

    if (processedExists)
    {
        AnalysableChunk::updateGuiDataFromCache (all);
        if (flagSibilanceRegionRebuild() || ! chunksRead)
            queueChunksInRange (std::nullopt);
    }
    else
    {
        queueChunksInRange (std::nullopt);
    }

    notifyChangedParameters (oldState);

    if (processedExists && storedLocation != juce::File() && storedLocation.existsAsFile())
        notifyAllChunksAudioContentChanged();
    if (formatChanged)
        notifyFormatChanged();
}
