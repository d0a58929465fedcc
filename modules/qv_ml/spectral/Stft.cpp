/*
 * Turns two channels of samples into windowed spectra and back by overlap-add. Both directions
 * take one channel at a time through the shared members centred, frameBuffer, frames and
 * overlapAdd, so an object can serve one call at a time and a channel's frames must be stored
 * before the next is analysed. analyseBothChannels and synthesiseBothChannels hold the common
 * path; the public methods hand them a lambda that moves frames to or from the spectrum tensor or
 * a flat array.
 */
#include "Stft.h"

#include <qv_dsp/fft/RealFft.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qv_ml
{
// Members are initialised in their order of declaration, so numSamples and frameCount are ready
// for the sizes after them. 2500 samples give 2500 / 1024 + 1 = 3 frames; the last ends at 2 *
// 1024 + 4096 = 6144, which is the envelope's (3 + 3) * 1024 and lies within the 2500 + 4096 =
// 6596 values of the padded buffers.
Stft::Stft (int length, Spectrum spectrumUse)
    : numSamples (std::max (0, length)),
      frameCount (numSamples / hopSize + 1),
      signal (2, numSamples),
      window ((size_t) fftSize),
      envelope ((size_t) (frameCount + 3) * hopSize, 0.0f),
      centred ((size_t) numSamples + fftSize, 0.0f),
      overlapAdd ((size_t) numSamples + fftSize, 0.0f),
      frameBuffer ((size_t) fftSize, 0.0f),
      frames ((size_t) frameCount, std::vector<std::complex<float>> ((size_t) bins)),
      spectrum (2, spectrumUse == Spectrum::kept ? bins : 0, spectrumUse == Spectrum::kept ? frameCount : 0)
{
    signal.setZero();
    spectrum.setZero();

    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = (1.0f - std::cos ((float) i * 6.2831855f * (1.0f / 4096.0f))) * 0.5f;

    // The window is applied in analysis and again in synthesis, so overlapping frames add up to
    // the sum of its squares, which overlapAddChannel divides out.
    for (int j = 0; j < frameCount; ++j)
        for (int k = 0; k < fftSize; ++k)
            envelope[(size_t) (j * hopSize + k)] += window[(size_t) k] * window[(size_t) k];
}

template <typename Fft>
void Stft::analyseChannel (Fft& fft)
{
    constexpr float scale = 1.0f / 64.0f; // 1 / sqrt (4096)

    for (int j = 0; j < frameCount; ++j)
    {
        const auto* frameStart = centred.data() + (size_t) j * hopSize;

        for (int k = 0; k < fftSize; ++k)
            frameBuffer[(size_t) k] = window[(size_t) k] * frameStart[k];

        auto& bins_ = frames[(size_t) j];
        fft.forward (frameBuffer.data(), bins_.data());

        for (auto& b : bins_)
            b *= scale;
    }
}

template <typename Fft>
void Stft::overlapAddChannel (Fft& fft)
{
    std::fill (overlapAdd.begin(), overlapAdd.end(), 0.0f);
    constexpr float inverseScale = 1.0f / 4096.0f; // the unscaled inverse leaves this out

    for (int j = 0; j < frameCount; ++j)
    {
        auto& bins_ = frames[(size_t) j];

        // Undoes the analysis scale in place, so frames must be loaded afresh before another
        // synthesis.
        for (auto& b : bins_)
            b *= 64.0f;

        fft.inverse (bins_.data(), frameBuffer.data());

        for (int k = 0; k < fftSize; ++k)
        {
            const auto p = (size_t) (j * hopSize + k);
            // The small constant keeps the division finite at position 0, where the window and
            // hence the envelope are zero.
            overlapAdd[p] += (window[(size_t) k] * frameBuffer[(size_t) k] * inverseScale) / (envelope[p] + 1e-8f);
        }
    }
}

namespace
{
    // Bins per block of the conversions between frame-major `frames` and a bin-major array,
    // so that neither side is walked with a large stride.
    constexpr int transposeTile = 32;
}

template <typename Store>
void Stft::analyseBothChannels (Store&& storeChannel)
{
    qv_dsp::RealFft fft (fftSize);

    // A dual-mono signal's second channel has the first one's frames, still in `frames`.
    const bool sameChannels = channelsAreEqual();

    for (int c = 0; c < 2; ++c)
    {
        if (c == 0 || ! sameChannels)
        {
            // Only the middle is written: the 2048 values at either end stay zero from the
            // constructor and stand for the silence outside the signal.
            for (int t = 0; t < numSamples; ++t)
                centred[(size_t) (margin + t)] = signal (c, t);

            analyseChannel (fft);
        }

        storeChannel (c, sameChannels);
    }
}

bool Stft::channelsAreEqual() const noexcept
{
    // Bit for bit, as a comparison of the bytes would say; the samples are interleaved.
    const auto* samples = signal.data();
    const auto count = (size_t) numSamples;

    for (size_t t = 0; t < count; ++t)
    {
        // Comparing bits rather than floats keeps 0.0 and -0.0 apart and lets identical NaNs
        // match.
        std::uint32_t left, right;
        std::memcpy (&left, samples + 2 * t, sizeof (float));
        std::memcpy (&right, samples + 2 * t + 1, sizeof (float));

        if (left != right)
            return false;
    }

    return true;
}

// With sameChannels set, loadChannel is not called for channel 1, so the caller must have
// established that both spectra are equal.
template <typename Load>
void Stft::synthesiseBothChannels (Load&& loadChannel, bool sameChannels)
{
    qv_dsp::RealFft fft (fftSize);

    for (int c = 0; c < 2; ++c)
    {
        // Equal spectra give channel 0's samples, still in `overlapAdd`.
        if (c == 0 || ! sameChannels)
        {
            loadChannel (c);
            overlapAddChannel (fft);
        }

        for (int t = 0; t < numSamples; ++t)
            signal (c, t) = overlapAdd[(size_t) (margin + t)];
    }
}

void Stft::forward()
{
    analyseBothChannels (
        [this] (int c, bool)
        {
            for (int j = 0; j < frameCount; ++j)
                for (int b = 0; b < bins; ++b)
                    spectrum (c, b, j) = frames[(size_t) j][(size_t) b];
        });
}

void Stft::inverse()
{
    // The spectra are not compared here, so both channels are loaded and transformed.
    synthesiseBothChannels (
        [this] (int c)
        {
            for (int j = 0; j < frameCount; ++j)
                for (int b = 0; b < bins; ++b)
                    frames[(size_t) j][(size_t) b] = spectrum (c, b, j);
        },
        false);
}

void Stft::forwardInto (float* out)
{
    // Floats per channel, and so the offset of channel 1: with 3 frames, 2049 * 3 * 2 = 12294.
    const auto channelValues = (size_t) bins * (size_t) frameCount * 2;

    analyseBothChannels (
        [this, out, channelValues] (int c, bool sameChannels)
        {
            // The second of two equal channels is the first one's values once more.
            if (c == 1 && sameChannels)
            {
                std::memcpy (out + channelValues, out, channelValues * sizeof (float));
                return;
            }

            // 2049 bins make 64 full blocks and a last one of a single bin, hence the min below.
            for (int b0 = 0; b0 < bins; b0 += transposeTile)
            {
                const int b1 = std::min (b0 + transposeTile, bins);

                for (int j = 0; j < frameCount; ++j)
                {
                    const auto* frame = frames[(size_t) j].data();

                    for (int b = b0; b < b1; ++b)
                    {
                        // Row-major position: channel 1, bin 2, frame 1 of 3 is ((2049 + 2) * 3 +
                        // 1) * 2 = 12308.
                        auto* part = out + (((size_t) (c * bins + b) * (size_t) frameCount) + (size_t) j) * 2;
                        part[0] = frame[b].real();
                        part[1] = frame[b].imag();
                    }
                }
            }
        });
}

void Stft::inverseFrom (const float* in)
{
    // A dual-mono spectrum (a mono recording through a model that keeps it so) is turned back
    // into samples once.
    const auto channelValues = (size_t) bins * (size_t) frameCount * 2;
    const bool sameChannels = std::memcmp (in, in + channelValues, channelValues * sizeof (float)) == 0;

    synthesiseBothChannels (
        [this, in] (int c)
        {
            // The same block walk as in forwardInto with the copy reversed; both must keep the
            // same index formula.
            for (int b0 = 0; b0 < bins; b0 += transposeTile)
            {
                const int b1 = std::min (b0 + transposeTile, bins);

                for (int j = 0; j < frameCount; ++j)
                {
                    auto* frame = frames[(size_t) j].data();

                    for (int b = b0; b < b1; ++b)
                    {
                        const auto* part = in + (((size_t) (c * bins + b) * (size_t) frameCount) + (size_t) j) * 2;
                        frame[b] = { part[0], part[1] };
                    }
                }
            }
        },
        sameChannels);
}
} // namespace qv_ml
