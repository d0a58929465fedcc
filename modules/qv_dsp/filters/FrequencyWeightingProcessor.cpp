/*
 * Filters a block in place through a chain of bands, each reading what the one before it wrote.
 * setWeighting only hands the bands new targets: they glide there as process runs, or jump there
 * at prepare. The bypass flag is atomic but the band parameters are not, so setWeighting has to
 * run between blocks.
 */
#include "FrequencyWeightingProcessor.h"

namespace qv_dsp
{
FrequencyWeightingProcessor::FrequencyWeightingProcessor()
{
    for (int i = 0; i < 3; ++i)
        bands.add (new SmoothedIirFilter());
}

void FrequencyWeightingProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* band : bands)
        band->prepare (spec);
}

void FrequencyWeightingProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // While bypassed the bands do not run, so their glides and filter memories stand still.
    if (bypassed.load())
        return;
    for (auto* band : bands)
        band->process (context);
}

void FrequencyWeightingProcessor::reset()
{
    for (auto* band : bands)
        band->reset();
}

void FrequencyWeightingProcessor::setWeighting (int weighting)
{
    bypassed.store (weighting == 0);

    struct Band
    {
        int type;
        float frequency, q, gain;
    };
    using T = SmoothedIirFilter;
    // A peak at gain 1 has equal numerator and denominator, so it passes audio unchanged and fills
    // a slot the curve does not need.
    static constexpr Band flat { T::peak, 1000.0f, 1.0f, 1.0f };
    static constexpr Band table[4][3] = {
        { flat, flat, flat },
        { { T::firstOrderHighPass, 30.0f, 1.0f, 1.0f }, { T::firstOrderLowPass, 9300.0f, 1.0f, 1.0f }, flat },
        { { T::firstOrderHighPass, 35.0f, 1.0f, 1.0f }, { T::firstOrderHighPass, 142.0f, 1.0f, 1.0f }, { T::firstOrderLowPass, 9450.0f, 1.0f, 1.0f } },
        { { T::highPass, 303.0f, 0.5f, 1.0f }, { T::peak, 3000.0f, 0.43f, 1.0f }, { T::firstOrderLowPass, 11000.0f, 1.0f, 1.0f } },
    };

    if (weighting < 0 || weighting > 3)
        return;

    for (int b = 0; b < 3; ++b)
    {
        const auto& band = table[weighting][b];
        bands[b]->setParameters (band.type, band.frequency, band.q, band.gain);
    }
}
} // namespace qv_dsp
