/*
  qv_gui: the maker's reusable widgets: the shadowed backdrop, the button popup and the
  popups built on it, the button family, the search bar, file-location displays, small
  components and layout helpers, screen-reader announcements.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_gui
    vendor:        Quorvane
    name:          Widget toolkit
    dependencies:  juce_core, juce_audio_basics, juce_audio_processors, juce_dsp, juce_graphics, juce_gui_basics, qv_laf,
                   qv_util, qv_vt, qv_plugin, qv_dsp
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "background/BackgroundComponent.h"

#include "popups/ButtonPopupStyle.h"
#include "popups/PopupButton.h"
#include "popups/PopupIcons.h"
#include "popups/ButtonPopup.h"
#include "popups/ProductPopups.h"
#include "popups/InputFieldPopup.h"

#include "buttons/ButtonBase.h"
#include "buttons/TextButton.h"
#include "buttons/BoxToggleButton.h"
#include "buttons/SmoothButtonValue.h"
#include "buttons/SwitchToggleButton.h"
#include "buttons/RoundButton.h"
#include "buttons/IconButton.h"
#include "buttons/LogoButton.h"
#include "buttons/DropdownButton.h"
#include "buttons/SmoothOutlineComponent.h"
#include "buttons/SmoothOutlineIconButton.h"
#include "buttons/SmoothComponentData.h"

#include "search/SearchBarComponent.h"
#include "files/FileLocationComponent.h"
#include "misc/SmallComponents.h"
#include "helpers/ComponentHelpers.h"
#include "accessibility/ScreenReader.h"
#include "timeline/TimelineBarRequestHandler.h"
#include "timeline/TimelineBarComponent.h"
#include "timeline/TimelineRegionComponent.h"

#include "helpers/PaletteLookup.h"
#include "text/TextEditor.h"
#include "sliders/Slider.h"
#include "sliders/TextSlider.h"
#include "sliders/TwoValueSlider.h"
#include "sliders/HorizontalBarSlider.h"
#include "sliders/HorizontalLineSlider.h"
#include "sliders/DragSlider.h"
#include "attachments/ValueTreeButtonAttachment.h"
#include "attachments/ValueTreeComboBoxAttachment.h"
#include "attachments/ValueTreeSliderAttachment.h"
#include "attachments/ValueTreeTwoValueSliderAttachment.h"
#include "analysers/EnvelopeFollower.h"
#include "analysers/EnvelopeAnalyzerComponent.h"
#include "analysers/EnvelopeAnalyzerProcessor.h"
#include "analysers/EnvelopeAnalyzerComponentBase.h"
#include "analysers/FrequencyScale.h"
#include "analysers/FrequencyAnalyzerComponent.h"
#include "presets/PresetAndSettingsComponent.h"
#include "presets/BrandComponent.h"
#include "layout/BoxLayout.h"
#include "buttons/ToggleEditComponent.h"
#include "views/OverlayComponent.h"
#include "views/TextViews.h"
#include "combos/ComboBoxBase.h"
#include "combos/ComboSlider.h"
#include "combos/ValueTreeParamMultiComponent.h"
#include "text/MultiTextSliderComponent.h"
#include "splitting/FrequencySplitComponent.h"
#include "splitting/TransientSplitComponent.h"
