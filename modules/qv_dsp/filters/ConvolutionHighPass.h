#pragma once

#include <juce_dsp/juce_dsp.h>

namespace qv_dsp
{
/** Block-by-block high-pass whose cutoff can change while it runs.

    Kaiser-windowed high-pass kernels are loaded alternately into two convolution engines;
    both engines run on every block, and a new kernel is crossfaded in linearly over
    crossfadeMs. prepare and setCutoff design kernels (they allocate); process does not.
    The engines install a new kernel when their background loader has it ready.
*/
class ConvolutionHighPass
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int numTaps = 4095;
        double attenuationDb = 60.0;
        double thirdValue = 0.0; // kept for the design interface; no operation reads it
        double crossfadeMs = 10.0;
        bool normalise = false;
    };

    void prepare (const Settings& settings, const juce::dsp::ProcessSpec& spec);
    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    void setCutoff (double cutoffHz);
    void setCrossfadeMs (double ms);
    void updateCrossfadeLength();
    void setDesignParameters (int numTaps, double attenuationDb, double thirdValue);

    [[nodiscard]] juce::AudioBuffer<float> designKernel (double cutoffHz, int numTaps, double attenuationDb);

    [[nodiscard]] int getCrossfadeLength() const noexcept { return crossfadeLength; }
    [[nodiscard]] int getCrossfadeRemaining() const noexcept { return crossfadeRemaining; }
    [[nodiscard]] bool isLoadingIntoB() const noexcept { return loadIntoB; }
    [[nodiscard]] double getRequestedCutoff() const noexcept { return requestedCutoff; }
    [[nodiscard]] double getDesignedCutoff() const noexcept { return designedCutoff; }
    [[nodiscard]] const Settings& getSettings() const noexcept { return settings; }

private:
    void loadKernel (juce::dsp::Convolution& engine, double cutoffHz);

    Settings settings;
    juce::dsp::Convolution engineA, engineB;
    juce::AudioBuffer<float> workA, workB;
    bool loadIntoB = true;
    int crossfadeLength = 1;
    int crossfadeRemaining = 0;
    double designedCutoff = 0.0;
    double requestedCutoff = 0.0;
};
} // namespace qv_dsp
