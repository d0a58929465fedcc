/*
 * Keeps one analysis per audio modification in step with what the host does to the audio source,
 * the modification and its playback regions. Creation, restoring and cloning end in
 * adoptAnalysable, which swaps the pointer, tells the regions and the tree, and then serves clones
 * still waiting for a copy. Creation from a cache file is posted to the host-thread queue, while
 * restored state and ready clones are bound at once. The listener callbacks at the end move the
 * analysis in and out of the analysis queue as isActive changes. Changes to audio or user
 * parameters travel back through tellHostContentChanged, which hops to the host's thread when
 * needed.
 */
#include "LyrAudioModification.h"

#include "LyrAraController.h"
#include "LyrAudioSource.h"
#include "LyrDocument.h"
#include "LyrRegions.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_ara/model/PlaybackRegion.h>
#include <qv_util/logging/Logger.h>
#include <qv_util/text/Utf8Text.h>

#include <cmath>

LyrAudioModification::LyrAudioModification (LyrAudioSource& source, ARA::ARAAudioModificationHostRef hostRef,
                                            const LyrAudioModification* toClone)
    : qv_ara::AudioModification (&source, hostRef, toClone), PluginModelObject (&source)
{
    // The queue must be fetched before updateAnalysable runs below, because creation from a cache
    // file is posted to it.
    if (auto* controller = getAraController())
        updater = controller->getHostThreadQueue();
    addListener (this);
    source.addListener (this);
    updateAnalysable (toClone, nullptr);
}

LyrAudioModification::~LyrAudioModification()
{
    if (auto* document = getAudioSource()->getDocument())
        document->removeListener (this);
    removeListener (this);
    // Jobs or views may still share the analysis, so letting go of the pointer would not by itself
    // take it out of the queue.
    if (analysable != nullptr)
        analysable->removeFromAnalysisQueue();
    getAudioSource()->removeListener (this);
    if (updater != nullptr)
    {
        // Posted work captures this raw pointer. Three keys are in use: this for the deferred
        // creation and one flag address for each kind of content change, so all three have to be
        // cancelled.
        updater->cancel (this);
        updater->cancel (&samplesChangePosted);
        updater->cancel (&stateChangePosted);
    }
    // Weak references to this object read as null from here on, so a clone still waiting for this
    // modification's analysis no longer finds it.
    masterReference.clear();
    // Goes through the locked swap because getAnalysable may be called from another thread.
    setAnalysablePointer ({});
}

juce::String LyrAudioModification::getAnalysableId() const
{
    return qv_util::stringFromUtf8Replacing (getPersistentID());
}

//==============================================================================
void LyrAudioModification::updateAnalysable (const LyrAudioModification* toClone, juce::InputStream* legacyState)
{
    // The cases are tried in a fixed order: serialised state, clone, existing analysis, cache
    // file. The first that applies ends the call, so a restore replaces an analysis that is
    // already there, while a cache file alone never does.
    auto* source = getAudioSource<LyrAudioSource>();
    if (source == nullptr)
    {
        qv_util::logWarning ("LyrAudioModification::updateAnalysable() - No audio source found, cannot create analysable.");
        return;
    }

    if (legacyState != nullptr)
    {
        qv_util::logInfo ("LyrAudioModification::updateAnalysable() - Restoring analysable from serialized state.");
        setAnalysable (Analysable::create (getAnalysableId(), this, source->getCacheFile(), legacyState, {}), false);
        return;
    }

    if (toClone != nullptr)
    {
        if (auto original = toClone->getAnalysable())
        {
            qv_util::logInfo ("LyrAudioModification::updateAnalysable() - Cloning analysable from another modification.");
            // The copy is this modification's: it hangs under this node and is announced like
            // any other new analysis, rather than staying under the original's node unseen.
            auto copy = original->clone();
            copy->setParent (this);
            // Cleared before adopting, so this modification no longer counts as a waiting clone
            // when the adoption reaches the siblings.
            awaitingCloneOf = nullptr;
            adoptAnalysable (std::move (copy));
        }
        else
        {
            // It gets a copy of the original's analysis as soon as that exists (adoptAnalysable).
            qv_util::logInfo ("LyrAudioModification::updateAnalysable() - Clone requested but source modification has no analysable yet.");
            // Held as a weak reference, so the original may be destroyed while this clone waits.
            // The const_cast is needed only to store it; updateAnalysable does not change the
            // original.
            awaitingCloneOf = const_cast<LyrAudioModification*> (toClone);
        }
        return;
    }

    if (analysable != nullptr)
    {
        qv_util::logInfo ("LyrAudioModification::updateAnalysable() - Existing analysable updated after dry file change.");
        analysable->dryAudioFileWasExternallyModified();
        return;
    }

    if (source->hasCacheFile())
    {
        qv_util::logInfo ("LyrAudioModification::updateAnalysable() - Triggering async analysable creation from cached file: "
                          + source->getCacheFile().getFileName());
        // The posted call checks everything again when it runs, since an analysis may have been
        // restored or cloned in between.
        if (updater != nullptr)
            updater->post (this, [this] { didEndEditing(); });
        return;
    }

    qv_util::logInfo ("LyrAudioModification::updateAnalysable() - No dry audio file available, skipping analysable creation.");
}

