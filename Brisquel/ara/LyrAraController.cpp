/*
 * Holds the plug-in's document-wide ARA side: it creates the model objects and renderers for the
 * host, gathers the editor renderers' transport into one play-head state, and passes playback
 * requests back to the host. A periodic call on the host thread queue drives it: each pass copies
 * the transport and tells the model tree of loop changes, and some passes also move the analyses'
 * play-heads. That call uses the bare controller, so it starts last in the constructor and is
 * cancelled first in the destructor.
 */
#include "LyrAraController.h"

#include "LoopRegionAction.h"
#include "LyrAudioModification.h"
#include "LyrAudioSource.h"
#include "LyrDocument.h"
#include "LyrRegions.h"
#include "LyrRenderers.h"

#include <Brisquel/analysis/model/Analysable.h>

#include <Brisquel/standalone/FolderUpkeep.h>

#include <qv_ara/source/HostAudioLimits.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_instrumentation/client/MixpanelTracker.h>
#include <qv_util/logging/Logger.h>
#include <qv_util/misc/BackgroundQueue.h>

#include <algorithm>

namespace
{
    constexpr int transportCopyHz = 30;
    // Integer division of the two rates gives 30 / 3 = 10, so the analyses tick on every tenth
    // transport copy. A rate above transportCopyHz would divide to 0 and tick them on every copy.
    constexpr int analysisTickHz = 3;
    // A tempo map longer than this is not a tempo map; the reader is refused whole.
    constexpr ARA::ARAInt32 maxTempoEntries = 100000;

    // NaN on either side counts as a difference, even NaN against NaN, so a loop point holding NaN
    // is reported as changed at each comparison.
    bool differs (double a, double b) noexcept
    {
        return std::isnan (a) || std::isnan (b) || a != b;
    }
} // namespace

namespace
{
    DocumentLifetimeHold::Acquire& lifetimeHoldAcquire()
    {
        // Built on first use, so setAcquire may be called during static initialisation whatever
        // the order of the translation units. No lock guards it: it must be set before other
        // threads construct holds.
        static DocumentLifetimeHold::Acquire acquire;
        return acquire;
    }
} // namespace

void DocumentLifetimeHold::setAcquire (Acquire acquire)
{
    lifetimeHoldAcquire() = std::move (acquire);
}

DocumentLifetimeHold::DocumentLifetimeHold()
{
    // With no function installed the hold stays empty. The function is asked once per hold, so
    // replacing it later leaves existing holds as they are.
    if (const auto& acquire = lifetimeHoldAcquire())
        hold = acquire();
}

namespace
{
    /** The document's part of the model tree lives on the host's thread: JUCE's message thread
        may run beside the host's edits, and only posts there. */
    std::shared_ptr<const PluginModelObject::TreeThread> hostTreeThread (const std::weak_ptr<qv_ara::HostThreadQueue>& queue)
    {
        PluginModelObject::TreeThread thread;
        // The lambdas keep only a weak pointer, so the model tree does not prolong the queue's
        // life. Once the queue is gone, no thread counts as the current one.
        thread.isCurrent = [queue]
        {
            const auto q = queue.lock();
            return q != nullptr && q->isHostThread();
        };
        thread.deliver = [queue] (const void* key, std::function<void()> call)
        {
            // A call that arrives after the queue's end is dropped, not run on the calling thread.
            if (const auto q = queue.lock())
                q->post (key, std::move (call));
        };
        return std::make_shared<const PluginModelObject::TreeThread> (std::move (thread));
    }

    /** The tidy-ups of the product's folders at a document's end: they walk folders and delete
        files, which a busy disk can make last, so they run off the host's thread that ended
        the document. The library's end waits for them. */
    qv_util::BackgroundQueue& folderTidying()
    {
        static qv_util::BackgroundQueue queue;
        return queue;
    }
} // namespace

//==============================================================================
LyrAraController::LyrAraController (const ARA::PlugIn::PlugInEntry* entry, const ARA::ARADocumentControllerHostInstance* instance)
    : qv_ara::AraControllerBase (entry, instance, true),
      LyrControllerBase (hostTreeThread (getHostThreadQueue()))
{
    logger = qv_util::Logger::acquire ("Brisquel");
    analyticsTracker = qv_instrumentation::MixpanelTracker::acquire();
    playHeadState = std::make_shared<qv_dsp::PlayHeadState>();
    playbackRequestHandler = std::make_shared<PlaybackRequestHandler> (*this);
    createRequiredDirectories();
    // Comes last because the callback reads the play-head state made above. The key is this
    // controller, the same one the destructor cancels by.
    getHostThreadQueue()->startPeriodic (this, transportCopyHz, [this] { timerCallback(); });
}

