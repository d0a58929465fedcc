/*
 * Gives the host's ARA callbacks one overridable layer, and gives the model objects one queue for
 * work they must put off. Callbacks named will, did and do follow ARA's order: will comes while
 * the old state still stands, did comes once the change is made, and do asks the plug-in to act or
 * answer. The protected factories create the renderers, views and model objects, and the content
 * queries answer what the host asks about them. The queue and the logging switch are fixed at
 * construction and shared by whatever uses the controller.
 */
#pragma once

#include "HostThreadQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qv_ara
{
/** The base document controller: every ARA callback that JUCE hands a document-controller
    specialisation writes one debug line ("ARA::" and the callback's name) while the logging
    switch is on, then does what JUCE's default does. The product's controller overrides the
    callbacks it needs. [the host's document thread: in most hosts JUCE's message thread, but
    not always, so the model's deferred work goes through getHostThreadQueue()] */
class AraControllerBase : public juce::ARADocumentControllerSpecialisation
{
public:
    // Must run on the host's document thread. The queue member is built here and records the
    // constructing thread as the host's; built elsewhere, its runDue would return at once on the
    // real document thread and deferred work would not run there.
    AraControllerBase (const ARA::PlugIn::PlugInEntry* entry,
                       const ARA::ARADocumentControllerHostInstance* instance,
                       bool loggingEnabled);
    // Gives up only this controller's share of the queue. While a model object still holds a copy
    // of the pointer the queue lives on, so that object can still cancel its work.
    ~AraControllerBase() override;

    /** Writes the message at debug level while the logging switch is on. */
    void logIfEnabled (const juce::String& message) const;

    /** The properties of an audio source, one debug line each. */
    void logAudioSource (const juce::ARAAudioSource& source) const;

    // Lets a caller test the switch before it builds a costly message: logIfEnabled takes a
    // finished juce::String, so the text is put together even when nothing gets written.
    [[nodiscard]] bool isLoggingEnabled() const noexcept { return loggingEnabled; }

    /** Where the model's deferred work and periodic ticks run: on the host's thread, at the end
        of each edit cycle and each model-update notification (and through JUCE's message loop
        when that runs on the host's thread). Shared, so that an object may cancel its work in
        its destructor whatever the order of destruction. */
    [[nodiscard]] std::shared_ptr<HostThreadQueue> getHostThreadQueue() const noexcept { return hostThreadQueue; }

    //==============================================================================
    // Document and specialisation
    void willBeginEditing (juce::ARADocument*) override;
    // Closes the cycle that willBeginEditing opened. Between the two the document may be only
    // partly updated, so work that walks the model belongs after this call.
    void didEndEditing (juce::ARADocument*) override;
    void willNotifyModelUpdates (juce::ARADocument*) override;
    // Hosts make this call regularly, which keeps periodic work going where JUCE's loop runs on
    // another thread. Late ticks are dropped: at 30 Hz the period is 1000 / 30 = 33 ms, and a host
    // that notifies every 100 ms gets one tick per notification, not three.
    void didNotifyModelUpdates (juce::ARADocument*) override;
    // The properties hold the host's new values while the object still has its old ones, so an
    // override that needs to compare them does it here; in the matching did callback the old
    // values are gone. The same holds for the other property updates below.
    void willUpdateDocumentProperties (juce::ARADocument*, ARA::PlugIn::PropertiesPtr<ARA::ARADocumentProperties>) override;
    void didUpdateDocumentProperties (juce::ARADocument*) override;
    void didAddMusicalContextToDocument (juce::ARADocument*, juce::ARAMusicalContext*) override;
    // The context is still part of the document during this call, so its links can still be
    // followed.
    void willRemoveMusicalContextFromDocument (juce::ARADocument*, juce::ARAMusicalContext*) override;
    void didReorderMusicalContextsInDocument (juce::ARADocument*) override;
    void didAddRegionSequenceToDocument (juce::ARADocument*, juce::ARARegionSequence*) override;
    void willRemoveRegionSequenceFromDocument (juce::ARADocument*, juce::ARARegionSequence*) override;
    void didReorderRegionSequencesInDocument (juce::ARADocument*) override;
    void didAddAudioSourceToDocument (juce::ARADocument*, juce::ARAAudioSource*) override;
    void willRemoveAudioSourceFromDocument (juce::ARADocument*, juce::ARAAudioSource*) override;
    // The last callback in which the object may be used. Work queued with it as owner has to be
    // cancelled on the host's thread before it goes, or a later turn would call into a destroyed
    // object.
    void willDestroyDocument (juce::ARADocument*) override;

    // Musical contexts
    void willUpdateMusicalContextProperties (juce::ARAMusicalContext*, ARA::PlugIn::PropertiesPtr<ARA::ARAMusicalContextProperties>) override;
    void didUpdateMusicalContextProperties (juce::ARAMusicalContext*) override;
    // The host reports that content it supplies has changed; the scopes say which kinds, so that
    // cached data outside them can be kept.
    void doUpdateMusicalContextContent (juce::ARAMusicalContext*, juce::ARAContentUpdateScopes) override;
    void didAddRegionSequenceToMusicalContext (juce::ARAMusicalContext*, juce::ARARegionSequence*) override;
    void willRemoveRegionSequenceFromMusicalContext (juce::ARAMusicalContext*, juce::ARARegionSequence*) override;
    void didReorderRegionSequencesInMusicalContext (juce::ARAMusicalContext*) override;
    void willDestroyMusicalContext (juce::ARAMusicalContext*) override;

    // Region sequences
    void willUpdateRegionSequenceProperties (juce::ARARegionSequence*, ARA::PlugIn::PropertiesPtr<ARA::ARARegionSequenceProperties>) override;
    void didUpdateRegionSequenceProperties (juce::ARARegionSequence*) override;
    void willRemovePlaybackRegionFromRegionSequence (juce::ARARegionSequence*, juce::ARAPlaybackRegion*) override;
    void didAddPlaybackRegionToRegionSequence (juce::ARARegionSequence*, juce::ARAPlaybackRegion*) override;
    void willDestroyRegionSequence (juce::ARARegionSequence*) override;

    // Audio sources
    void willUpdateAudioSourceProperties (juce::ARAAudioSource*, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioSourceProperties>) override;
    void didUpdateAudioSourceProperties (juce::ARAAudioSource*) override;
    void doUpdateAudioSourceContent (juce::ARAAudioSource*, juce::ARAContentUpdateScopes) override;
    void didUpdateAudioSourceAnalysisProgress (juce::ARAAudioSource*, ARA::ARAAnalysisProgressState, float) override;
    // The flag is the state to come. When it is false, reads of the source must have ended before
    // this returns, because the host may then withdraw the samples.
    void willEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable) override;
    // With true, the samples can be read from here on, so readers that waited for access can
    // start.
    void didEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable) override;
    // A source deactivated for undo is not destroyed: the host keeps it so that an undo can bring
    // it back, which arrives here as false. Its state must therefore survive.
    void willDeactivateAudioSourceForUndoHistory (juce::ARAAudioSource*, bool deactivate) override;
    void didDeactivateAudioSourceForUndoHistory (juce::ARAAudioSource*, bool deactivate) override;
    void didAddAudioModificationToAudioSource (juce::ARAAudioSource*, juce::ARAAudioModification*) override;
    void willRemoveAudioModificationFromAudioSource (juce::ARAAudioSource*, juce::ARAAudioModification*) override;
    void willDestroyAudioSource (juce::ARAAudioSource*) override;

    // Audio modifications
    void willUpdateAudioModificationProperties (juce::ARAAudioModification*, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioModificationProperties>) override;
    void didUpdateAudioModificationProperties (juce::ARAAudioModification*) override;
    // Unlike an audio source's content, which the host updates, a modification's content belongs
    // to the plug-in, so this follows a change made on the plug-in's side.
    void didUpdateAudioModificationContent (juce::ARAAudioModification*, juce::ARAContentUpdateScopes) override;
    void willDeactivateAudioModificationForUndoHistory (juce::ARAAudioModification*, bool deactivate) override;
    void didDeactivateAudioModificationForUndoHistory (juce::ARAAudioModification*, bool deactivate) override;
    void didAddPlaybackRegionToAudioModification (juce::ARAAudioModification*, juce::ARAPlaybackRegion*) override;
    void willRemovePlaybackRegionFromAudioModification (juce::ARAAudioModification*, juce::ARAPlaybackRegion*) override;
    void willDestroyAudioModification (juce::ARAAudioModification*) override;

    // Playback regions
    void willUpdatePlaybackRegionProperties (juce::ARAPlaybackRegion*, ARA::PlugIn::PropertiesPtr<ARA::ARAPlaybackRegionProperties>) override;
    void didUpdatePlaybackRegionProperties (juce::ARAPlaybackRegion*) override;
    void didUpdatePlaybackRegionContent (juce::ARAPlaybackRegion*, juce::ARAContentUpdateScopes) override;
    void willDestroyPlaybackRegion (juce::ARAPlaybackRegion*) override;