void LyrAudioModification::analyseChangedRecording()
{
    // Without an old analysis there are no settings to carry over, and without a cache file there
    // is nothing to analyse, so both cases fall back to the ordinary update.
    auto* source = getAudioSource<LyrAudioSource>();
    const auto old = getAnalysable();
    if (old == nullptr || source == nullptr || ! source->hasCacheFile())
    {
        updateAnalysable (nullptr, nullptr);
        return;
    }

    qv_util::logInfo ("LyrAudioModification::analyseChangedRecording() - The host changed the samples; analysing them anew.");
    old->removeFromAnalysisQueue();
    auto fresh = Analysable::create (getAnalysableId(), this, source->getCacheFile(), nullptr, {});
    // Takes a copy of the old parameter state, so the new analysis starts with the same settings.
    // The section is therefore not carried from the first active analysis in the next step.
    fresh->applyParameterValues (Analysable::copyParameterState (old->getParameterState()));
    setAnalysable (std::move (fresh), false);
}

void LyrAudioModification::didEndEditing()
{
    auto* source = getAudioSource<LyrAudioSource>();
    // An analysis that arrived since the post wins; creating another here would discard its
    // restored or cloned state.
    if (analysable != nullptr || source == nullptr)
        return;

    if (! source->hasCacheFile())
    {
        qv_util::logInfo ("LyrAudioModification::didEndEditing() - No ara source cache file available after edit cycle, skipping analysable creation.");
        return;
    }

    const auto file = source->getCacheFile();
    qv_util::logInfo ("LyrAudioModification::didEndEditing() - Creating analysable after edit cycle from cached file: " + file.getFileName());
    setAnalysable (Analysable::create (getAnalysableId(), this, file, nullptr, {}));
}

void LyrAudioModification::setAnalysable (std::shared_ptr<Analysable> newAnalysable)
{
    setAnalysable (std::move (newAnalysable), true);
}

void LyrAudioModification::setAnalysable (std::shared_ptr<Analysable> newAnalysable, bool carrySelectedSection)
{
    if (newAnalysable != nullptr && carrySelectedSection)
    {
        // Read before the new analysis is adopted, so the section comes from what the tree held
        // until now. An empty list or a name that matches no section leaves the new analysis with
        // its own value. The change is marked as loaded, which parameterChanged does not report to
        // the host.
        const auto active = getActiveAnalysables();
        if (! active.isEmpty() && active.getFirst() != nullptr)
        {
            const auto name = active.getFirst()->getParameterValue (bq_params::selectedSectionName).toString();
            if (auto* section = ParameterSection::getByName (name))
                newAnalysable->setParameterValue (bq_params::selectedSectionName, section->getName(), ParameterChangeSource::loaded);
        }
    }

    adoptAnalysable (std::move (newAnalysable));
}

std::shared_ptr<Analysable> LyrAudioModification::getAnalysable() const
{
    // Copying the shared pointer under the lock gives the caller its own share, so the analysis
    // outlives a swap made right afterwards.
    const juce::SpinLock::ScopedLockType sl (analysableLock);
    return analysable;
}

void LyrAudioModification::setAnalysablePointer (std::shared_ptr<Analysable> newAnalysable)
{
    {
        const juce::SpinLock::ScopedLockType sl (analysableLock);
        std::swap (analysable, newAnalysable);
    }
    // the old analysis (newAnalysable now) is let go outside the spin lock
}