LyrAraController::~LyrAraController()
{
    // Must precede the resets below: a pass running later would reach into members already
    // released.
    getHostThreadQueue()->cancel (this);
    // The lambda captures nothing, so it can run after this controller is gone.
    folderTidying().add ([] { tidyTemporaryFolders(); });
    playbackRequestHandler.reset();
    // The list holds bare pointers, so clearing it deletes no renderer.
    editorRenderers.clear();
    editorRenderers.shrink_to_fit();
    playHeadState.reset();
    analyticsTracker.reset();
    logger.reset();
}

LyrAraController* LyrAraController::getFromDocumentController (ARA::PlugIn::DocumentController* documentController)
{
    if (documentController == nullptr)
        return nullptr;
    // The cast yields null when the document controller belongs to another specialisation, so
    // callers must check the result.
    return dynamic_cast<LyrAraController*> (
        juce::ARADocumentControllerSpecialisation::getSpecialisedDocumentController (documentController));
}

void LyrAraController::setSampleRate (double newSampleRate) noexcept
{
    // Atomic, so it can be set from a thread other than the reader's. A value of 0 or below counts
    // as not prepared and sends getSampleRate to its fallbacks.
    sampleRate.store (newSampleRate);
}

void LyrAraController::addEditorRenderer (LyrEditorRenderer* renderer)
{
    // Null and repeated renderers are ignored, so one removal is enough to forget a renderer. The
    // order of adding matters: the front entry supplies the loop, tempo and time signature.
    if (renderer != nullptr && std::find (editorRenderers.begin(), editorRenderers.end(), renderer) == editorRenderers.end())
        editorRenderers.push_back (renderer);
}

void LyrAraController::removeEditorRenderer (LyrEditorRenderer* renderer)
{
    // Runs backwards so that erasing an entry does not shift those still to be visited. If the
    // front one goes, the next in order takes over as the source of the loop and tempo.
    for (auto i = (int) editorRenderers.size(); --i >= 0;)
        if (editorRenderers[(size_t) i] == renderer)
            editorRenderers.erase (editorRenderers.begin() + i);
}

ARA::PlugIn::HostPlaybackController* LyrAraController::getHostPlaybackController()
{
    auto* dc = getDocumentController();
    return dc != nullptr ? dc->getHostPlaybackController() : nullptr;
}

//==============================================================================
void LyrAraController::timerCallback()
{
    copyTransportFromEditorRenderers();

    // The analyses follow the play-head here, on the host's thread, not on JUCE's timer.
    if (++ticksSinceAnalysisTick >= transportCopyHz / analysisTickHz)
    {
        ticksSinceAnalysisTick = 0;
        for (const auto& analysable : getActiveAnalysables())
            analysable->tickPlayheads();
    }
}

void LyrAraController::copyTransportFromEditorRenderers()
{
    // Without renderers the play-head state keeps what was last copied; it is not reset.
    if (editorRenderers.empty() || playHeadState == nullptr)
        return;

    juce::int64 time = 0;
    bool playing = false;
    for (auto* renderer : editorRenderers)
    {
        // The furthest position wins, and one playing renderer is enough: 48000 and playing beside
        // 0 and stopped gives 48000 and playing. A missing or negative time counts as 0.
        time = std::max (time, renderer->state.getTimeInSamples().value_or (0));
        playing = playing || renderer->state.isPlaying.load();
    }
    playHeadState->setTimeInSamples (time);
    playHeadState->isPlaying = playing;

    const auto& first = editorRenderers.front()->state;
    bool loopChangedNow = false;

    const bool looping = first.isLooping.load();
    // The exchange stores the new value and hands back the old one for the comparison. Unlike ||,
    // the |= always evaluates its right side, so the later fields are still copied once a change
    // has been found.
    loopChangedNow |= playHeadState->isLooping.exchange (looping) != looping;

    const double loopStart = first.loopStartPpq.load();
    loopChangedNow |= differs (playHeadState->loopStartPpq.exchange (loopStart), loopStart);

    const double loopEnd = first.loopEndPpq.load();
    loopChangedNow |= differs (playHeadState->loopEndPpq.exchange (loopEnd), loopEnd);

    const bool hasLoop = first.hasLoopPoints.load();
    loopChangedNow |= playHeadState->hasLoopPoints.exchange (hasLoop) != hasLoop;

    // Sent after all four loop fields are stored, so that no listener sees a new start with an old
    // end. Several changed fields make one notice.
    if (loopChangedNow)
        broadcast ([] (PluginModelObject* node) { node->loopChanged(); });

    playHeadState->bpm = first.bpm.load();
    playHeadState->timeSignature = first.timeSignature.load();
}

