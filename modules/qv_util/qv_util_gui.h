/*
  The desktop-bound helpers of qv_util, kept out of qv_util.h so that code without a
  user interface (the inference worker) does not pull in the GUI headers.
*/
#pragma once

#include "gui/GlobalMouseInfo.h"
#include "gui/FPSTracker.h"