void LyrAudioModification::adoptAnalysable (std::shared_ptr<Analysable> newAnalysable)
{
    // The pointer changes first, so regions and nodes that ask for the analysis while being
    // notified get the new one.
    setAnalysablePointer (std::move (newAnalysable));

    auto* controller = getAraController();
    const auto rate = controller != nullptr ? controller->getSampleRate() : 0.0;
    // Sample ranges need a positive rate. Without a controller, or before a usable rate is known,
    // the regions are skipped but the broadcast below still goes out.
    if (rate > 0.0)
        for (auto* region : getPlaybackRegions<qv_ara::PlaybackRegion>())
            region->notifyPlaybackRegionContentChanged (region->getSampleRange (rate));

    broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });

    // Clones the host made before this analysis existed take their copy of it now.
    if (analysable != nullptr)
        if (auto* source = getAudioSource<LyrAudioSource>())
            for (auto* sibling : source->getAudioModifications<LyrAudioModification>())
                if (sibling != this && sibling->awaitingCloneOf.get() == this && sibling->getAnalysable() == nullptr)
                {
                    // This leads into the sibling's own adoptAnalysable, so chains resolve by
                    // themselves: if B waits for A and C waits for B, A's analysis gives B its
                    // copy, and B's adoption then gives C one.
                    sibling->updateAnalysable (this, nullptr);
                    if (const auto copy = sibling->getAnalysable())
                        copy->setID (sibling->getAnalysableId()); // the host named the clone long ago
                }
}

//==============================================================================
void LyrAudioModification::fromProto (const brisquel::AnalysableState& state, bool storedUnderOtherId)
{
    auto* source = getAudioSource<LyrAudioSource>();
    if (source == nullptr)
    {
        qv_util::logWarning ("LyrAudioModification::fromProto() - No audio source found, cannot create analysable.");
        return;
    }

    // The section is not carried over, so the one stored in the archive entry stays in force.
    setAnalysable (Analysable::createFromState (getAnalysableId(), this, source->getCacheFile(), state, {}, storedUnderOtherId), false);
}

void LyrAudioModification::toProto (brisquel::AnalysableState& state)
{
    // With no analysis the state is left as the caller passed it.
    if (analysable != nullptr)
        analysable->toProto (state);
}

void LyrAudioModification::serialise (juce::OutputStream& stream)
{
    // This integer precedes the analysis data; deserialise has to consume it first so that the
    // analysis starts reading at its own data.
    stream.writeInt (1);
    if (analysable != nullptr)
        analysable->serialise (stream);
}

void LyrAudioModification::deserialise (juce::InputStream& stream)
{
    stream.readInt();
    updateAnalysable (nullptr, &stream);
}

// Takes the distance from the region's start, converts it to the source's rate, divides by the
// stretch and adds the region's start in the modification. With playback at 48000, source at
// 44100, stretch 2, region start 48000 and modification start 1000, sample 144000 is 96000 into
// the region, which becomes 88200, then 44100, and gives 45100. A sample before the region's start
// gives a result before the modification start.
juce::int64 LyrAudioModification::mapPlaybackSample (const qv_ara::PlaybackRegion& region, juce::int64 playbackSample) const
{
    auto* controller = getAraController();
    const auto* source = getAudioSource();
    if (controller == nullptr || source == nullptr)
        return playbackSample;

    const auto playbackRate = controller->getSampleRate();
    const auto sourceRate = source->getSampleRate();
    // Both rates must be positive for the conversion; otherwise the position is returned
    // unconverted.
    if (playbackRate <= 0.0 || sourceRate <= 0.0)
        return playbackSample;

    // A region stretched to twice its length plays its audio at half speed, as the readers do.
    const auto factor = region.getStretchFactor();
    // A zero or negative factor counts as unstretched, which also avoids dividing by zero.
    const auto stretch = factor > 0.0 ? factor : 1.0;
    const auto regionStart = region.getSampleRange (playbackRate).getStart();
    const auto modificationStart = region.getStartInAudioModificationSamples();
    return (juce::int64) std::llround ((double) (playbackSample - regionStart) * sourceRate / playbackRate / stretch) + modificationStart;
}

//==============================================================================
bool LyrAudioModification::isActive() const
{
    // Undo history can keep a modification or its source as a deactivated object, so existing is
    // not enough: both must be in use and at least one region must play the modification.
    const auto* source = getAudioSource();
    return ! isDeactivatedForUndoHistory() && source != nullptr && ! source->isDeactivatedForUndoHistory()
           && ! getPlaybackRegions().empty();
}

void LyrAudioModification::queueForAnalysisIfActive()
{
    if (analysable != nullptr && isActive())
        analysable->queueForAnalysis();
}

bool LyrAudioModification::hasCachedAudio() const
{
    const auto* source = getAudioSource<LyrAudioSource>();
    return source != nullptr && source->hasCacheFile();
}

