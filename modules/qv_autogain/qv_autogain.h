/*
  qv_autogain: gain adapters that bring a block to the level of a reference block.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_autogain
    vendor:        Quorvane
    name:          Gain adapters
    dependencies:  juce_audio_basics, juce_dsp
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "adapters/GainAdapterBase.h"
#include "adapters/PeakGainAdapter.h"
