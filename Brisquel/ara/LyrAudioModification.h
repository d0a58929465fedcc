#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <qv_ara/model/AraDocument.h>
#include <qv_util/misc/Serialisable.h>

#include <memory>

class LyrAraController;
namespace qv_ara
{
class HostThreadQueue;
class PlaybackRegion;
}
class LyrAudioSource;

namespace brisquel
{
class AnalysableState;
}

/** The product's audio modification: it owns the analysis of its source's audio (through a
    shared pointer, so views and jobs may keep it alive) and is the node under which the
    analysis and the modification's playback regions hang. It keeps the analysis in the
    analysis queue only while the host has the modification in use. [the host's document
    thread, which is where its deferred creation runs too] */
class LyrAudioModification : public qv_ara::AudioModification,
                             public PluginModelObject,
                             public qv_util::Serialisable,
                             private juce::ARAAudioModificationListener,
                             private juce::ARAAudioSourceListener,
                             private juce::ARADocumentListener
{
public:
    LyrAudioModification (LyrAudioSource& source, ARA::ARAAudioModificationHostRef hostRef,
                          const LyrAudioModification* toClone);
    ~LyrAudioModification() override;

    /** Creates, clones, restores or refreshes the analysis: a serialised state replaces it, a
        clone source with an analysis gives a copy of it, an existing analysis hears that its
        dry file changed, and otherwise one is made from the cache file one step later. */
    void updateAnalysable (const LyrAudioModification* toClone, juce::InputStream* legacyState);

    /** The host changed the recording's samples: what was made from the old ones no longer
        holds, so the recording is analysed anew with the analysis's settings. */
    void analyseChangedRecording();

    /** Binds a new analysis: carries the selected section over, tells the regions their content
        changed and the tree that the analysables changed. */
    void setAnalysable (std::shared_ptr<Analysable> newAnalysable);

    /** Restores the analysis from an archive entry; storedUnderOtherId when the host remapped it. */
    void fromProto (const brisquel::AnalysableState& state, bool storedUnderOtherId);
    void toProto (brisquel::AnalysableState& state);

    void serialise (juce::OutputStream& stream) override;
    void deserialise (juce::InputStream& stream) override;

    /** Where a sample of playback time (at the controller's rate) falls in the modification's
        audio (at its source's rate), through the region's start, rates and stretch. */
    [[nodiscard]] juce::int64 mapPlaybackSample (const qv_ara::PlaybackRegion& region, juce::int64 playbackSample) const;

    void queueForAnalysisIfActive();
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] bool hasCachedAudio() const;
    [[nodiscard]] LyrAraController* getAraController() const;
    /** [any thread: a host may prepare its renderers, which ask for it, off the message thread] */
    [[nodiscard]] std::shared_ptr<Analysable> getAnalysable() const;

    /** Every region of the modification, active or not, whichever analysis is asked about: the
        modification has only one. */
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegionsOf (std::shared_ptr<Analysable> analysable) override;
    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;
    void parameterChanged (std::shared_ptr<Analysable> changed, const AnalysableParameter& parameter,
                           const juce::var& newValue, ParameterChangeSource source) override;

private:
    using juce::ARADocumentListener::didEndEditing; // the document's own bracket stays JUCE's
    /** The deferred creation, run on the host's thread (see qv_ara::HostThreadQueue). */
    void didEndEditing();
    /** A restored analysis keeps its own stored section: the first active analysis may be the
        very one it replaces. */
    void setAnalysable (std::shared_ptr<Analysable> newAnalysable, bool carrySelectedSection);
    void adoptAnalysable (std::shared_ptr<Analysable> newAnalysable);
    void setAnalysablePointer (std::shared_ptr<Analysable> newAnalysable);
    [[nodiscard]] juce::String getAnalysableId() const;

    /** Tells the host that the modification's content changed, on the host's thread. */
    void tellHostContentChanged (bool samplesAffected);

    void didUpdateAudioModificationProperties (juce::ARAAudioModification*) override;
    void willDeactivateAudioModificationForUndoHistory (juce::ARAAudioModification*, bool deactivate) override;
    void didDeactivateAudioModificationForUndoHistory (juce::ARAAudioModification*, bool deactivate) override;
    void didAddPlaybackRegionToAudioModification (juce::ARAAudioModification*, juce::ARAPlaybackRegion*) override;
    void willRemovePlaybackRegionFromAudioModification (juce::ARAAudioModification*, juce::ARAPlaybackRegion*) override;
    void willDeactivateAudioSourceForUndoHistory (juce::ARAAudioSource*, bool deactivate) override;
    void didDeactivateAudioSourceForUndoHistory (juce::ARAAudioSource*, bool deactivate) override;

    // Where the deferred creation runs; held here so the destructor can cancel it in any
    // order of destruction.
    std::shared_ptr<qv_ara::HostThreadQueue> updater;
    std::shared_ptr<Analysable> analysable;
    mutable juce::SpinLock analysableLock; // guards only the copy and the swap of `analysable`
    // The original this clone copies once the original's analysis exists; empty otherwise.
    juce::WeakReference<LyrAudioModification> awaitingCloneOf;
    // Owner keys of the pending content-change posts, one per kind so neither swallows the other.
    char samplesChangePosted = 0, stateChangePosted = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LyrAudioModification)
};
