/*
 * Prepares an analysable for an unattended render; a missing preset file or preset manager is
 * passed over silently.
 */
#include "RenderPreset.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/ProductParameters.h>

void applyRenderPreset (Analysable& analysable, const juce::File& preset)
{
    if (preset != juce::File() && preset.existsAsFile())
        if (auto manager = analysable.getPresetFileManager())
            manager->loadPreset (preset);

    // Comes after the load, because the loaded preset may set this parameter again.
    analysable.setParameterValue (bq_params::listenModeActiveSection, juce::String(), ParameterChangeSource::loaded);
}
