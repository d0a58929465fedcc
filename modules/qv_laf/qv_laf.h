/*
  qv_laf: the maker's base look-and-feel. The numbered palette, the embedded typefaces and
  the fonts built on them, the icon table, the shadow levels, the three-state colour and
  text-style records, and QuorvaneLookAndFeel, from which the product's look-and-feels derive.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_laf
    vendor:        Quorvane
    name:          Base look-and-feel
    dependencies:  juce_core, juce_graphics, juce_gui_basics
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "palette/Palette.h"
#include "fonts/Typefaces.h"
#include "fonts/Fonts.h"
#include "icons/IconTable.h"
#include "shadows/Shadows.h"
#include "drawing/Drawing.h"
#include "states/StateStyles.h"
#include "lookandfeel/QuorvaneLookAndFeel.h"