// Gives the whole tempo map or nothing: an empty result stands for every case in which it cannot
// be read, including a document in the middle of an edit.
std::vector<ARA::ARAContentTempoEntry> LyrAraController::readHostTempoEntries()
{
    std::vector<ARA::ARAContentTempoEntry> entries;

    auto* document = getDocument<LyrDocument>();
    auto* dc = getDocumentController();
    if (document == nullptr || dc == nullptr || document->isEditing())
        return entries;

    const auto& contexts = document->getMusicalContexts();
    // None or several musical contexts give no entries; no choice is made between several.
    if (contexts.size() != 1)
        return entries;

    auto* access = dc->getHostContentAccessController();
    if (access == nullptr)
        return entries;

    const auto contextRef = contexts.front()->getHostRef();
    if (! access->isMusicalContextContentAvailable (contextRef, ARA::kARAContentTypeTempoEntries))
        return entries;

    (void) access->getMusicalContextContentGrade (contextRef, ARA::kARAContentTypeTempoEntries);
    // The null range asks for the content of the whole context. From here on each path must reach
    // destroyContentReader below, so nothing returns early once the reader exists.
    const auto reader = access->createMusicalContextContentReader (contextRef, ARA::kARAContentTypeTempoEntries, nullptr);
    if (reader == nullptr)
        return entries;

    // The count comes from the host: checked before anything is sized by it.
    const auto count = access->getContentReaderEventCount (reader);
    // A count of 0 takes neither branch and stays silent, while a negative one ends in the
    // warning.
    if (count > 0 && count <= maxTempoEntries)
    {
        entries.reserve ((size_t) count);
        for (ARA::ARAInt32 i = 0; i < count; ++i)
        {
            const auto* entry = static_cast<const ARA::ARAContentTempoEntry*> (access->getContentReaderDataForEvent (reader, i));
            if (entry == nullptr || ! std::isfinite (entry->timePosition) || ! std::isfinite (entry->quarterPosition))
            {
                // One bad entry voids the map: if the third of five is not finite, the two already
                // copied go as well. It breaks instead of returning so that the reader is still
                // destroyed.
                entries.clear();
                break;
            }
            // Copied by value, since the entry belongs to the reader destroyed below.
            entries.push_back (*entry);
        }
    }
    else if (count != 0)
    {
        qv_util::logWarning ("LyrAraController::readHostTempoEntries - Refused a tempo map of " + juce::String (count) + " entries");
    }

    access->destroyContentReader (reader);
    return entries;
}

//==============================================================================
juce::Array<std::shared_ptr<Analysable>> LyrAraController::getActiveAnalysables()
{
    // Collected afresh on each call from the document's sources and their modifications, skipping
    // those without an analysable. The shared pointers keep each one alive while the caller works
    // through the list.
    juce::Array<std::shared_ptr<Analysable>> result;
    if (auto* document = getDocument<LyrDocument>())
        for (auto* source : document->getAudioSources<LyrAudioSource>())
            for (auto* modification : source->getAudioModifications<LyrAudioModification>())
                if (auto analysable = modification->getAnalysable())
                    result.add (std::move (analysable));
    return result;
}

double LyrAraController::getSampleRate()
{
    // Loaded once, so that the value tested is the value returned even if setSampleRate runs in
    // between.
    const auto prepared = sampleRate.load();
    if (prepared > 0.0)
        return prepared;

    // Before a renderer is prepared the host's own rate is not known yet: the first audio
    // source's rate stands in, so that nothing computes positions at a rate of -1.
    if (auto* document = getDocument<LyrDocument>())
        for (auto* source : document->getAudioSources<LyrAudioSource>())
            if (source->hasUsableProperties())
                return source->juce::ARAAudioSource::getSampleRate();

    // Reached when there is no document or none of its sources has usable properties yet.
    return PluginModelObject::getSampleRate();
}

qv_dsp::PlayHeadState* LyrAraController::getPlayHeadState()
{
    return playHeadState.get();
}

void LyrAraController::modelObjectAdded (PluginModelObject*) {}

qv_gui::TimelineBarRequestHandler* LyrAraController::getPlaybackRequestHandler()
{
    return playbackRequestHandler.get();
}

bool LyrAraController::togglePlayback()
{
    auto* host = getHostPlaybackController();
    if (host == nullptr)
        return false;

    // Decides by the copied state, which can lag the host by one timer pass. It is not changed
    // here: the next copy brings the host's answer. True means that the request was sent, not that
    // the host has followed it.
    if (playHeadState != nullptr && playHeadState->isPlaying.load())
        host->requestStopPlayback();
    else
        host->requestStartPlayback();
    return true;
}

