/*
 * Reports the document's life to analytics: construction sends the start event and notes a reading
 * of the millisecond counter, and destruction sends the end event with the seconds elapsed since.
 */
#include "LyrDocument.h"

#include "LyrAraController.h"

#include <qv_instrumentation/client/MixpanelTracker.h>
#include <qv_instrumentation/consent/Consent.h>
#include <qv_util/files/ProductFolders.h>

LyrDocument::LyrDocument (LyrAraController& owner)
    : qv_ara::AraDocument (owner.getDocumentController()),
      PluginModelObject (&owner),
      controller (owner),
      startTimeMs (juce::Time::getMillisecondCounterHiRes())
{
    qv_instrumentation::setConsentFlagFile (qv_util::folders::getConsentFlagFile());
    juce::StringPairArray properties (false);
    properties.set ("mode", "ARA");
    qv_instrumentation::trackEvent ("session_start", properties);
}

LyrDocument::~LyrDocument()
{
    juce::StringPairArray properties (false);
    // A counter that ran from 2000 ms to 92500 ms gives 90500 / 1000.0 = 90.5.
    properties.set ("duration_sec", juce::String ((juce::Time::getMillisecondCounterHiRes() - startTimeMs) / 1000.0));
    qv_instrumentation::trackEvent ("session_end", properties);
}
