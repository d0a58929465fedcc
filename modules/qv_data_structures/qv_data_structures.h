/*
  qv_data_structures: containers shared by the analysis model.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_data_structures
    vendor:        Quorvane
    name:          Data structures
    dependencies:  juce_core
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "lists/SortedTimeRangeList.h"