//==============================================================================
void LyrAraController::willBeginEditing (juce::ARADocument* document)
{
    qv_ara::AraControllerBase::willBeginEditing (document);
}

void LyrAraController::didEndEditing (juce::ARADocument* document)
{
    qv_ara::AraControllerBase::didEndEditing (document);
}

juce::ARAPlaybackRenderer* LyrAraController::doCreatePlaybackRenderer()
{
    logIfEnabled ("ARA::doCreatePlaybackRenderer");
    return new LyrPlaybackRenderer (*this);
}

juce::ARAEditorRenderer* LyrAraController::doCreateEditorRenderer()
{
    logIfEnabled ("ARA::doCreateEditorRenderer");
    auto* renderer = new LyrEditorRenderer (*this);
    // From now on the timer reads this renderer's state through a bare pointer, so
    // removeEditorRenderer must be called before the renderer is destroyed.
    addEditorRenderer (renderer);
    return renderer;
}

juce::ARAEditorView* LyrAraController::doCreateEditorView()
{
    logIfEnabled ("ARA::doCreateEditorView");
    return new EditorView (*this);
}

ARA::ARAContentGrade LyrAraController::doGetAudioSourceContentGrade (const ARA::PlugIn::AudioSource*, ARA::ARAContentType)
{
    return 0;
}

juce::ARADocument* LyrAraController::doCreateDocument()
{
    logIfEnabled ("ARA::doCreateDocument");
    return new LyrDocument (*this);
}

juce::ARARegionSequence* LyrAraController::doCreateRegionSequence (juce::ARADocument* document, ARA::ARARegionSequenceHostRef hostRef)
{
    logIfEnabled ("ARA::doCreateRegionSequence");
    // The unchecked casts here and in the creators below rely on the parent objects having come
    // from this class's own doCreate methods.
    return new LyrRegionSequence (*static_cast<LyrDocument*> (document), hostRef);
}

juce::ARAAudioSource* LyrAraController::doCreateAudioSource (juce::ARADocument* document, ARA::ARAAudioSourceHostRef hostRef)
{
    logIfEnabled ("ARA::doCreateAudioSource");
    return new LyrAudioSource (*static_cast<LyrDocument*> (document), hostRef);
}

juce::ARAAudioModification* LyrAraController::doCreateAudioModification (juce::ARAAudioSource* source,
                                                                         ARA::ARAAudioModificationHostRef hostRef,
                                                                         const juce::ARAAudioModification* toClone)
{
    logIfEnabled ("ARA::doCreateAudioModification");
    // Casting a null toClone gives null, so new and cloned modifications share this one
    // constructor call.
    return new LyrAudioModification (*static_cast<LyrAudioSource*> (source), hostRef,
                                     dynamic_cast<const LyrAudioModification*> (toClone));
}

juce::ARAPlaybackRegion* LyrAraController::doCreatePlaybackRegion (juce::ARAAudioModification* modification,
                                                                   ARA::ARAPlaybackRegionHostRef hostRef)
{
    logIfEnabled ("ARA::doCreatePlaybackRegion");
    return new LyrPlaybackRegion (*static_cast<LyrAudioModification*> (modification), hostRef);
}

//==============================================================================
bool LyrAraController::PlaybackRequestHandler::canRequestLoopRegion()
{
    return canRequestPlaybackPosition();
}

// The action's checks apply here too: a range that is not finite or ends before it starts asks
// nothing of the host, and the ignored result means the caller is not told.
void LyrAraController::PlaybackRequestHandler::requestLoopRegion (LoopRegion& region, bool)
{
    // Carried out at once, not through the undo history.
    LoopRegionAction action (controller, region.enabled, region.start, region.end);
    (void) action.perform();
}

bool LyrAraController::PlaybackRequestHandler::canRequestPlaybackPosition()
{
    return controller.getDocumentController() != nullptr && controller.getHostPlaybackController() != nullptr;
}

void LyrAraController::PlaybackRequestHandler::requestPlaybackPosition (double seconds)
{
    // A missing host or a position that is not finite drops the request silently.
    if (auto* host = controller.getHostPlaybackController())
        if (std::isfinite (seconds))
            host->requestSetPlaybackPosition (seconds);
}

//==============================================================================
// The ARA factory of the plug-in: JUCE's factory configuration for this controller.
const ARA::ARAFactory* JUCE_CALLTYPE createARAFactory()
{
    qv_util::logInfo ("createARAFactory");
    // The template argument ties the factory to this class, which is what lets the cast in
    // getFromDocumentController succeed for documents made through it.
    return juce::ARADocumentControllerSpecialisation::createARAFactory<LyrAraController>();
}
