/*
 * Connects the host's renderers and editor view to the product. The playback renderer hands its
 * assigned regions to the playback manager, which fills the audio blocks, while a periodic tick
 * tells the manager where to read ahead, using the transport that processBlock recorded. The
 * editor renderer only records the transport. The editor view turns host selections into stored
 * lists of regions and tracks, from which the active regions and analyses are worked out on demand
 * according to the editing mode. Its raw pointers stay valid because it listens to what it stores
 * and drops an object when told of its end.
 */
#include "LyrRenderers.h"

#include "LyrAraController.h"
#include "LyrRegions.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_util/logging/Logger.h>

#include <algorithm>

LyrPlaybackRenderer::LyrPlaybackRenderer (LyrAraController& owner)
    : juce::ARAPlaybackRenderer (owner.getDocumentController()),
      PluginModelObject (&owner),
      controller (owner),
      playbackManager (std::make_unique<qv_ara::PlaybackManager>()),
      playHeadState (owner.getSharedPlayHeadState()),
      ticks (owner.getHostThreadQueue())
{
    // The controller may have no document, here as well as in the destructor; then there is
    // nothing to listen to.
    if (auto* document = controller.getDocument())
        document->addListener (this);
    // Started last, since a tick uses the playback manager, the transport and the play-head state.
    ticks->startPeriodic (this, 5, [this] { timerCallback(); });
}

LyrPlaybackRenderer::~LyrPlaybackRenderer()
{
    // Cancelled before anything is torn down: the callback holds a bare this and would otherwise
    // reach a manager that is already gone.
    ticks->cancel (this);
    if (auto* document = controller.getDocument())
        document->removeListener (this);
    playHeadState.reset();
    playbackManager.reset();
}

juce::Array<juce::ARAPlaybackRegion*> LyrPlaybackRenderer::getAssignedRegions() const
{
    juce::Array<juce::ARAPlaybackRegion*> regions;
    for (auto* region : getPlaybackRegions())
        regions.add (region);
    return regions;
}

void LyrPlaybackRenderer::prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels,
                                         juce::AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime alwaysNonRealtime)
{
    juce::ARAPlaybackRenderer::prepareToPlay (sampleRate, maximumSamplesPerBlock, numChannels, precision, alwaysNonRealtime);
    controller.setSampleRate (sampleRate);
    transport.prepare (sampleRate);
    playbackManager->prepare (sampleRate, maximumSamplesPerBlock, numChannels, precision, alwaysNonRealtime);
    // Regions the host assigned before the preparation get their readers now.
    playbackManager->setPlaybackRegions (getAssignedRegions());
}

void LyrPlaybackRenderer::releaseResources()
{
    playbackManager->releaseResources();
    juce::ARAPlaybackRenderer::releaseResources();
}

void LyrPlaybackRenderer::reset()
{
    playbackManager->reset();
    juce::ARAPlaybackRenderer::reset();
}

bool LyrPlaybackRenderer::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                                        const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept
{
    static const qv_ara::PlaybackManager::BlockObserver noObserver;
    transport.update (positionInfo);
    return playbackManager->processBlock (buffer, realtime, positionInfo, noObserver);
}

void LyrPlaybackRenderer::timerCallback()
{
    // This renderer's own blocks say where its host plays or stands; a host that sends none
    // while stopped stands where the controller's play head says.
    const auto host = transport.get();
    // Passed on before the early returns below, so the loop stays up to date even when no position
    // can be given.
    playbackManager->setLoopReadAhead (host.loop);
    if (host.current)
    {
        playbackManager->setReadAheadPosition (host.position, host.playing);
        return;
    }
    // While the shared play head is playing but this renderer has no current blocks, no position
    // is passed on; the shared state serves only as a place to stand.
    if (playHeadState == nullptr || playHeadState->isPlaying.load())
        return;
    if (const auto time = playHeadState->getTimeInSamples())
        playbackManager->setReadAheadPosition (*time, false);
}

void LyrPlaybackRenderer::didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept
{
    playbackManager->setPlaybackRegions (getAssignedRegions());
}

