/*
 * Converts audio to dB magnitudes and phases frame by frame, and back again by overlap-add. The
 * constructor decides once whether the sizes can be used and builds the FFT and window that
 * analyse and synthesise share; both return an empty result when it refused. The two methods undo
 * each other only with the same size and hop. The hop is not stored in the spectrogram, so the
 * caller has to keep it.
 */
#include "Stft.h"

#include <cmath>

namespace qv_dsp
{
// The initialiser list runs before the check in the body, so it guards the division itself against
// a hop of 0. Size 1024 with hop 256 gives overlap 4.
Stft::Stft (int size, int hop)
    : overlap (hop > 0 ? juce::jmax (1, size / hop) : 1), fftSize (size), hopSize (hop)
{
    usable = size >= 2 && juce::isPowerOfTwo (size) && hop >= 1;
    if (! usable)
        return;

    fft.setSize (size);
    window.resize ((size_t) size);
    // Dividing by size, not size - 1, makes the window periodic: size 4 gives 0, 0.5, 1, 0.5.
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
}

std::shared_ptr<SpectrogramData> Stft::analyse (const juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    if (! usable || channels < 1 || n < fftSize)
        return nullptr;

    // Counts whole frames only: 2100 samples with size 1024 and hop 256 give 1076 / 256 + 1 = 5
    // frames, and the last 52 samples are not analysed.
    const int numFrames = (n - fftSize) / hopSize + 1;
    const int numBins = fftSize / 2 + 1;
    auto spectrogram = std::make_shared<SpectrogramData> (channels, numFrames, numBins);

    // Real input through the complex transform: imaginary parts stay 0.
    std::vector<float> work ((size_t) fftSize * 4, 0.0f);
    float* inReal = work.data();
    float* inImag = inReal + fftSize;
    float* outReal = inImag + fftSize;
    float* outImag = outReal + fftSize;

    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int f = 0; f < numFrames; ++f)
        {
            const float* frame = x + (size_t) f * (size_t) hopSize;
            for (int i = 0; i < fftSize; ++i)
                inReal[i] = frame[i] * window[(size_t) i];
            fft.forward (inReal, inImag, outReal, outImag);

            auto& magnitudes = spectrogram->magnitudes[(size_t) ch][(size_t) f];
            auto& phases = spectrogram->phases[(size_t) ch][(size_t) f];
            for (int k = 0; k < numBins; ++k)
            {
                const float m = std::hypot (outReal[k], outImag[k]);
                // The test for 0 keeps log10 away from minus infinity. A magnitude of 0.1 becomes
                // -20 dB.
                magnitudes[(size_t) k] = m > 0.0f ? juce::jmax (20.0f * std::log10 (m), -100.0f) : -100.0f;
                phases[(size_t) k] = std::atan2 (outImag[k], outReal[k]);
            }
        }
    }
    return spectrogram;
}

juce::AudioBuffer<float> Stft::synthesise (const std::shared_ptr<SpectrogramData>& spectrogram)
{
    if (! usable || spectrogram == nullptr || ! spectrogram->isValid() || spectrogram->numBins != fftSize / 2 + 1)
        return {};

    const int channels = spectrogram->numChannels;
    const int numFrames = spectrogram->numFrames;
    const int length = fftSize + (numFrames - 1) * hopSize;
    juce::AudioBuffer<float> out (channels, length);
    out.clear();

    std::vector<float> work ((size_t) fftSize * 4, 0.0f);
    float* inReal = work.data();
    float* inImag = inReal + fftSize;
    float* outReal = inImag + fftSize;
    float* outImag = outReal + fftSize;
    // The window is applied twice, and the mean of a squared Hann window is 0.375. With overlap 4
    // the squared windows add up to 1.5 at a fully covered sample, which this gain divides out.
    const float gain = 1.0f / ((float) overlap * 0.375f) / (float) fftSize; // the inverse is unnormalised
    const int half = fftSize / 2;

    for (int ch = 0; ch < channels; ++ch)
    {
        float* y = out.getWritePointer (ch);
        for (int f = 0; f < numFrames; ++f)
        {
            const auto& magnitudes = spectrogram->magnitudes[(size_t) ch][(size_t) f];
            const auto& phases = spectrogram->phases[(size_t) ch][(size_t) f];
            for (int k = 0; k <= half; ++k)
            {
                const float db = magnitudes[(size_t) k];
                // The floor value written by analyse means silence here, so it becomes exactly 0
                // instead of 0.00001.
                const float m = db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
                inReal[k] = m * std::cos (phases[(size_t) k]);
                inImag[k] = m * std::sin (phases[(size_t) k]);
            }
            // The upper half mirrors the lower one, so the real part of the inverse is the real
            // signal (the imaginary parts of DC and Nyquist do not reach it).
            for (int k = 1; k < half; ++k)
            {
                inReal[fftSize - k] = inReal[k];
                inImag[fftSize - k] = -inImag[k];
            }
            fft.inverse (inReal, inImag, outReal, outImag);

            const int start = f * hopSize;
            // length is sized for the last frame, so count equals fftSize for each f.
            const int count = juce::jmin (fftSize, length - start);
            for (int i = 0; i < count; ++i)
                y[start + i] += outReal[i] * window[(size_t) i] * gain;
        }
    }
    return out;
}

std::shared_ptr<SpectrogramData> generateSpectrogram (const juce::AudioBuffer<float>& buffer, int fftSize, int hopSize)
{
    if (fftSize <= 0 || hopSize <= 0 || buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return nullptr;
    return Stft (fftSize, hopSize).analyse (buffer);
}
} // namespace qv_dsp