LyrAraController* LyrAudioModification::getAraController() const
{
    // Any missing link from source to document gives null, and callers have to handle that.
    const auto* source = getAudioSource();
    if (source == nullptr || source->getDocument() == nullptr)
        return nullptr;
    return LyrAraController::getFromDocumentController (source->getDocument()->getDocumentController());
}

//==============================================================================
juce::Array<ActivePlaybackRegion> LyrAudioModification::getActivePlaybackRegionsOf (std::shared_ptr<Analysable>)
{
    juce::Array<ActivePlaybackRegion> regions;
    for (auto* region : getPlaybackRegions<LyrPlaybackRegion>())
        regions.add (region->toActivePlaybackRegion());
    return regions;
}

void LyrAudioModification::chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk)
{
    // An analysis that has been replaced can live on in jobs or views; its chunks must not report
    // changes for the current one.
    if (chunk != nullptr && analysable != nullptr && chunk->getAnalysable() == analysable)
        tellHostContentChanged (true);
}

void LyrAudioModification::tellHostContentChanged (bool samplesAffected)
{
    // The SDK collects these for the host's next model-update call, which reads and clears
    // them on the host's thread: they are only ever added there.
    const auto scopes = samplesAffected ? juce::ARAContentUpdateScopes::samplesAreAffected()
                                        : juce::ARAContentUpdateScopes::nothingIsAffected();
    // Already on the host's thread, or with no queue to post to, the host is told directly.
    if (updater == nullptr || updater->isHostThread())
    {
        notifyContentChanged (scopes, true);
        return;
    }
    // The address of the flag serves as the key, its value is not used. The destructor cancels by
    // the same addresses, which keeps the captured pointer from being used after destruction.
    updater->post (samplesAffected ? &samplesChangePosted : &stateChangePosted,
                   [this, scopes] { notifyContentChanged (scopes, true); });
}

void LyrAudioModification::parameterChanged (std::shared_ptr<Analysable> changed, const AnalysableParameter&,
                                             const juce::var&, ParameterChangeSource source)
{
    // Only the user's own changes make the host's document "changed".
    if (changed != nullptr && changed == analysable && source == ParameterChangeSource::user)
        tellHostContentChanged (false);
}

//==============================================================================
void LyrAudioModification::didUpdateAudioModificationProperties (juce::ARAAudioModification* modification)
{
    // The analysis's id is derived from the host's persistent id, so it has to follow when the
    // host changes the properties.
    if (modification == this && analysable != nullptr)
        analysable->setID (getAnalysableId());
}

void LyrAudioModification::willDeactivateAudioModificationForUndoHistory (juce::ARAAudioModification* modification, bool deactivate)
{
    if (modification == this && deactivate && analysable != nullptr)
        analysable->removeFromAnalysisQueue();
}

void LyrAudioModification::didDeactivateAudioModificationForUndoHistory (juce::ARAAudioModification* modification, bool deactivate)
{
    if (modification != this)
        return;
    // Queued only after the change, because isActive reads the deactivation flag and would still
    // refuse before it.
    if (! deactivate)
        queueForAnalysisIfActive();
    broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });
}

void LyrAudioModification::didAddPlaybackRegionToAudioModification (juce::ARAAudioModification* modification, juce::ARAPlaybackRegion*)
{
    // The first region can make the modification active, so this may be the moment its analysis is
    // first queued.
    if (modification == this)
        queueForAnalysisIfActive();
}

void LyrAudioModification::willRemovePlaybackRegionFromAudioModification (juce::ARAAudioModification* modification, juce::ARAPlaybackRegion*)
{
    // The region is still counted at this point, so a size of 1 means the last one is leaving.
    // With 2, one region remains and the analysis stays queued.
    if (modification == this && getPlaybackRegions().size() <= 1 && analysable != nullptr)
        analysable->removeFromAnalysisQueue();
}

void LyrAudioModification::willDeactivateAudioSourceForUndoHistory (juce::ARAAudioSource* source, bool deactivate)
{
    // The source is shared by its modifications; each listens to it and withdraws its own
    // analysis.
    if (source == getAudioSource() && deactivate && analysable != nullptr)
        analysable->removeFromAnalysisQueue();
}

void LyrAudioModification::didDeactivateAudioSourceForUndoHistory (juce::ARAAudioSource* source, bool deactivate)
{
    // The source coming back is not enough by itself: isActive still checks this modification's
    // own flag and its regions.
    if (source == getAudioSource() && ! deactivate)
        queueForAnalysisIfActive();
}
