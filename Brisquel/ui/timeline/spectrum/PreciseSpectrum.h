#pragma once

#include <Brisquel/analysis/model/ChunkDisplayData.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The spectrum picture of a zoomed-in block, computed from the samples: three analyses of
// different window lengths (at the audio's rate, a quarter and an eighth of it) cross-faded
// by frequency, on mel-spaced rows from 16 kHz (row 0) down to 80 Hz, optionally sharpened
// by time-frequency reassignment. Everything here is a pure function of its arguments and
// may run on any number of threads at once.

namespace bq_ui::timeline::precise
{
/** A source's samples at three rates, made once and only read afterwards. */
struct Audio
{
    double sampleRate = 0.0;
    std::vector<float> full, quarter, eighth;
};

/** The rows' axis: mel (f) = 2595 log10 (1 + f / 700). */
float melOf (float hz);
float hzOfMel (float mel);

/** The 63 taps of the half-band low-pass (cut-off at 0.22 of the input rate), summing to 1. */
const std::vector<float>& decimationTaps();
/** (n + 1) / 2 samples; output j is centred on input 2j. */
std::vector<float> decimateByTwo (const std::vector<float>& samples);
std::shared_ptr<const Audio> makeAudio (const SpectrumAudio& audio);

/** 3t^2 - 2t^3 of the position of f between `from` and `to` on a log axis. */
float logSmoothStep (float from, float to, float f);

/** Column-major dB images (column c, row r at c * rows + r); value 10 log10 (power) + 60.206. */
struct Spectrum
{
    int columns = 0;
    int rows = 0;
    std::vector<float> fine;
    std::vector<float> plain;
};

/** One of the three analyses. */
struct Resolution
{
    const std::vector<float>* samples = nullptr;
    double sampleRate = 0.0;
    double windowSeconds = 0.0;
    float fadeInFrom = 0.0f, fadeInTo = 0.0f;
    float fadeOutFrom = 0.0f, fadeOutTo = 0.0f;

    /** Adds this analysis to the sums; `reassigned` (columns + 2 padded columns) is null
        unless the sharpened image was asked for. */
    void accumulate (double audioStart, juce::Range<double> timeRange, int columns, int rows, float* reassigned, float* plain) const;
};

/** Unusable input (no rate, no samples, no size, no duration) gives an empty Spectrum. */
Spectrum computeSpectrum (const Audio& audio, double audioStart, juce::Range<double> timeRange, int columns, int rows, bool fine);
} // namespace bq_ui::timeline::precise
