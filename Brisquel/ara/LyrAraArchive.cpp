// The host's document archive: version 4 and one message holding every stored modification's
// analysis state; archives of version 3 and below hold the older stream records.
#include "LyrAraController.h"

#include "LyrAudioModification.h"
#include "LyrAudioSource.h"
#include "LyrDocument.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/state/LegacyStream.h>
#include <Brisquel/state/StoredAnalysisCounts.h>
#include <proto/StateFraming.h>

#include <qv_util/logging/Logger.h>
#include <qv_util/misc/AnalyticsHook.h>
#include <qv_util/misc/Throttle.h>
#include <qv_util/text/Utf8Text.h>

#include <unordered_map>

namespace
{
juce::String idOf (const juce::ARAAudioModification& modification)
{
    return qv_util::stringFromUtf8Replacing (modification.getPersistentID());
}

std::vector<LyrAudioModification*> allModificationsOf (LyrDocument* document)
{
    std::vector<LyrAudioModification*> result;
    if (document != nullptr)
        for (auto* source : document->getAudioSources<LyrAudioSource>())
            for (auto* modification : source->getAudioModifications<LyrAudioModification>())
                result.push_back (modification);
    return result;
}

struct StringHash
{
    size_t operator() (const juce::String& text) const noexcept { return (size_t) text.hash(); }
};

/** A recording as the host describes it: its samples and their rate. */
struct Recording
{
    juce::int64 length = 0;
    double rate = 0.0;

    [[nodiscard]] double seconds() const { return rate > 0.0 ? (double) length / rate : 0.0; }
};

juce::String describe (juce::int64 length, double rate)
{
    return juce::String (rate > 0.0 ? (double) length / rate : 0.0, 1) + " s at " + juce::String (rate, 0) + " Hz";
}

Recording recordingOf (const LyrAudioModification& modification)
{
    const auto* source = modification.getAudioSource();
    return source != nullptr ? Recording { source->getSampleCount(), source->getSampleRate() } : Recording {};
}

/** Whether each entry of the archive's bytes parses, each alone into one message used again
    and again: an archive of many entries never lies in memory whole. */
bool everyEntryParses (const juce::MemoryBlock& bytes)
{
    brisquel::AraModificationEntry entry;
    std::optional<juce::uint32> storedCount;
    return stored_analysis::forEachArchiveEntry (bytes.getData(), bytes.getSize(), [&entry] (const stored_analysis::ArchiveEntry& stored)
    { return entry.ParseFromArray (stored.bytes.data(), (int) stored.bytes.size()); }, storedCount);
}
} // namespace

bool LyrAraController::doStoreObjectsToStream (juce::ARAOutputStream& output, const juce::ARAStoreObjectsFilter* filter)
{
    logIfEnabled ("ARA::doStoreObjectsToStream");

    std::vector<LyrAudioModification*> toStore;
    if (filter != nullptr)
    {
        for (const auto* modification : filter->getAudioModificationsToStore<LyrAudioModification>())
            toStore.push_back (const_cast<LyrAudioModification*> (modification));
    }
    else
    {
        toStore = allModificationsOf (getDocument<LyrDocument>());
    }

    // Entry by entry: the whole archive, mostly curves, never lies in memory twice.
    const auto fill = [&toStore] (int index, brisquel::AraModificationEntry& entry)
    {
        auto* modification = toStore[(size_t) index];
        if (const auto& id = modification->getPersistentID(); ! id.empty())
            entry.set_persistent_id (id);
        modification->toProto (*entry.mutable_analysable_state());
    };

    // The host must hear that its document was not saved completely.
    if (! brisquel::writeAraArchiveStream ((int) toStore.size(), fill, output))
    {
        qv_util::logError ("LyrAraController::doStoreObjectsToStream - The host refused the archive write");
        return false;
    }

    if (filter == nullptr || filter->shouldStoreDocumentData())
    {
        static qv_util::Throttle throttle (2147483647, 600000.0);
        if (throttle.shouldSend ({}))
            qv_util::forwardAnalyticsEvent ("session_saved", {});
    }
    return true;
}

