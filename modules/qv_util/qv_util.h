/*
  qv_util: the maker's core utilities shared by every deliverable.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_util
    vendor:        Quorvane
    name:          Core utilities
    dependencies:  juce_core, juce_events, juce_data_structures, juce_audio_basics, juce_audio_formats,
                   juce_audio_processors, juce_cryptography, juce_graphics, juce_gui_basics
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "files/ProductFolders.h"
#include "files/FileLocator.h"
#include "files/FileReplacement.h"
#include "files/NativePath.h"
#include "files/RegularFile.h"
#include "logging/Logger.h"
#include "misc/Throttle.h"
#include "misc/AnalyticsHook.h"
#include "misc/Serialisable.h"
#include "properties/GlobalProperties.h"
#include "properties/SettingsFileCheck.h"
#include "diagnostics/PathReport.h"
#include "diagnostics/PerformanceStatistics.h"
#include "diagnostics/RunTimes.h"
#include "diagnostics/RunTimer.h"
#include "diagnostics/ProcessMemory.h"
#include "diagnostics/CheckpointTimer.h"
#include "text/TextUtilities.h"
#include "text/Utf8Text.h"
#include "text/NestingDepth.h"
#include "text/CheckedParsing.h"
#include "text/StreamText.h"
#include "audio/AudioFileReport.h"
#include "audio/AudioFileSize.h"
#include "audio/AudioBufferStream.h"
#include "ranges/NormRanges.h"
#include "ranges/PositionMapping.h"
