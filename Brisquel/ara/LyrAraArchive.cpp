// The host's document archive: version 4 and one message holding every stored modification's
// analysis state; archives of version 3 and below hold the older stream records.
#include "LyrAraController.h"

#include "LyrAudioModification.h"
#include "LyrAudioSource.h"
#include "LyrDocument.h"

#include <Brisquel/state/LegacyStream.h>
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

    const auto content = brisquel::readAraArchiveStream (input);
    if (input.failed())
        return false;

    switch (content.kind)
    {
        case brisquel::AraArchiveStreamContent::Kind::unparsable:
            qv_util::logError ("LyrAraController::doRestoreObjectsFromStream - Failed to parse protobuf ARA archive");
            return false;

        case brisquel::AraArchiveStreamContent::Kind::message:
            for (const auto& entry : content.archive.entries())
            {
                const auto archivedId = qv_util::stringFromUtf8Replacing (entry.persistent_id());
                if (entry.analysable_state().ByteSizeLong() == 0)
                {
                    qv_util::logInfo ("LyrAraController::doRestoreObjectsFromStream - No analysable stored for modification: " + archivedId);
                    continue;
                }

                LyrAudioModification* target = nullptr;
                if (const auto found = byId.find (archivedId); found != byId.end())
                    target = found->second;
                else if (filter != nullptr)
                    target = filter->getAudioModificationToRestoreStateWithID<LyrAudioModification> (entry.persistent_id().c_str());

                if (target == nullptr)
                {
                    qv_util::logWarning ("LyrAraController::doRestoreObjectsFromStream - Could not find modification: " + archivedId);
                    continue;
                }

                const auto remapped = archivedId != idOf (*target);
                if (remapped)
                    qv_util::logDebug ("LyrAraController::doRestoreObjectsFromStream - Modification ID remapped:: " + archivedId + " -> " + idOf (*target));
                target->fromProto (entry.analysable_state(), remapped);
            }
            break;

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
