/*
 * Answers an ARA host with neutral defaults and traces its calls, so that a derived controller
 * needs to override just what it supports. An override here typically logs its name through
 * logCallback, then does nothing more, returns a fixed answer (no content, no analysis, no
 * algorithms), or hands over to the JUCE base, which creates the real model object or renderer.
 * The flag given at construction, loggingEnabled, governs the log lines. The exceptions to this
 * passive pattern are the end of an edit cycle and the start of a model update notification, where
 * the work waiting in hostThreadQueue is run on the host's call.
 */
#include "AraControllerBase.h"

#include "../host/HostType.h"

#include <qv_util/logging/Logger.h>
#include <qv_util/text/Utf8Text.h>

namespace qv_ara
{
// The entry and the host instance go to the JUCE base unread. The initialiser list sets
// loggingEnabled before the body runs, so even the first line logged obeys the flag.
AraControllerBase::AraControllerBase (const ARA::PlugIn::PlugInEntry* entry,
                                      const ARA::ARADocumentControllerHostInstance* instance,
                                      bool loggingOn)
    : juce::ARADocumentControllerSpecialisation (entry, instance), loggingEnabled (loggingOn)
{
    logIfEnabled ("AraControllerBase constructor");
}

// Any derived part is already destroyed when this body runs, but this class's own members are
// still alive, so loggingEnabled can still be read for the last line.
AraControllerBase::~AraControllerBase()
{
    logIfEnabled ("AraControllerBase destructor");
}

// For messages already built as a juce::String. The argument is constructed by the caller before
// the flag is tested, so its cost is paid with logging off too; the callbacks use logCallback
// instead, which takes a plain pointer.
void AraControllerBase::logIfEnabled (const juce::String& message) const
{
    if (loggingEnabled)
        qv_util::logDebug (message);
}

// Takes the literal as a pointer, so that a callback costs one test and no string allocation while
// logging is off. This matters because hosts call some of these methods very often.
void AraControllerBase::logCallback (const char* name) const
{
    if (loggingEnabled)
        qv_util::logDebug (name);
}

// Joins the name and the flag's text with nothing between them, so the caller's name has to end in
// a space: "ARA::willEnableAudioSourceSamplesAccess " with true gives
// "ARA::willEnableAudioSourceSamplesAccess true". The string is built only after the flag has been
// tested.
void AraControllerBase::logCallback (const char* name, bool flag) const
{
    if (loggingEnabled)
        qv_util::logDebug (juce::String (name) + (flag ? "true" : "false"));
}

// Writes one log line for each property of the source, after a heading line. It only reads the
// source, and can be called whatever the logging flag is.
void AraControllerBase::logAudioSource (const juce::ARAAudioSource& source) const
{
    // Leaves before any property is read or any string is built, so the calls below can use
    // logDebug directly without testing the flag again.
    if (! loggingEnabled)
        return;

    // Read once, so that the rate logged and the rate the duration is worked out from are the same
    // value.
    const auto rate = source.getSampleRate();
    qv_util::logDebug ("AudioSource: ");
    // The name is optional in ARA and may be null. A std::string_view must not be built from a
    // null pointer, so the next line puts an empty text in its place and the log shows "- Name: "
    // with nothing after it.
    const char* name = source.getName();
    qv_util::logDebug ("- Name: " + qv_util::stringFromUtf8Replacing (std::string_view (name != nullptr ? name : "")));
    // ARA texts are UTF-8, while juce::String's plain const char* constructor expects ASCII, hence
    // the explicit conversion here as for the name. Unlike the name, the persistent ID is a
    // required property, so it has no null test.
    qv_util::logDebug ("- PersistentID: " + qv_util::stringFromUtf8Replacing (source.getPersistentID()));
    qv_util::logDebug ("- Channel count: " + juce::String (source.getChannelCount()));
    qv_util::logDebug ("- Sample count: " + juce::String (source.getSampleCount()));
    qv_util::logDebug ("- Sample rate: " + juce::String (rate));
    // Seconds are samples divided by rate: 441000 samples at 44100 Hz give 10. A rate of zero or
    // below gives 0 instead of a division that would yield infinity or not-a-number.
    qv_util::logDebug ("- Duration: " + juce::String (rate > 0.0 ? (double) source.getSampleCount() / rate : 0.0));
}

//==============================================================================
// Listener callbacks: a line each, nothing else (JUCE's defaults are empty).
void AraControllerBase::willBeginEditing (juce::ARADocument*) { logCallback ("ARA::willBeginEditing"); }

// The document is consistent at the end of an edit cycle and before the host collects the
// model updates: the deferred work runs there (and what it announces reaches the host in the
// same notification).
void AraControllerBase::didEndEditing (juce::ARADocument*)
{
    // Logged before the queue is run, so that whatever the deferred work logs appears after the
    // callback that set it off.
    logCallback ("ARA::didEndEditing");
    // The queue pointer is used without a test, here and in willNotifyModelUpdates, so it has to
    // be set before the host can finish its first edit cycle. An override of either method that
    // does not call this one leaves the due work unrun at that point.
    hostThreadQueue->runDue();
}

// A second chance for the deferred work: a host can ask for model updates without an edit cycle
// just before, and work that fell due since the last didEndEditing would otherwise wait for the
// next edit. It must be this callback and not didNotifyModelUpdates, since by then the host has
// collected its updates.
void AraControllerBase::willNotifyModelUpdates (juce::ARADocument*)
{
    logCallback ("ARA::willNotifyModelUpdates");
    hostThreadQueue->runDue();
}

// In the will/did pairs for properties, the object still holds its old values during the first
// call, with the new ones in the PropertiesPtr; by the second call the object itself holds the new
// ones. An override that compares old and new therefore belongs in the first.
void AraControllerBase::willUpdateDocumentProperties (juce::ARADocument*, ARA::PlugIn::PropertiesPtr<ARA::ARADocumentProperties>) { logCallback ("ARA::willUpdateDocumentProperties"); }
void AraControllerBase::didUpdateDocumentProperties (juce::ARADocument*) { logCallback ("ARA::didUpdateDocumentProperties"); }
void AraControllerBase::didAddMusicalContextToDocument (juce::ARADocument*, juce::ARAMusicalContext*) { logCallback ("ARA::didAddMusicalContextToDocument"); }
// The object is still part of the document during a "willRemove" call, so an override can still
// look up its relations here.
void AraControllerBase::willRemoveMusicalContextFromDocument (juce::ARADocument*, juce::ARAMusicalContext*) { logCallback ("ARA::willRemoveMusicalContextFromDocument"); }
void AraControllerBase::didReorderMusicalContextsInDocument (juce::ARADocument*) { logCallback ("ARA::didReorderMusicalContextsInDocument"); }
void AraControllerBase::didAddRegionSequenceToDocument (juce::ARADocument*, juce::ARARegionSequence*) { logCallback ("ARA::didAddRegionSequenceToDocument"); }
void AraControllerBase::willRemoveRegionSequenceFromDocument (juce::ARADocument*, juce::ARARegionSequence*) { logCallback ("ARA::willRemoveRegionSequenceFromDocument"); }
void AraControllerBase::didReorderRegionSequencesInDocument (juce::ARADocument*) { logCallback ("ARA::didReorderRegionSequencesInDocument"); }
void AraControllerBase::didAddAudioSourceToDocument (juce::ARADocument*, juce::ARAAudioSource*) { logCallback ("ARA::didAddAudioSourceToDocument"); }
void AraControllerBase::willRemoveAudioSourceFromDocument (juce::ARADocument*, juce::ARAAudioSource*) { logCallback ("ARA::willRemoveAudioSourceFromDocument"); }
// No callback here stores the object it is given, so the destruction callbacks have nothing to let
// go of. An override that keeps such a pointer must drop it in the matching willDestroy call, the
// last point at which the object is valid.
void AraControllerBase::willDestroyDocument (juce::ARADocument*) { logCallback ("ARA::willDestroyDocument"); }
void AraControllerBase::willUpdateMusicalContextProperties (juce::ARAMusicalContext*, ARA::PlugIn::PropertiesPtr<ARA::ARAMusicalContextProperties>) { logCallback ("ARA::willUpdateMusicalContextProperties"); }
void AraControllerBase::didUpdateMusicalContextProperties (juce::ARAMusicalContext*) { logCallback ("ARA::didUpdateMusicalContextProperties"); }
void AraControllerBase::doUpdateMusicalContextContent (juce::ARAMusicalContext*, juce::ARAContentUpdateScopes) { logCallback ("ARA::doUpdateMusicalContextContent"); }
void AraControllerBase::didAddRegionSequenceToMusicalContext (juce::ARAMusicalContext*, juce::ARARegionSequence*) { logCallback ("ARA::didAddRegionSequenceToMusicalContext"); }
void AraControllerBase::willRemoveRegionSequenceFromMusicalContext (juce::ARAMusicalContext*, juce::ARARegionSequence*) { logCallback ("ARA::willRemoveRegionSequenceFromMusicalContext"); }
void AraControllerBase::didReorderRegionSequencesInMusicalContext (juce::ARAMusicalContext*) { logCallback ("ARA::didReorderRegionSequencesInMusicalContext"); }
void AraControllerBase::willDestroyMusicalContext (juce::ARAMusicalContext*) { logCallback ("ARA::willDestroyMusicalContext"); }
void AraControllerBase::willUpdateRegionSequenceProperties (juce::ARARegionSequence*, ARA::PlugIn::PropertiesPtr<ARA::ARARegionSequenceProperties>) { logCallback ("ARA::willUpdateRegionSequenceProperties"); }
void AraControllerBase::didUpdateRegionSequenceProperties (juce::ARARegionSequence*) { logCallback ("ARA::didUpdateRegionSequenceProperties"); }
void AraControllerBase::willRemovePlaybackRegionFromRegionSequence (juce::ARARegionSequence*, juce::ARAPlaybackRegion*) { logCallback ("ARA::willRemovePlaybackRegionFromRegionSequence"); }
void AraControllerBase::didAddPlaybackRegionToRegionSequence (juce::ARARegionSequence*, juce::ARAPlaybackRegion*) { logCallback ("ARA::didAddPlaybackRegionToRegionSequence"); }
void AraControllerBase::willDestroyRegionSequence (juce::ARARegionSequence*) { logCallback ("ARA::willDestroyRegionSequence"); }
void AraControllerBase::willUpdateAudioSourceProperties (juce::ARAAudioSource*, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioSourceProperties>) { logCallback ("ARA::willUpdateAudioSourceProperties"); }
void AraControllerBase::didUpdateAudioSourceProperties (juce::ARAAudioSource*) { logCallback ("ARA::didUpdateAudioSourceProperties"); }
// The scopes tell which kinds of content changed. They are ignored here, since nothing in these
// defaults is derived from the content.
void AraControllerBase::doUpdateAudioSourceContent (juce::ARAAudioSource*, juce::ARAContentUpdateScopes) { logCallback ("ARA::doUpdateAudioSourceContent"); }
void AraControllerBase::didUpdateAudioSourceAnalysisProgress (juce::ARAAudioSource*, ARA::ARAAnalysisProgressState, float) { logCallback ("ARA::didUpdateAudioSourceAnalysisProgress"); }
// An override that reads samples must stop reading before access is withdrawn, which is the call
// with enable false. It can start once didEnableAudioSourceSamplesAccess reports true.
void AraControllerBase::willEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable) { logCallback ("ARA::willEnableAudioSourceSamplesAccess ", enable); }
void AraControllerBase::didEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable) { logCallback ("ARA::didEnableAudioSourceSamplesAccess ", enable); }
// Deactivation is not destruction: the object stays alive in the host's undo history and can come
// back with deactivate false, so an override must not free what it would need then.
void AraControllerBase::willDeactivateAudioSourceForUndoHistory (juce::ARAAudioSource*, bool deactivate) { logCallback ("ARA::willDeactivateAudioSourceForUndoHistory ", deactivate); }
void AraControllerBase::didDeactivateAudioSourceForUndoHistory (juce::ARAAudioSource*, bool deactivate) { logCallback ("ARA::didDeactivateAudioSourceForUndoHistory ", deactivate); }
void AraControllerBase::didAddAudioModificationToAudioSource (juce::ARAAudioSource*, juce::ARAAudioModification*) { logCallback ("ARA::didAddAudioModificationToAudioSource"); }
void AraControllerBase::willRemoveAudioModificationFromAudioSource (juce::ARAAudioSource*, juce::ARAAudioModification*) { logCallback ("ARA::willRemoveAudioModificationFromAudioSource"); }
void AraControllerBase::willUpdateAudioModificationProperties (juce::ARAAudioModification*, ARA::PlugIn::PropertiesPtr<ARA::ARAAudioModificationProperties>) { logCallback ("ARA::willUpdateAudioModificationProperties"); }
void AraControllerBase::didUpdateAudioModificationProperties (juce::ARAAudioModification*) { logCallback ("ARA::didUpdateAudioModificationProperties"); }
void AraControllerBase::didUpdateAudioModificationContent (juce::ARAAudioModification*, juce::ARAContentUpdateScopes) { logCallback ("ARA::didUpdateAudioModificationContent"); }
void AraControllerBase::willDeactivateAudioModificationForUndoHistory (juce::ARAAudioModification*, bool deactivate) { logCallback ("ARA::willDeactivateAudioModificationForUndoHistory ", deactivate); }
void AraControllerBase::didDeactivateAudioModificationForUndoHistory (juce::ARAAudioModification*, bool deactivate) { logCallback ("ARA::didDeactivateAudioModificationForUndoHistory ", deactivate); }
void AraControllerBase::didAddPlaybackRegionToAudioModification (juce::ARAAudioModification*, juce::ARAPlaybackRegion*) { logCallback ("ARA::didAddPlaybackRegionToAudioModification"); }
void AraControllerBase::willRemovePlaybackRegionFromAudioModification (juce::ARAAudioModification*, juce::ARAPlaybackRegion*) { logCallback ("ARA::willRemovePlaybackRegionFromAudioModification"); }
void AraControllerBase::willDestroyAudioModification (juce::ARAAudioModification*) { logCallback ("ARA::willDestroyAudioModification"); }
void AraControllerBase::willUpdatePlaybackRegionProperties (juce::ARAPlaybackRegion*, ARA::PlugIn::PropertiesPtr<ARA::ARAPlaybackRegionProperties>) { logCallback ("ARA::willUpdatePlaybackRegionProperties"); }
void AraControllerBase::didUpdatePlaybackRegionProperties (juce::ARAPlaybackRegion*) { logCallback ("ARA::didUpdatePlaybackRegionProperties"); }
void AraControllerBase::didUpdatePlaybackRegionContent (juce::ARAPlaybackRegion*, juce::ARAContentUpdateScopes) { logCallback ("ARA::didUpdatePlaybackRegionContent"); }
void AraControllerBase::willDestroyPlaybackRegion (juce::ARAPlaybackRegion*) { logCallback ("ARA::willDestroyPlaybackRegion"); }

