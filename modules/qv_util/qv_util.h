/*
  qv_util: the maker's core utilities shared by every deliverable.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_util
    vendor:        Quorvane
    name:          Core utilities
    dependencies:  juce_core, juce_events, juce_data_structures, juce_audio_formats
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "files/ProductFolders.h"
#include "logging/Logger.h"
#include "misc/Throttle.h"
#include "misc/AnalyticsHook.h"