bool LyrAraController::doRestoreObjectsFromStream (juce::ARAInputStream& input, const juce::ARARestoreObjectsFilter* filter)
{
    logIfEnabled ("ARA::doRestoreObjectsFromStream");
    if (input.failed())
        return false;

    std::unordered_map<juce::String, LyrAudioModification*, StringHash> byId;
    for (auto* modification : allModificationsOf (getDocument<LyrDocument>()))
    {
        auto* candidate = filter == nullptr ? modification
                                            : filter->getAudioModificationToRestoreStateWithID<LyrAudioModification> (modification->getPersistentID().c_str());
        if (candidate != nullptr)
            byId[idOf (*modification)] = candidate;
    }

    // Too short for its version: nothing in it can be read.
    if (input.getNumBytesRemaining() < 4)
        return false;

    const auto stored = brisquel::readAraArchiveStreamBytes (input);
    if (input.failed())
        return false;

    // The modification an entry restores: its own, or the one the host's filter maps its ID to.
    const auto targetOf = [&] (std::string_view rawId) -> LyrAudioModification*
    {
        const std::string id (rawId);
        if (const auto found = byId.find (qv_util::stringFromUtf8Replacing (id)); found != byId.end())
            return found->second;
        return filter != nullptr ? filter->getAudioModificationToRestoreStateWithID<LyrAudioModification> (id.c_str()) : nullptr;
    };

    switch (stored.kind)
    {
        case brisquel::AraArchiveStreamContent::Kind::unparsable:
            qv_util::logError ("LyrAraController::doRestoreObjectsFromStream - Failed to parse protobuf ARA archive");
            return false;

        case brisquel::AraArchiveStreamContent::Kind::message:
        {
            // Counted before anything is built: each entry against the recording it restores
            // (one it restores nothing into, against the document's longest), since a few
            // bytes can claim millions of chunks or regions.
            Recording longest;
            for (auto* modification : allModificationsOf (getDocument<LyrDocument>()))
                if (const auto recording = recordingOf (*modification); recording.seconds() > longest.seconds())
                    longest = recording;

            int entries = 0;
            juce::String refusal;
            std::optional<juce::uint32> storedCount;
            const bool wellFormed = stored_analysis::forEachArchiveEntry (stored.bytes.getData(), stored.bytes.getSize(),
                                                                          [&] (const stored_analysis::ArchiveEntry& entry)
            {
                ++entries;
                if (! entry.analysis.has_value())
                    return true;
                const auto* target = targetOf (entry.persistentId);
                const auto recording = target != nullptr ? recordingOf (*target) : longest;
                refusal = Analysable::findMoreThanItsRecordingHolds (*entry.analysis, recording.length, recording.rate);
                if (refusal.isNotEmpty())
                    refusal = "the entry of " + qv_util::stringFromUtf8Replacing (std::string (entry.persistentId)) + " " + refusal;
                return refusal.isEmpty();
            }, storedCount);

            if (refusal.isNotEmpty())
            {
                qv_util::logError ("LyrAraController::doRestoreObjectsFromStream - Refusing the ARA archive: " + refusal);
                return false;
            }
            // Every entry parses before any is restored, as the whole archive did.
            if (! wellFormed || ! brisquel::holdsItsStoredEntryCount (storedCount, entries)
                || ! everyEntryParses (stored.bytes))
            {
                qv_util::logError ("LyrAraController::doRestoreObjectsFromStream - Failed to parse protobuf ARA archive");
                return false;
            }

            brisquel::AraModificationEntry entry;
            stored_analysis::forEachArchiveEntry (stored.bytes.getData(), stored.bytes.getSize(), [&] (const stored_analysis::ArchiveEntry& counted)
            {
                // An entry without analysis is not parsed again to be passed over.
                if (counted.analysis.has_value())
                    entry.ParseFromArray (counted.bytes.data(), (int) counted.bytes.size());
                else
                    entry.Clear();
                if (entry.analysable_state().ByteSizeLong() == 0)
                {
                    // Millions of empty entries are outside bytes too: a line not written is not made.
                    if (qv_util::isLogLevelEnabled (qv_util::logLevelInfo))
                        qv_util::logInfo ("LyrAraController::doRestoreObjectsFromStream - No analysable stored for modification: "
                                          + qv_util::stringFromUtf8Replacing (std::string (counted.persistentId)));
                    return true;
                }

                const auto archivedId = qv_util::stringFromUtf8Replacing (std::string (counted.persistentId));
                auto* target = targetOf (counted.persistentId);
                if (target == nullptr)
                {
                    qv_util::logWarning ("LyrAraController::doRestoreObjectsFromStream - Could not find modification: " + archivedId);
                    return true;
                }

                // Made for other audio than the modification's recording holds now: its chunks
                // would read past that recording's end.
                if (const auto recording = recordingOf (*target);
                    counted.analysis->lengthInSamples != recording.length || counted.analysis->sampleRate != recording.rate)
                {
                    qv_util::logWarning ("LyrAraController::doRestoreObjectsFromStream - Not restoring the entry of " + archivedId
                                         + ": it was made for " + describe (counted.analysis->lengthInSamples, counted.analysis->sampleRate)
                                         + ", where its recording holds " + describe (recording.length, recording.rate));
                    return true;
                }

                const auto remapped = archivedId != idOf (*target);
                if (remapped)
                    qv_util::logDebug ("LyrAraController::doRestoreObjectsFromStream - Modification ID remapped:: " + archivedId + " -> " + idOf (*target));
                target->fromProto (entry.analysable_state(), remapped);
                return true;
            }, storedCount);
            break;
        }

        case brisquel::AraArchiveStreamContent::Kind::olderLayout:
        {
            if (input.getNumBytesRemaining() < 4) // not even its record count
                return false;
            const auto complete = legacy_stream::readAraArchiveRecords (input, [&] (const juce::String& id, juce::InputStream& stream)
            {
                const auto found = byId.find (id);
                if (found == byId.end() || found->second == nullptr || input.failed())
                    return false;
                found->second->deserialise (stream);
                return ! input.failed();
            });
            if (! complete)
                return false;
            break;
        }
    }

    if (filter == nullptr || filter->shouldRestoreDocumentData())
        qv_util::forwardAnalyticsEvent ("session_loaded", {});

    qv_util::logInfo ("LyrAraController::doRestoreObjectsFromStream - finished restoring objects from stream");
    return true;
}