// The most frequent callback in the hosts that bracket every model update; kept quiet there.
void AraControllerBase::didNotifyModelUpdates (juce::ARADocument*)
{
    // The host is tested before the logging flag, so this check runs on each notification even
    // with logging off.
    if (! isProToolsOrReaper())
        logCallback ("ARA::didNotifyModelUpdates");
}

void AraControllerBase::willDestroyAudioSource (juce::ARAAudioSource*) { logCallback ("ARA::willDestroyGapAudioSource"); }

//==============================================================================
bool AraControllerBase::doRestoreObjectsFromStream (juce::ARAInputStream&, const juce::ARARestoreObjectsFilter*)
{
    logCallback ("ARA::doRestoreObjectsFromStream");
    return true;
}

// True tells the host that storing succeeded; an archive with no data from here is a valid result.
bool AraControllerBase::doStoreObjectsToStream (juce::ARAOutputStream&, const juce::ARAStoreObjectsFilter*)
{
    logCallback ("ARA::doStoreObjectsToStream");
    return true;
}

juce::ARAPlaybackRenderer* AraControllerBase::doCreatePlaybackRenderer()
{
    logCallback ("ARA::doCreatePlaybackRenderer");
    // The base is named explicitly because an unqualified call would come back to this override
    // and recurse without end. The same holds for the other doCreate methods that pass on to JUCE.
    return ARADocumentControllerSpecialisation::doCreatePlaybackRenderer();
}