void LyrPlaybackRenderer::willRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion* region) noexcept
{
    // The region stops playing at once, before the host's removal completes.
    auto remaining = getAssignedRegions();
    // The host's list still holds the region at this point, so it is taken out of a copy;
    // didRemovePlaybackRegion later sets the list from the host's own state again.
    remaining.removeFirstMatchingValue (static_cast<juce::ARAPlaybackRegion*> (region));
    playbackManager->setPlaybackRegions (remaining);
}

void LyrPlaybackRenderer::didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept
{
    playbackManager->setPlaybackRegions (getAssignedRegions());
}

//==============================================================================
LyrEditorRenderer::LyrEditorRenderer (LyrAraController& owner)
    : juce::ARAEditorRenderer (owner.getDocumentController()),
      PluginModelObject (&owner),
      controller (owner)
{
}

LyrEditorRenderer::~LyrEditorRenderer()
{
    // The controller reads this renderer's state, so it has to forget the renderer before the
    // state is destroyed.
    controller.removeEditorRenderer (this);
}

bool LyrEditorRenderer::processBlock (juce::AudioBuffer<float>&, juce::AudioProcessor::Realtime,
                                      const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept
{
    // The buffer is left untouched, so whatever it holds passes through unchanged.
    state.update (positionInfo);
    return true;
}

//==============================================================================
EditorView::EditorView (LyrAraController& owner)
    : juce::ARAEditorView (owner.getDocumentController()),
      PluginModelObject (&owner),
      controller (owner),
      ticks (owner.getHostThreadQueue())
{
    addListener (this);
    ticks->startPeriodic (this, 10, [this] { timerCallback(); });
}

EditorView::~EditorView()
{
    // The ticks stop first, because a late one could adopt a selection and register this view
    // again after listen (false) had removed it from its regions and tracks.
    ticks->cancel (this);
    listen (false);
    removeListener (this);
}

void EditorView::doNotifySelection (const ARA::PlugIn::ViewSelection* selection) noexcept
{
    // Set before the base call, which calls onNewSelection synchronously and so clears the flag
    // again. If that call does not come, the flag stays set and the next tick fetches the
    // selection itself.
    selectionNotified = true;
    juce::ARAEditorView::doNotifySelection (selection);
}

namespace
{
// Keeps the order of first insertion and drops nulls and duplicates, which lets callers pass an
// unset track or overlapping lists unchecked.
template <typename T>
void addOnce (std::vector<T*>& list, T* item)
{
    if (item != nullptr && std::find (list.begin(), list.end(), item) == list.end())
        list.push_back (item);
}

template <typename T>
bool contains (const std::vector<T*>& list, T* item)
{
    return std::find (list.begin(), list.end(), item) != list.end();
}

bool isActiveRegion (juce::ARAPlaybackRegion* region)
{
    // The cast yields null for a null pointer and for a region of another class, so both count as
    // inactive.
    auto* product = dynamic_cast<LyrPlaybackRegion*> (region);
    return product != nullptr && product->isActive();
}

juce::String seconds (double value)
{
    return juce::String (value, 3);
}
} // namespace

void EditorView::onNewSelection (const juce::ARAViewSelection& selection)
{
    selectionNotified = false;
    const auto& regions = selection.getPlaybackRegions<juce::ARAPlaybackRegion>();
    const auto& sequences = selection.getRegionSequences<juce::ARARegionSequence>();
    const ARA::ARAContentTimeRange* timeRange = selection.getTimeRange();

    qv_util::logDebug (
        "EditorView::onNewSelection - regions: " + juce::String ((int) regions.size())
        + ", sequences: " + juce::String ((int) sequences.size()) + ", time range: "
        + (timeRange != nullptr ? seconds (timeRange->start) + " s + " + seconds (timeRange->duration) + " s" : juce::String ("none")));

    // A time range alone also ends here: it needs tracks to be matched against.
    if (regions.empty() && sequences.empty())
        return;

    std::vector<juce::ARAPlaybackRegion*> newTimeRangeRegions;
    if (editingMode == ClipBased && timeRange != nullptr)
    {
        const auto start = timeRange->start;
        // A negative duration is treated as an empty range at the start.
        const auto end = juce::jmax (timeRange->start + timeRange->duration, start);
        for (auto* sequence : sequences)
            for (auto* region : sequence->getPlaybackRegions<juce::ARAPlaybackRegion>())
            {
                const auto range = region->getTimeRange (juce::ARAPlaybackRegion::IncludeHeadAndTail::no);
                // Touching edges do not overlap: a range of 2 to 4 s takes in a region of 3 to 6 s
                // but not one of 4 to 6 s. An empty range at 3 s still takes in a region of 2 to 5
                // s.
                if (start < range.getEnd() && end > range.getStart())
                    addOnce (newTimeRangeRegions, region);
            }
    }

    // The lists are compared element by element, so the same regions in another order count as a
    // change.
    const auto regionsChanged = regions != selectedRegions;
    const auto sequencesChanged = sequences != selectedSequences;
    const auto timeRangeChanged = newTimeRangeRegions != timeRangeRegions;

    // The current track is kept only where the change points to one. If regions and tracks changed
    // together, or only tracks did, it is cleared and getActiveRegionsOfView chooses a track
    // itself.
    if (regionsChanged && sequencesChanged)
    {
        currentSequence = nullptr;
    }
    else if (regionsChanged)
    {
        // The first newly selected region decides: going from A, B to A, B, C makes C's track
        // current. If regions were only deselected, the loop finds none and the current track
        // stays.
        for (auto* region : regions)
            if (! contains (selectedRegions, region))
            {
                currentSequence = region->getRegionSequence();
                break;
            }
    }
    else if (sequencesChanged)
    {
        currentSequence = nullptr;
    }
    else if (! timeRangeChanged)
    {
        return;
    }

    // The old listeners are removed before the lists change and the new ones added once they are
    // complete; listen (true) does not clear what it finds.
    listen (false);
    selectedRegions = regions;
    selectedSequences = sequences;
    timeRangeRegions = std::move (newTimeRangeRegions);
    // At least one of the first two lists has entries here, so this becomes false and ends the
    // retries in timerCallback.
    selectionEmpty = selectedRegions.empty() && selectedSequences.empty() && timeRangeRegions.empty();
    broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });
    listen (true);
}

