/*
  qv_sedtools: label lanes of detected sound events, shared by the product and the
  inference worker.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_sedtools
    vendor:        Quorvane
    name:          Sound-event label lanes
    dependencies:  juce_core, qv_util
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "lanes/Label.h"
#include "lanes/LabelLaneListener.h"
#include "lanes/LabelLane.h"
