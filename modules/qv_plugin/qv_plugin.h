/*
  qv_plugin: the maker's plug-in building blocks.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_plugin
    vendor:        Quorvane
    name:          Plug-in building blocks
    dependencies:  juce_core, juce_audio_processors, juce_dsp, qv_util, qv_vt, qv_instrumentation
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "text/ValueToText.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayoutBuilder.h"
#include "processor/PluginProcessorBase.h"
#include "processor/StateManagerBase.h"
#include "presets/PresetFileManager.h"
#include "presets/ParameterIdRenamer.h"
#include "presets/PresetManager.h"
#include "presets/DualTreePresetManager.h"
#include "editor/PluginEditorBase.h"
#include "attachments/ControlAttachments.h"
#include "attachments/ParameterSynchronizer.h"
