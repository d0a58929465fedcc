#include "ParameterMigration.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/BreathBelowVoice.h>

#include <array>

namespace
{
const juce::Identifier sibilanceSensitivityScaleId ("SibilanceSensitivityScale");
constexpr int currentSibilanceSensitivityScale = 2;

const AnalysableParameter& enableClean() { return *bq_sections::clean.getEnableParameter(); }
const AnalysableParameter& enableLowend() { return *bq_sections::lowend.getEnableParameter(); }

bool readBool (const juce::ValueTree& tree, const AnalysableParameter& parameter)
{
    return static_cast<bool> (parameter.parameter->getValue (tree));
}

juce::String lowcutOffChoice()
{
    // The third choice; taken from the definition so that a renamed choice stays in step.
    const auto choices = bq_params::lowcutMode.asStringChoice();
    return choices != nullptr && choices->choices.size() > 2 ? choices->choices[2] : juce::String ("Off");
}

// The properties that loading an older preset changes together with the pops switch. Built
// on first use: the section switches are made during another file's static initialisation.
std::array<const AnalysableParameter*, 5> coupledParameters()
{
    return { &enableLowend(), &bq_params::recoverHighsAmount, &bq_params::recoverLowend,
             &bq_params::lowendResonanceReduction, &bq_params::lowcutMode };
}
} // namespace

bool needsPopsMigration (const juce::ValueTree& tree)
{
    return tree.isValid() && ! tree.hasProperty (bq_params::enablePops.getId());
}

bool migrateParameterTree (juce::ValueTree& tree)
{
    if (! needsPopsMigration (tree))
        return false;

    const bool clean = readBool (tree, enableClean());
    const bool lowend = readBool (tree, enableLowend());

    // Pops removal used to be part of the low end; the stored low-end switch decides it, even
    // when the low end is switched on below.
    tree.setProperty (bq_params::enablePops.getId(), lowend, nullptr);

    if (clean && ! lowend)
    {
        const auto highs = static_cast<float> (bq_params::recoverHighsAmount.parameter->getValue (tree));
        if (highs > 0.0f)
        {
            // Highs recovery used to run in the low-end step; keep it running, but with the
            // rest of the low end doing nothing.
            tree.setProperty (enableLowend().getId(), true, nullptr);
            tree.setProperty (bq_params::recoverLowend.getId(), 0.0, nullptr);
            tree.setProperty (bq_params::lowendResonanceReduction.getId(), 0.0, nullptr);
            tree.setProperty (bq_params::lowcutMode.getId(), lowcutOffChoice(), nullptr);
        }
    }
    else if (! clean && lowend)
    {
        tree.setProperty (bq_params::recoverHighsAmount.getId(), 0.0, nullptr);
    }

    return true;
}

bool reconcilePopsCoupling (juce::ValueTree& target, const juce::StringArray& overriddenIds,
                            const juce::ValueTree& source)
{
    const auto& popsId = bq_params::enablePops.getId();
    if (! target.isValid() || overriddenIds.contains (popsId.toString()))
        return false;

    if (needsPopsMigration (source))
    {
        const auto before = target.createCopy();

        for (const auto* parameter : coupledParameters())
        {
            const auto& id = parameter->getId();
            if (overriddenIds.contains (id.toString()))
                continue;

            if (source.hasProperty (id))
                target.setProperty (id, source.getProperty (id), nullptr);
            else
                target.removeProperty (id, nullptr);
        }

        target.removeProperty (popsId, nullptr);
        migrateParameterTree (target);
        return ! target.isEquivalentTo (before);
    }

    if (overriddenIds.contains (enableLowend().getId().toString()))
    {
        const bool lowend = readBool (target, enableLowend());
        if (readBool (target, bq_params::enablePops) != lowend)
        {
            target.setProperty (popsId, lowend, nullptr);
            return true;
        }
    }

    return false;
}

bool migrateSibilanceSensitivityScale (juce::ValueTree& tree)
{
    if (! tree.isValid() || tree.hasProperty (sibilanceSensitivityScaleId))
        return false;

    const auto& sensitivityId = bq_params::sibilanceSensitivity.getId();
    if (tree.hasProperty (sensitivityId))
    {
        // The older scale set the detector's threshold directly: 16 dB at 0 down to -4 dB at 1.
        const auto x = juce::jlimit (0.0, 1.0, static_cast<double> (tree.getProperty (sensitivityId)));
        const auto threshold = 16.0 - 20.0 * x;
        const auto converted = threshold >= 3.0 ? (threshold - 16.0) / -13.0 * 0.5
                                                : 0.5 - (threshold - 3.0) / 7.0 * 0.5;
        tree.setProperty (sensitivityId, converted, nullptr);
    }

    tree.setProperty (sibilanceSensitivityScaleId, currentSibilanceSensitivityScale, nullptr);
    return true;
}

void migrateParameters (juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    migrateBreathBelowVoiceMax (tree);

    // A state saved before highs recovery existed had none.
    if (! tree.hasProperty (bq_params::recoverHighsAmount.getId()))
        tree.setProperty (bq_params::recoverHighsAmount.getId(), 0.0, nullptr);

    for (const auto* parameter : { &bq_params::plosiveAmount, &bq_params::sibilanceAmount,
                                   &bq_params::sibilanceSpectralRatio, &bq_params::mouthNoiseMethod })
        if (! tree.hasProperty (parameter->getId()))
            tree.setProperty (parameter->getId(), parameter->getDefaultValue(), nullptr);

    migrateParameterTree (tree);
    migrateSibilanceSensitivityScale (tree);
}
