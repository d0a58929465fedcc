#include "RoundButton.h"

#include <qv_laf/qv_laf.h>

namespace qv_gui
{
RoundButton::RoundButton()
    : font (qv_laf::getPresetFont (qv_laf::bodyFontPreset))
{
    setClickingTogglesState (true);
    setColour (fillOnColourId, qv_laf::getColour (qv_laf::accent1));
    setColour (fillOffColourId, qv_laf::getColour (qv_laf::grey4));
    setColour (textOnColourId, qv_laf::getColour (qv_laf::accent1));
    setColour (textOffColourId, qv_laf::getColour (qv_laf::grey1));
    setColour (innerDiscColourId, qv_laf::getColour (qv_laf::grey5));
}

void RoundButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (findColour (on ? fillOnColourId : fillOffColourId));
    g.fillEllipse (bounds);
    g.setColour (findColour (innerDiscColourId));
    g.fillEllipse (bounds.reduced (highlighted ? 1.5f : 1.0f));
    g.setColour (findColour (on ? textOnColourId : textOffColourId));
    g.setFont (font);
    g.drawText (getButtonText(), bounds, juce::Justification::centred, false);
}
} // namespace qv_gui