juce::ARAEditorRenderer* AraControllerBase::doCreateEditorRenderer()
{
    logCallback ("ARA::doCreateEditorRenderer");
    return ARADocumentControllerSpecialisation::doCreateEditorRenderer();
}

juce::ARAEditorView* AraControllerBase::doCreateEditorView()
{
    logCallback ("ARA::doCreateEditorView");
    return ARADocumentControllerSpecialisation::doCreateEditorView();
}

// The content queries for sources, modifications and playback regions follow one pattern: not
// available, grade 0, no reader. The three answers belong together, so an override that reports a
// content type as available must also supply its grade and a reader for it.
bool AraControllerBase::doIsAudioSourceContentAvailable (const ARA::PlugIn::AudioSource*, ARA::ARAContentType)
{
    logCallback ("ARA::doIsAudioSourceContentAvailable");
    return false;
}

// Zero is ARA's initial grade, the lowest one, which fits content that is never offered.
ARA::ARAContentGrade AraControllerBase::doGetAudioSourceContentGrade (const ARA::PlugIn::AudioSource*, ARA::ARAContentType)
{
    logCallback ("ARA::doGetAudioSourceContentGrade");
    return 0;
}

// Null means there is no reader. It is consistent with the availability answer of false, after
// which a host has no reason to ask for one.
ARA::PlugIn::ContentReader* AraControllerBase::doCreateAudioSourceContentReader (ARA::PlugIn::AudioSource*, ARA::ARAContentType,
                                                                                 const ARA::ARAContentTimeRange*)
{
    logCallback ("ARA::doCreateAudioSourceContentReader");
    return nullptr;
}