void EditorView::listen (bool start)
{
    // Removal goes by the listened lists rather than the selection, so it undoes exactly what was
    // registered, whatever has happened to the selection since.
    if (! start)
    {
        for (auto* region : listenedRegions)
            region->removeListener (this);
        for (auto* sequence : listenedSequences)
            sequence->removeListener (this);
        listenedRegions.clear();
        listenedSequences.clear();
        return;
    }

    for (auto* region : selectedRegions)
        addOnce (listenedRegions, region);
    for (auto* region : timeRangeRegions)
        addOnce (listenedRegions, region);
    for (auto* sequence : selectedSequences)
        addOnce (listenedSequences, sequence);
    addOnce (listenedSequences, currentSequence);
    for (auto* region : listenedRegions)
        region->addListener (this);
    for (auto* sequence : listenedSequences)
        sequence->addListener (this);
}

std::vector<juce::ARAPlaybackRegion*> EditorView::getActiveRegionsOfView()
{
    std::vector<juce::ARAPlaybackRegion*> active;
    // Setting the flag makes each following tick ask the host for its selection until one arrives.
    if (selectedRegions.empty() && selectedSequences.empty())
    {
        selectionEmpty = true;
        return active;
    }

    const auto addActiveOf = [&active] (juce::ARARegionSequence* sequence)
    {
        for (auto* region : sequence->getPlaybackRegions<juce::ARAPlaybackRegion>())
            if (isActiveRegion (region))
                addOnce (active, region);
    };

    if (editingMode == TrackBased)
    {
        auto* track = currentSequence;
        // The current track comes first. Without one, the first selected track is used, and if no
        // track is selected either, the track of the first active selected region.
        if (track == nullptr && selectedSequences.empty())
        {
            for (auto* region : selectedRegions)
                if (isActiveRegion (region))
                {
                    track = region->getRegionSequence();
                    break;
                }
        }
        else if (track == nullptr)
        {
            track = selectedSequences.front();
        }
        if (track != nullptr)
            addActiveOf (track);
        return active;
    }

    if (editingMode == ClipBased)
    {
        // Three sources are tried in turn and the first to give an active region wins: selected
        // clips, clips under the time range, then whole selected tracks. If the only selected clip
        // is deactivated and the time range covers two active ones, those two are shown.
        for (auto* region : selectedRegions)
            if (isActiveRegion (region))
                addOnce (active, region);
        if (active.empty())
            for (auto* region : timeRangeRegions)
                if (isActiveRegion (region))
                    addOnce (active, region);
        if (active.empty())
            for (auto* sequence : selectedSequences)
                addActiveOf (sequence);
    }
    return active;
}

