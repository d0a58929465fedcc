/*
  qv_instrumentation: usage analytics with consent, a local spool and background sending.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_instrumentation
    vendor:        Quorvane
    name:          Analytics client
    dependencies:  juce_core, juce_events, juce_audio_processors, qv_util
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "events/Event.h"
#include "events/SuperProperties.h"
#include "events/Redaction.h"
#include "transport/ITransport.h"
#include "transport/AnalyticsService.h"
#include "transport/MixpanelTransport.h"
#include "client/ClientConfig.h"
#include "client/Spool.h"
#include "client/Client.h"
#include "client/MixpanelTracker.h"
#include "consent/Consent.h"
#include "consent/Identity.h"
#include "parameters/ParameterTracker.h"