bool AraControllerBase::doIsAudioModificationContentAvailable (const ARA::PlugIn::AudioModification*, ARA::ARAContentType)
{
    logCallback ("ARA::doIsAudioModificationContentAvailable");
    return false;
}

ARA::ARAContentGrade AraControllerBase::doGetAudioModificationContentGrade (const ARA::PlugIn::AudioModification*, ARA::ARAContentType)
{
    logCallback ("ARA::doGetAudioModificationContentGrade");
    return 0;
}

ARA::PlugIn::ContentReader* AraControllerBase::doCreateAudioModificationContentReader (ARA::PlugIn::AudioModification*, ARA::ARAContentType,
                                                                                       const ARA::ARAContentTimeRange*)
{
    logCallback ("ARA::doCreateAudioModificationContentReader");
    return nullptr;
}

bool AraControllerBase::doIsPlaybackRegionContentAvailable (const ARA::PlugIn::PlaybackRegion*, ARA::ARAContentType)
{
    logCallback ("ARA::doIsPlaybackRegionContentAvailable");
    return false;
}

ARA::ARAContentGrade AraControllerBase::doGetPlaybackRegionContentGrade (const ARA::PlugIn::PlaybackRegion*, ARA::ARAContentType)
{
    logCallback ("ARA::doGetPlaybackRegionContentGrade");
    return 0;
}