juce::Array<ActivePlaybackRegion> EditorView::getActivePlaybackRegions()
{
    juce::Array<ActivePlaybackRegion> result;
    // The static cast is valid because isActiveRegion has already let through only regions of this
    // class.
    for (auto* region : getActiveRegionsOfView())
        if (LyrPlaybackRegion::isLive (region))
            result.add (static_cast<LyrPlaybackRegion*> (region)->toActivePlaybackRegion());
    return result;
}

juce::Array<std::shared_ptr<Analysable>> EditorView::getActiveAnalysables()
{
    juce::Array<std::shared_ptr<Analysable>> result;
    for (const auto& region : getActivePlaybackRegions())
        if (region.analysable != nullptr)
            result.addIfNotAlreadyThere (region.analysable);
    return result;
}

void EditorView::setEditingMode (EditingMode mode)
{
    const auto names = getEditingModeNames();
    const auto name = names.find ((int) mode);
    // A mode without a name is ignored and the old one stays in force.
    if (name == names.end())
        return;

    // Stored even when nothing is selected, so the mode applies to the next selection; only the
    // parameter update below needs tracks.
    editingMode = mode;
    if (selectedRegions.empty() && selectedSequences.empty())
        return;

    std::vector<juce::ARARegionSequence*> tracks;
    for (auto* sequence : selectedSequences)
        addOnce (tracks, sequence);
    for (auto* region : selectedRegions)
        addOnce (tracks, region->getRegionSequence());
    // The mode is written to every analysis on these tracks, including those of clips that are not
    // selected or are deactivated. Regions without an analysis are skipped.
    for (auto* track : tracks)
        for (auto* region : track->getPlaybackRegions<LyrPlaybackRegion>())
            if (auto analysable = region->getAnalysable().lock())
                analysable->setParameterValue (bq_params::editingMode, name->second, ParameterChangeSource::user);
}

void EditorView::willDestroyPlaybackRegion (juce::ARAPlaybackRegion* region)
{
    region->removeListener (this);
    listenedRegions.erase (std::remove (listenedRegions.begin(), listenedRegions.end(), region), listenedRegions.end());
    timeRangeRegions.erase (std::remove (timeRangeRegions.begin(), timeRangeRegions.end(), region), timeRangeRegions.end());
    const auto found = std::find (selectedRegions.begin(), selectedRegions.end(), region);
    if (found == selectedRegions.end())
        return;
    // Erased before the broadcast, so a node that asks for the active regions in response no
    // longer gets this one.
    selectedRegions.erase (found);
    broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });
}

void EditorView::willDestroyRegionSequence (juce::ARARegionSequence* sequence)
{
    sequence->removeListener (this);
    listenedSequences.erase (std::remove (listenedSequences.begin(), listenedSequences.end(), sequence), listenedSequences.end());
    // The current track may not be selected itself, so it is cleared before the early return
    // below.
    if (currentSequence == sequence)
        currentSequence = nullptr;
    const auto found = std::find (selectedSequences.begin(), selectedSequences.end(), sequence);
    if (found == selectedSequences.end())
        return;
    selectedSequences.erase (found);
    broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });
}

void EditorView::timerCallback()
{
    // The host is asked in two cases: the view was found to have nothing selected, or a
    // notification has not been adopted. Both flags start false, so a new view waits for one of
    // these.
    if (! selectionEmpty && ! selectionNotified)
        return;
    selectionNotified = false;
    const auto& selection = getViewSelection();
    // An empty selection is dropped here, which spares onNewSelection a call and a log entry at
    // each tick while the host has nothing selected.
    if (! selection.getPlaybackRegions().empty() || ! selection.getRegionSequences().empty())
        onNewSelection (selection);
}
