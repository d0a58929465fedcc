#pragma once

#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <qv_ara/controller/AraControllerBase.h>
#include <qv_gui/timeline/TimelineBarRequestHandler.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qv_util
{
class Logger;
}
namespace qv_instrumentation
{
class MixpanelTracker;
}

class LyrEditorRenderer;

/** What a document controller holds for as long as it lives, taken before and let go after
    everything of the product's own in it (JUCE's part outlives it, as without it). A plug-in wrapper that runs JUCE's messages on a thread of its own ends that thread
    with its last instance; ARA lets a document outlive its instances, and its analysis and
    deferred work need that thread, so the wrapper lends a hold on it here. */
class DocumentLifetimeHold
{
public:
    using Acquire = std::function<std::shared_ptr<void>()>;

    /** Set once by the plug-in's entry, before the host can make a document controller. */
    static void setAcquire (Acquire acquire);

    DocumentLifetimeHold();

private:
    std::shared_ptr<void> hold;
};

/** The product's document controller inside an ARA host, one per ARA document. It turns the
    host's objects into the product's ARA model (the Lyr classes) under it in the model tree,
    answers the tree's questions for the ARA mode, copies the host's transport from its editor
    renderers into the shared play-head state 30 times a second and reads the host's tempo
    map. [the host's document thread, except setSampleRate] */
class LyrAraController : public qv_ara::AraControllerBase,
                         public LyrControllerBase
{
public:
    /** Answers the timeline bar's requests through the host's playback controller. */
    class PlaybackRequestHandler : public qv_gui::TimelineBarRequestHandler
    {
    public:
        explicit PlaybackRequestHandler (LyrAraController& owner) noexcept : controller (owner) {}

        bool canRequestLoopRegion() override;
        void requestLoopRegion (LoopRegion& region, bool fromPress) override;
        bool canRequestPlaybackPosition() override;
        void requestPlaybackPosition (double seconds) override;

    private:
        LyrAraController& controller;
    };

    LyrAraController (const ARA::PlugIn::PlugInEntry* entry, const ARA::ARADocumentControllerHostInstance* instance);
    ~LyrAraController() override;

    /** The product's controller behind JUCE's document controller; null for null. */
    [[nodiscard]] static LyrAraController* getFromDocumentController (ARA::PlugIn::DocumentController* documentController);

    /** The rate of the last prepared playback renderer. [host's preparation thread] */
    void setSampleRate (double newSampleRate) noexcept;

    void addEditorRenderer (LyrEditorRenderer* renderer);
    void removeEditorRenderer (LyrEditorRenderer* renderer);
    [[nodiscard]] const std::vector<LyrEditorRenderer*>& getEditorRenderers() const noexcept { return editorRenderers; }

    /** The host's tempo entries for the editor's grid: empty unless there is one musical
        context, the host is not editing and it offers tempo content. */
    [[nodiscard]] std::vector<ARA::ARAContentTempoEntry> readHostTempoEntries();

    /** The host's playback controller, or null when the host offers none. */
    [[nodiscard]] ARA::PlugIn::HostPlaybackController* getHostPlaybackController();

    /** One tick of the transport copy; the timer calls it. */
    void copyTransportFromEditorRenderers();

    //==============================================================================
    // Model tree
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override;
    double getSampleRate() override;
    qv_dsp::PlayHeadState* getPlayHeadState() override;
    [[nodiscard]] std::shared_ptr<qv_dsp::PlayHeadState> getSharedPlayHeadState() const { return playHeadState; }
    void modelObjectAdded (PluginModelObject* added) override;
    qv_gui::TimelineBarRequestHandler* getPlaybackRequestHandler() override;
    bool togglePlayback() override;

protected:
    //==============================================================================
    void willBeginEditing (juce::ARADocument*) override;
    void didEndEditing (juce::ARADocument*) override;
    juce::ARAPlaybackRenderer* doCreatePlaybackRenderer() override;
    juce::ARAEditorRenderer* doCreateEditorRenderer() override;
    juce::ARAEditorView* doCreateEditorView() override;
    ARA::ARAContentGrade doGetAudioSourceContentGrade (const ARA::PlugIn::AudioSource*, ARA::ARAContentType) override;
    juce::ARADocument* doCreateDocument() override;
    juce::ARARegionSequence* doCreateRegionSequence (juce::ARADocument*, ARA::ARARegionSequenceHostRef) override;
    juce::ARAAudioSource* doCreateAudioSource (juce::ARADocument*, ARA::ARAAudioSourceHostRef) override;
    juce::ARAAudioModification* doCreateAudioModification (juce::ARAAudioSource*, ARA::ARAAudioModificationHostRef,
                                                           const juce::ARAAudioModification*) override;
    juce::ARAPlaybackRegion* doCreatePlaybackRegion (juce::ARAAudioModification*, ARA::ARAPlaybackRegionHostRef) override;

    // The host's document archive: each modification's analysis, keyed by its persistent id.
    bool doStoreObjectsToStream (juce::ARAOutputStream& output, const juce::ARAStoreObjectsFilter* filter) override;
    bool doRestoreObjectsFromStream (juce::ARAInputStream& input, const juce::ARARestoreObjectsFilter* filter) override;

private:
    void timerCallback();

    DocumentLifetimeHold lifetimeHold; // first: the last to go
    std::shared_ptr<qv_util::Logger> logger;
    std::shared_ptr<qv_instrumentation::MixpanelTracker> analyticsTracker;
    std::shared_ptr<qv_dsp::PlayHeadState> playHeadState;
    std::vector<LyrEditorRenderer*> editorRenderers;
    std::atomic<double> sampleRate { -1.0 }; // written by the host's preparation thread
    std::shared_ptr<PlaybackRequestHandler> playbackRequestHandler;
    int ticksSinceAnalysisTick = 0;

    JUCE_DECLARE_NON_COPYABLE (LyrAraController)
};