ARA::PlugIn::ContentReader* AraControllerBase::doCreatePlaybackRegionContentReader (ARA::PlugIn::PlaybackRegion*, ARA::ARAContentType,
                                                                                    const ARA::ARAContentTimeRange*)
{
    logCallback ("ARA::doCreatePlaybackRegionContentReader");
    return nullptr;
}

// False means that no analysis is outstanding. A host that requests an analysis and then polls
// this method sees it as finished at once, instead of waiting for work that
// doRequestAudioSourceContentAnalysis does not start.
bool AraControllerBase::doIsAudioSourceContentAnalysisIncomplete (const ARA::PlugIn::AudioSource*, ARA::ARAContentType)
{
    logCallback ("ARA::doIsAudioSourceContentAnalysisIncomplete");
    return false;
}

void AraControllerBase::doRequestAudioSourceContentAnalysis (ARA::PlugIn::AudioSource*, std::vector<ARA::ARAContentType> const&)
{
    logCallback ("ARA::doRequestAudioSourceContentAnalysis");
}

// A count of zero tells the host that there is no choice of algorithm, which leaves no valid index
// for the three methods below. Offering algorithms means overriding all four together.
ARA::ARAInt32 AraControllerBase::doGetProcessingAlgorithmsCount()
{
    logCallback ("ARA::doGetProcessingAlgorithmsCount");
    return 0;
}