protected:
    // Reads the layout that doStoreObjectsToStream writes, so the two must change together.
    // Returning false tells the host that the restore failed.
    bool doRestoreObjectsFromStream (juce::ARAInputStream&, const juce::ARARestoreObjectsFilter*) override;
    bool doStoreObjectsToStream (juce::ARAOutputStream&, const juce::ARAStoreObjectsFilter*) override;
    // This factory and the two after it hand over a new object that the caller then owns.
    juce::ARAPlaybackRenderer* doCreatePlaybackRenderer() override;
    juce::ARAEditorRenderer* doCreateEditorRenderer() override;
    juce::ARAEditorView* doCreateEditorView() override;
    // Availability, grade and reader must agree for a content type: the host relies on the first
    // two before it asks for a reader. A null time range asks for the whole content.
    bool doIsAudioSourceContentAvailable (const ARA::PlugIn::AudioSource*, ARA::ARAContentType) override;
    ARA::ARAContentGrade doGetAudioSourceContentGrade (const ARA::PlugIn::AudioSource*, ARA::ARAContentType) override;
    ARA::PlugIn::ContentReader* doCreateAudioSourceContentReader (ARA::PlugIn::AudioSource*, ARA::ARAContentType, const ARA::ARAContentTimeRange*) override;
    bool doIsAudioModificationContentAvailable (const ARA::PlugIn::AudioModification*, ARA::ARAContentType) override;
    ARA::ARAContentGrade doGetAudioModificationContentGrade (const ARA::PlugIn::AudioModification*, ARA::ARAContentType) override;
    ARA::PlugIn::ContentReader* doCreateAudioModificationContentReader (ARA::PlugIn::AudioModification*, ARA::ARAContentType, const ARA::ARAContentTimeRange*) override;
    bool doIsPlaybackRegionContentAvailable (const ARA::PlugIn::PlaybackRegion*, ARA::ARAContentType) override;
    ARA::ARAContentGrade doGetPlaybackRegionContentGrade (const ARA::PlugIn::PlaybackRegion*, ARA::ARAContentType) override;
    ARA::PlugIn::ContentReader* doCreatePlaybackRegionContentReader (ARA::PlugIn::PlaybackRegion*, ARA::ARAContentType, const ARA::ARAContentTimeRange*) override;
    bool doIsAudioSourceContentAnalysisIncomplete (const ARA::PlugIn::AudioSource*, ARA::ARAContentType) override;
    void doRequestAudioSourceContentAnalysis (ARA::PlugIn::AudioSource*, std::vector<ARA::ARAContentType> const&) override;
    // Sets the range of valid indices for the next three methods: with a count of 3 they are 0, 1
    // and 2.
    ARA::ARAInt32 doGetProcessingAlgorithmsCount() override;
    const ARA::ARAProcessingAlgorithmProperties* doGetProcessingAlgorithmProperties (ARA::ARAInt32) override;
    ARA::ARAInt32 doGetProcessingAlgorithmForAudioSource (const ARA::PlugIn::AudioSource*) override;
    void doRequestProcessingAlgorithmForAudioSource (ARA::PlugIn::AudioSource*, ARA::ARAInt32) override;
    juce::ARADocument* doCreateDocument() override;
    juce::ARAMusicalContext* doCreateMusicalContext (juce::ARADocument*, ARA::ARAMusicalContextHostRef) override;
    juce::ARARegionSequence* doCreateRegionSequence (juce::ARADocument*, ARA::ARARegionSequenceHostRef) override;
    // PlaybackRegion::createAudioSourceReader casts the source to AraAudioSource and returns an
    // empty pointer for other types, so regions can be read only if the override creates that
    // type.
    juce::ARAAudioSource* doCreateAudioSource (juce::ARADocument*, ARA::ARAAudioSourceHostRef) override;
    // The last argument is the modification to copy the state from, or null for a fresh one.
    juce::ARAAudioModification* doCreateAudioModification (juce::ARAAudioSource*, ARA::ARAAudioModificationHostRef,
                                                           const juce::ARAAudioModification*) override;
    juce::ARAPlaybackRegion* doCreatePlaybackRegion (juce::ARAAudioModification*, ARA::ARAPlaybackRegionHostRef) override;

private:
    // Takes a plain character pointer, so a callback builds no juce::String just to make the call.
    void logCallback (const char* name) const;
    void logCallback (const char* name, bool flag) const;

    // Constant after construction, so any thread may read it without a lock.
    const bool loggingEnabled;
    // The pointer is never replaced, so each copy handed out refers to the same queue.
    const std::shared_ptr<HostThreadQueue> hostThreadQueue = std::make_shared<HostThreadQueue>();

    JUCE_DECLARE_NON_COPYABLE (AraControllerBase)
};
} // namespace qv_ara
