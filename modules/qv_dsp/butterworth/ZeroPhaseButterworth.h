#pragma once

#include <vector>

namespace qv_dsp
{
/** A digital Butterworth high-pass or low-pass of any order (bilinear transform, cascade of
    second-order sections), run forward and then backward over a block of doubles so that it
    has no phase shift; its magnitude response is the square of the single filter's. Edges
    are extended point-symmetrically and the sections start from their steady state, so a
    constant signal passes without a start-up transient.

    process allocates its extension per call: meant for offline analysis, not the audio thread.
*/
class ZeroPhaseButterworth
{
public:
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    };

    /** Refused designs (order <= 0, cutoff <= 0 or at or above half the rate) are inactive. */
    ZeroPhaseButterworth (double sampleRate, double cutoffHz, int order, bool highPass);

    /** In place. Inactive filters, numSamples <= 0 and blocks not longer than the pad length
        leave the samples untouched. */
    void process (double* samples, int numSamples) const;

    [[nodiscard]] bool isActive() const noexcept { return active; }
    [[nodiscard]] const std::vector<Section>& getSections() const noexcept { return sections; }
    /** The length of the odd extension at each end: 3 * (order + 1) for this design. */
    [[nodiscard]] int getPadLength() const noexcept;

private:
    std::vector<Section> sections;
    bool active = false;
};

void applyZeroPhaseHighPass (double* samples, int numSamples, double sampleRate, double cutoffHz, int order);
void applyZeroPhaseLowPass (double* samples, int numSamples, double sampleRate, double cutoffHz, int order);
} // namespace qv_dsp