const ARA::ARAProcessingAlgorithmProperties* AraControllerBase::doGetProcessingAlgorithmProperties (ARA::ARAInt32)
{
    logCallback ("ARA::doGetProcessingAlgorithmProperties");
    return nullptr;
}

// With a count of zero this 0 is only a placeholder and does not refer to an existing algorithm.
ARA::ARAInt32 AraControllerBase::doGetProcessingAlgorithmForAudioSource (const ARA::PlugIn::AudioSource*)
{
    logCallback ("ARA::doGetProcessingAlgorithmForAudioSource");
    return 0;
}

void AraControllerBase::doRequestProcessingAlgorithmForAudioSource (ARA::PlugIn::AudioSource*, ARA::ARAInt32)
{
    logCallback ("ARA::doRequestProcessingAlgorithmForAudioSource");
}

juce::ARADocument* AraControllerBase::doCreateDocument()
{
    logCallback ("ARA::doCreateDocument");
    return ARADocumentControllerSpecialisation::doCreateDocument();
}

// The host reference is the host's own handle for the object. It is passed on unchanged, so that
// later calls to the host about this object can identify it; the same goes for the creators below.
juce::ARAMusicalContext* AraControllerBase::doCreateMusicalContext (juce::ARADocument* document, ARA::ARAMusicalContextHostRef hostRef)
{
    logCallback ("ARA::doCreateMusicalContext");
    return ARADocumentControllerSpecialisation::doCreateMusicalContext (document, hostRef);
}

juce::ARARegionSequence* AraControllerBase::doCreateRegionSequence (juce::ARADocument* document, ARA::ARARegionSequenceHostRef hostRef)
{
    logCallback ("ARA::doCreateRegionSequence");
    return ARADocumentControllerSpecialisation::doCreateRegionSequence (document, hostRef);
}

juce::ARAAudioSource* AraControllerBase::doCreateAudioSource (juce::ARADocument* document, ARA::ARAAudioSourceHostRef hostRef)
{
    logCallback ("ARA::doCreateAudioSource");
    return ARADocumentControllerSpecialisation::doCreateAudioSource (document, hostRef);
}

// toClone is null for a fresh modification, and otherwise names the one whose state the new one
// starts from. An override that creates its own type with extra state has to copy that state
// itself.
juce::ARAAudioModification* AraControllerBase::doCreateAudioModification (juce::ARAAudioSource* source, ARA::ARAAudioModificationHostRef hostRef,
                                                                          const juce::ARAAudioModification* toClone)
{
    logCallback ("ARA::doCreateAudioModification");
    return ARADocumentControllerSpecialisation::doCreateAudioModification (source, hostRef, toClone);
}

juce::ARAPlaybackRegion* AraControllerBase::doCreatePlaybackRegion (juce::ARAAudioModification* modification, ARA::ARAPlaybackRegionHostRef hostRef)
{
    logCallback ("ARA::doCreatePlaybackRegion");
    return ARADocumentControllerSpecialisation::doCreatePlaybackRegion (modification, hostRef);
}
} // namespace qv_ara
