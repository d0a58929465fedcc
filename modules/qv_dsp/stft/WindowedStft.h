#pragma once

#include "../fft/HalfBinRealFft.h"

#include <complex>
#include <vector>

namespace qv_dsp
{
/** Overlapping windowed spectra of a multichannel stream and their overlap-added synthesis.

    The owner writes input into a circular history, analyses the newest frame (or one that
    ends `delay` samples back), edits the spectra, synthesises them into a circular output and
    reads the output divided by the running sum of window gains, so unchanged spectra
    synthesised every `hop` samples give back the input. Spectra are half-bin
    (HalfBinRealFft): bin k is at (k + 1/2) / transformSize cycles per sample.
    setup allocates; nothing else does. [one thread at a time]
*/
class WindowedStft
{
public:
    enum class WindowKind
    {
        none,
        confinedGaussian,
        kaiser
    };

    void setup (int inputChannels, int outputChannels, int frameLength, int extraHistory = 0, int hop = 0);
    void setHop (int hop, WindowKind kind);
    void reset (float gainWeight = 1.0f);

    void writeSamples (int channel, int offset, int length, const float* samples) noexcept;
    void advanceInput (int length) noexcept;

    void analyseFrame (int channel, int delay = 0) noexcept;
    [[nodiscard]] std::complex<float>* spectrum (int channel) noexcept;
    void synthesiseFrame (int channel) noexcept;

    void readSamples (int channel, int offset, int length, float* out) const noexcept;
    void advanceOutput (int samples) noexcept;

    [[nodiscard]] int getAnalysisDelay() const noexcept { return frameLength - analysisCentre; }
    [[nodiscard]] int getSynthesisDelay() const noexcept { return synthesisCentre; }
    [[nodiscard]] int getFrameLength() const noexcept { return frameLength; }
    [[nodiscard]] int getTransformSize() const noexcept { return transformSize; }
    [[nodiscard]] int getBinCount() const noexcept { return transformSize / 2; }
    [[nodiscard]] int getHop() const noexcept { return hop; }
    [[nodiscard]] const std::vector<float>& getAnalysisWindow() const noexcept { return analysisWindow; }

    /** The FFT size chosen for a frame length: 4 * 2^k * m, m in {1, 2, 3, 4, 5, 6, 8}. */
    [[nodiscard]] static int chooseTransformSize (int frameLength) noexcept;

private:
    void addWindowGain() noexcept;

    int inputChannels = 0, outputChannels = 0;
    int frameLength = 0, transformSize = 0, hop = 0, historyLength = 0;
    int analysisCentre = 0, synthesisCentre = 0;
    int inputPosition = 0, outputPosition = 0;

    std::vector<float> history;     // inputChannels x historyLength
    std::vector<float> output;      // outputChannels x frameLength
    std::vector<float> windowGains; // frameLength
    std::vector<float> analysisWindow, synthesisWindow;
    std::vector<std::complex<float>> spectra; // max(in, out) x binCount
    std::vector<float> timeBuffer;
    HalfBinRealFft fft;
};
} // namespace qv_dsp
