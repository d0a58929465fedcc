/*
  qv_vt: parameters whose values live in juce::ValueTree properties, and tools around trees.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_vt
    vendor:        Quorvane
    name:          ValueTree parameters and tools
    dependencies:  juce_core, juce_events, juce_data_structures, qv_util
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "parameters/ValueTreeParameter.h"
#include "parameters/FloatValueTreeParameter.h"
#include "parameters/IntValueTreeParameter.h"
#include "parameters/BoolValueTreeParameter.h"
#include "parameters/ChoiceValueTreeParameter.h"
#include "parameters/StringChoiceValueTreeParameter.h"
#include "tools/ValueTreePropertyAttachment.h"
#include "tools/ValueTreeFile.h"
#include "tools/ValueTreeDebugger.h"
#include "tools/ValueTreeFunctions.h"
#include "tools/TreeStreamReader.h"
