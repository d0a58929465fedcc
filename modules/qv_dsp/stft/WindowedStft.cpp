/*
 * Runs a multichannel stream through overlapping windowed transforms and back, with a ring of past
 * input and a ring of overlap-added output per channel. A caller writes the channels at the input
 * position and advances it once, then analyses, edits the spectra, synthesises and reads before
 * advancing the output once. The channels share both positions, the scratch buffer and the ring of
 * window gains that readSamples divides by. setup comes first because it sizes the buffers; it
 * calls setHop to shape the windows, then reset to prime the gains from them.
 */
#include "WindowedStft.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace qv_dsp
{
namespace
{
    // The window's own I0: coarser than the filter design's, which is plenty for a window.
    double windowBesselI0 (double z)
    {
        // Power series with terms q^j / (j!)^2, each made from the one before. For z = 2 it sums 1
        // + 1 + 0.25 + 0.0278 + 0.0017 + 0.00007, about 2.2796, and the last term ends the loop.
        const auto q = z * z / 4.0;
        double term = 1.0, sum = 1.0;
        for (int j = 1; j < 200; ++j)
        {
            term *= q / ((double) j * (double) j);
            sum += term;
            if (term <= 1.0e-4)
                break;
        }
        return sum;
    }
} // namespace

int WindowedStft::chooseTransformSize (int length) noexcept
{
    // A quarter of the length, rounded up. The result is 4 * p * m with p * m >= d, so a frame
    // always fits: 1500 gives d = 375, p = 64, m = 6 and a size of 1536.
    const auto d = ((length + 1) / 2 + 1) / 2;
    int p = 1;
    while (p < d)
    {
        p *= 2;
        if (p >= 16)
            break;
    }
    while (8 * p < d)
        p *= 2;
    auto m = (d + p - 1) / p;
    // A factor of 7 is skipped: a length of 1700 gives d = 425 and m = 7, so it gets 2048 instead
    // of 1792.
    if (m == 7)
        m = 8;
    return 4 * p * juce::jmax (1, m);
}

void WindowedStft::setup (int numIn, int numOut, int length, int extraHistory, int newHop)
{
    jassert (numIn >= 0 && numOut >= 0 && length > 0 && extraHistory >= 0 && newHop >= 0);
    inputChannels = juce::jmax (0, numIn);
    outputChannels = juce::jmax (0, numOut);
    frameLength = juce::jmax (1, length);
    historyLength = frameLength + juce::jmax (0, extraHistory);
    transformSize = chooseTransformSize (frameLength);

    fft.setSize (transformSize);
    history.assign ((size_t) inputChannels * (size_t) historyLength, 0.0f);
    output.assign ((size_t) outputChannels * (size_t) frameLength, 0.0f);
    windowGains.assign ((size_t) frameLength, 0.0f);
    analysisWindow.assign ((size_t) frameLength, 0.0f);
    synthesisWindow.assign ((size_t) frameLength, 0.0f);
    spectra.assign ((size_t) juce::jmax (inputChannels, outputChannels) * (size_t) (transformSize / 2), {});
    timeBuffer.assign ((size_t) transformSize, 0.0f);

    setHop (newHop > 0 ? newHop : juce::jmax (1, frameLength / 4), WindowKind::confinedGaussian);
    reset (1.0f);
}

void WindowedStft::setHop (int newHop, WindowKind kind)
{
    hop = juce::jlimit (1, juce::jmax (1, frameLength), newHop);
    // The windows keep the shape and scaling of the earlier hop; the division in readSamples makes
    // up for the different overlap.
    if (kind == WindowKind::none)
        return;

    analysisCentre = synthesisCentre = frameLength / 2;
    const auto r = (double) frameLength / (double) hop;

    for (int i = 0; i < frameLength; ++i)
    {
        const auto x = (2.0 * i + 1.0) / (double) frameLength - 1.0;
        double w = 0.0;
        if (kind == WindowKind::kaiser)
        {
            auto b = 8.0 / ((r + 3.0) * (r + 3.0)) + r + 0.25 * std::max (0.0, 3.0 - r);
            // At r = 1 the formula gives 0.5 + 1 + 0.5 = 2, so beta is 0 and the window is flat.
            // The lower limit keeps the square root real.
            b = std::max (2.0, b);
            const auto beta = juce::MathConstants<double>::pi * std::sqrt (b * b / 4.0 - 1.0);
            w = windowBesselI0 (beta * std::sqrt (std::max (0.0, 1.0 - x * x))) / windowBesselI0 (beta);
        }
        else
        {
            const auto sigma = 0.3 / std::sqrt (r);
            const auto f = 1.0 / (16.0 * sigma * sigma);
            auto g = [f] (double v) { return std::exp (-f * v * v); };
            // h makes the shifted Gaussians cancel the main one at x = -1 and x = 1, so the window
            // falls to 0 at the frame's edges; the divisor below makes it 1 at x = 0.
            const auto h = g (1.0) / (g (1.0) + g (3.0));
            w = (g (x) - h * (g (x + 2.0) + g (x - 2.0))) / (1.0 - 2.0 * h * g (2.0));
        }
        analysisWindow[(size_t) i] = (float) w;
    }

    // Per phase, the squares of all overlapping window samples add up to 1.
    for (int phase = 0; phase < hop; ++phase)
    {
        double sum = 0.0;
        for (int i = phase; i < frameLength; i += hop)
            sum += (double) analysisWindow[(size_t) i] * (double) analysisWindow[(size_t) i];
        if (sum > 0.0)
        {
            const auto scale = 1.0 / std::sqrt (sum);
            for (int i = phase; i < frameLength; i += hop)
                analysisWindow[(size_t) i] = (float) (analysisWindow[(size_t) i] * scale);
        }
    }

    synthesisWindow = analysisWindow;
}

void WindowedStft::reset (float gainWeight)
{
    inputPosition = frameLength;
    outputPosition = 0;
    std::fill (history.begin(), history.end(), 0.0f);
    std::fill (output.begin(), output.end(), 0.0f);
    std::fill (spectra.begin(), spectra.end(), std::complex<float> {});
    std::fill (windowGains.begin(), windowGains.end(), 0.0f);

    addWindowGain();
    // Adds the tails of frames that would have started hop, 2 * hop and so on earlier. Going
    // downwards lets each entry pick up a finished sum: with length 8 and hop 2, entry 1 ends as 1
    // + 3 + 5 + 7.
    for (int i = frameLength - hop - 1; i >= 0; --i)
        windowGains[(size_t) i] += windowGains[(size_t) (i + hop)];
    // With a weight of 1 the first frames fade in as if after silence; with 0 they are divided by
    // their own gains alone. The tiny addend keeps readSamples from dividing 0 by 0.
    for (auto& g : windowGains)
        g = gainWeight * g + 1.0e-30f;

    advanceOutput (hop);
}

void WindowedStft::writeSamples (int channel, int offset, int length, const float* samples) noexcept
{
    if (channel < 0 || channel >= inputChannels || samples == nullptr)
        return;
    auto* h = history.data() + (size_t) channel * (size_t) historyLength;
    auto pos = ((inputPosition + offset) % historyLength + historyLength) % historyLength;
    for (int i = 0; i < length; ++i)
    {
        h[pos] = samples[i];
        if (++pos == historyLength)
            pos = 0;
    }
}

void WindowedStft::advanceInput (int length) noexcept
{
    inputPosition = ((inputPosition + length) % historyLength + historyLength) % historyLength;
}

void WindowedStft::analyseFrame (int channel, int delay) noexcept
{
    if (channel < 0 || channel >= inputChannels)
        return;

    const auto* h = history.data() + (size_t) channel * (size_t) historyLength;
    // The frame ends delay samples before the write position. A delay above historyLength -
    // frameLength would wrap into newer samples.
    const auto start = (((inputPosition + 2 * historyLength - frameLength - delay) % historyLength) + historyLength) % historyLength;
    const auto a = analysisCentre;

    std::fill (timeBuffer.begin(), timeBuffer.end(), 0.0f);
    auto pos = start;
    for (int i = 0; i < frameLength; ++i)
    {
        const auto v = h[pos] * analysisWindow[(size_t) i];
        if (i >= a)
            timeBuffer[(size_t) (i - a)] = v;
        else
            timeBuffer[(size_t) (transformSize - a + i)] = -v; // the wrapped part is negated for the half-bin spectrum
        if (++pos == historyLength)
            pos = 0;
    }

    fft.forward (timeBuffer.data(), spectrum (channel));
}

std::complex<float>* WindowedStft::spectrum (int channel) noexcept
{
    return spectra.data() + (size_t) channel * (size_t) (transformSize / 2);
}

void WindowedStft::synthesiseFrame (int channel) noexcept
{
    if (channel < 0 || channel >= outputChannels)
        return;

    fft.inverse (spectrum (channel), timeBuffer.data());

    auto* out = output.data() + (size_t) channel * (size_t) frameLength;
    const auto s = synthesisCentre;
    auto pos = outputPosition;
    for (int i = 0; i < frameLength; ++i)
    {
        const auto t = i >= s ? timeBuffer[(size_t) (i - s)] : -timeBuffer[(size_t) (transformSize - s + i)];
        out[pos] += synthesisWindow[(size_t) i] * t;
        if (++pos == frameLength)
            pos = 0;
    }

    // All channels share one gain ring, so it grows once per frame, with channel 0. Adding it for
    // each of two channels would halve the output.
    if (channel == 0)
        addWindowGain();
}

void WindowedStft::addWindowGain() noexcept
{
    const auto shift = synthesisCentre - analysisCentre;
    const auto begin = std::max (0, shift);
    const auto end = std::min (frameLength, frameLength + shift);
    for (int i = begin; i < end; ++i)
        windowGains[(size_t) ((outputPosition + i) % frameLength)]
            += synthesisWindow[(size_t) i] * analysisWindow[(size_t) (i - shift)] * (float) transformSize;
}

void WindowedStft::readSamples (int channel, int offset, int length, float* out) const noexcept
{
    if (channel < 0 || channel >= outputChannels || out == nullptr)
        return;
    const auto* o = output.data() + (size_t) channel * (size_t) frameLength;
    auto pos = ((outputPosition + offset) % frameLength + frameLength) % frameLength;
    for (int i = 0; i < length; ++i)
    {
        out[i] = o[pos] / windowGains[(size_t) pos];
        if (++pos == frameLength)
            pos = 0;
    }
}

void WindowedStft::advanceOutput (int samples) noexcept
{
    auto pos = outputPosition;
    for (int i = 0; i < samples; ++i)
    {
        for (int ch = 0; ch < outputChannels; ++ch)
            output[(size_t) ch * (size_t) frameLength + (size_t) pos] = 0.0f;
        // Consumed slots are cleared because the far end of the next frame is added into them.
        windowGains[(size_t) pos] = 1.0e-30f;
        if (++pos == frameLength)
            pos = 0;
    }
    outputPosition = ((outputPosition + samples) % frameLength + frameLength) % frameLength;
}
} // namespace qv_dsp
