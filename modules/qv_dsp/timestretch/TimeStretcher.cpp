/*
 * Stretches audio by placing output frames a fixed hop apart while the matching input position
 * moves faster or slower. processBuffer adds and drops the start delay around process, which walks
 * the output sample by sample, passes input to the STFT through copyInput and calls runFrame once
 * per hop. runFrame rebuilds each bin's phase from state kept in bins and targets, so blocks must
 * arrive in order. prepare comes first; after a jump, resetForNewPosition comes before
 * getInputRequired, and processBuffer must then get the same ratio and output size that the
 * request was made with.
 */
#include "TimeStretcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv_dsp
{
namespace
{
    // The host's speed ratio comes from outside; a ratio that is not a positive number plays
    // at the original speed rather than dividing by zero.
    double usableRatio (double ratio) noexcept
    {
        return std::isfinite (ratio) && ratio > 0.0 ? ratio : 1.0;
    }

    // Clamping comes before the cast because converting a double outside the int range is
    // undefined. Half the maximum leaves room to add a delay to the result.
    int toIntClamped (double value) noexcept
    {
        return (int) std::clamp (value, 0.0, (double) std::numeric_limits<int>::max() / 2);
    }

    // Keeps the direction of phase but gives it the target's power: 3+4i with power 100 becomes
    // 6+8i. If the prediction has all but cancelled out, the input bin's own phase is used, and
    // the small constant makes a silent bin come out as 0 instead of dividing by zero.
    std::complex<float> scaleTo (const TimeStretcher::BinTarget& target, std::complex<float> phase) noexcept
    {
        auto n = std::norm (phase);
        if (n <= 1.0e-15f)
        {
            phase = target.value;
            n = std::norm (target.value) + 1.0e-15f;
        }
        return phase * std::sqrt (target.power / n);
    }
} // namespace

TimeStretcher::TimeStretcher()
    : random (std::random_device {}())
{
}

void TimeStretcher::prepare (int numChannels, double sampleRate)
{
    const auto rate = (double) (float) sampleRate;
    const auto usable = std::isfinite (rate) && rate > 0.0 ? rate : 44100.0;
    // Rates too low for a 30 ms hop still get a frame of a few samples.
    const auto newHop = std::max (1, (int) std::min (usable * 0.03, 1.0e7));
    // At a rate of 20 the hop truncates to 0 and is raised to 1, while 2.4 truncates to 2, so the
    // frame is raised to four hops.
    const auto newFrame = std::max (4 * newHop, (int) std::min (usable * 0.12, 4.0e7));
    setup (numChannels, newFrame, newHop);
    reset();
}

// The arrays take their sizes from the STFT, so it is set up first. Frame position and silence
// count are left alone here; prepare clears them with the reset that follows.
void TimeStretcher::setup (int numChannels, int newFrameLength, int newHop)
{
    channelCount = std::max (0, numChannels);
    frameLength = std::max (1, newFrameLength);
    hop = std::max (1, newHop);
    stft.setup (channelCount, channelCount, frameLength, hop + 1, hop);
    stft.setHop (hop, WindowedStft::WindowKind::kaiser);
    stft.reset (0.1f);
    transformSize = stft.getTransformSize();
    binCount = stft.getBinCount();
    bins.assign ((size_t) channelCount * (size_t) binCount, BinState {});
    targets.assign ((size_t) channelCount * (size_t) binCount, BinTarget {});
    inputPointers.assign ((size_t) channelCount, nullptr);
    clearFrameState();
}

void TimeStretcher::clearFrameState() noexcept
{
    // The largest value is above any hop, so the next output sample starts a frame at once.
    samplesSinceFrame = UINT32_MAX;
    freshInput = refreshEarlier = false;
    hopRatio = 1.0f;
}

void TimeStretcher::reset()
{
    stft.reset (0.1f);
    std::fill (bins.begin(), bins.end(), BinState {});
    std::fill (targets.begin(), targets.end(), BinTarget {});
    // With -1, a first frame at position 0 has an input step of 1 and so counts as fresh input.
    // The random generator keeps its sequence through a reset.
    lastFramePosition = -1;
    clearFrameState();
    silentSamples = 0;
}

void TimeStretcher::resetForNewPosition()
{
    reset();
    freshStart = true;
}

int TimeStretcher::extraFor (double ratio) const noexcept
{
    if (! freshStart)
        return 0;
    // The output delay is already in output samples, but the input delay is stretched too: 2880 +
    // 2880 * 0.5 = 4320 at ratio 0.5 and 48 kHz.
    return getOutputDelay() + toIntClamped (std::nearbyint (getInputDelay() * usableRatio (ratio)));
}

int TimeStretcher::getInputRequired (double ratio, int outputSamples) const noexcept
{
    const auto r = usableRatio (ratio);
    return std::max (1, toIntClamped (std::nearbyint (((double) outputSamples + extraFor (r)) / r)));
}

int TimeStretcher::getStartLatency (double ratio) const noexcept
{
    return extraFor (ratio);
}

void TimeStretcher::processBuffer (juce::AudioBuffer<float>& buffer, int outputSamples, double ratio)
{
    outputSamples = std::max (0, outputSamples);
    // Taken before freshStart is cleared at the end, so that it matches what getInputRequired
    // counted for this block.
    const auto extra = extraFor (ratio);
    const auto inputCount = buffer.getNumSamples();
    // Missing channels count as silence.
    if (buffer.getNumChannels() < channelCount)
        buffer.setSize (channelCount, inputCount, true, true, true);

    internal.setSize (channelCount, outputSamples + extra, false, false, true);
    // The pointers are fetched after the resize above, which may move the channel data.
    for (int c = 0; c < channelCount; ++c)
        inputPointers[(size_t) c] = buffer.getReadPointer (c);
    process (inputPointers.data(), inputCount, internal.getArrayOfWritePointers(), outputSamples + extra);

    buffer.setSize (buffer.getNumChannels(), outputSamples, false, false, true);
    // The first extra samples are the stretcher's delay and are dropped. After a resize the
    // contents are not kept, so surplus channels are cleared below.
    for (int c = 0; c < channelCount; ++c)
        buffer.copyFrom (c, 0, internal, c, extra, outputSamples);
    for (int c = channelCount; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, outputSamples);
    freshStart = false;
}

void TimeStretcher::copyInput (const float* const* inputs, int upTo) noexcept
{
    // A frame looks back over its own length, plus one hop when the earlier spectrum is refreshed,
    // so older input is skipped. With frame 5760, hop 1440 and 10000 new samples, only the last
    // 7200 are written.
    const auto length = std::min (frameLength + hop, upTo - copiedInput);
    if (length > 0)
    {
        for (int c = 0; c < channelCount; ++c)
            stft.writeSamples (c, 0, length, inputs[c] + upTo - length);
        stft.advanceInput (length);
    }
    copiedInput = std::max (copiedInput, upTo);
}

// The ratio itself is not passed in: speed follows from inputCount against outputCount. Positions
// count from the start of the current block, and only the frame counter, last position and silence
// count carry over.
void TimeStretcher::process (const float* const* inputs, int inputCount, float* const* outputs, int outputCount) noexcept
{
    inputCount = std::max (0, inputCount);
    outputCount = std::max (0, outputCount);
    if (channelCount == 0)
        return;
    copiedInput = 0;

    float energy = 0.0f;
    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < inputCount; ++i)
            energy += inputs[c][i] * inputs[c][i];

    if (energy < 1.0e-15f)
    {
        // After two frames of silent input no sound is left in the analysis window, so the frames
        // can be skipped.
        if (silentSamples >= 2 * (uint64_t) frameLength)
        {
            // The state is cleared once per silence; the next sound arms it again.
            if (silenceArmed)
            {
                silenceArmed = false;
                clearFrameState();
                for (auto& bin : bins)
                    bin = BinState {};
            }
            // Output may be longer than input, so the near-silent input is repeated. The check for
            // 0 also avoids a modulo by zero.
            for (int c = 0; c < channelCount; ++c)
                for (int i = 0; i < outputCount; ++i)
                    outputs[c][i] = inputCount > 0 ? inputs[c][i % inputCount] : 0.0f;
            // The STFT still gets the input, so the first frame after the silence does not analyse
            // old sound.
            copyInput (inputs, inputCount);
            return;
        }
        silentSamples += (uint64_t) inputCount;
    }
    else
    {
        silentSamples = 0;
        silenceArmed = true;
    }

    for (int o = 0; o < outputCount; ++o)
    {
        // The counter runs across blocks, so frames stay one hop apart whatever the block size.
        // With hop 1440 and blocks of 512, the second frame falls at sample 416 of the third
        // block.
        if (samplesSinceFrame >= (uint32_t) hop)
        {
            samplesSinceFrame = 0;
            const auto position = (int) std::round ((float) o * (float) inputCount / (float) outputCount);
            const auto inputStep = position - lastFramePosition;
            lastFramePosition = position;
            copyInput (inputs, position);
            freshInput = inputStep > 0;
            // If the input moved by about one hop, the previous frame's spectrum already is the
            // one a hop earlier. One sample of tolerance absorbs rounding.
            refreshEarlier = freshInput && std::abs (inputStep - hop) > 1;
            hopRatio = (float) hop / (float) std::max (1, inputStep);
            runFrame();
        }
        ++samplesSinceFrame;
        for (int c = 0; c < channelCount; ++c)
            stft.readSamples (c, 0, 1, outputs[c] + o);
        stft.advanceOutput (1);
    }

    copyInput (inputs, inputCount);
    // Makes the position relative to the next block. At ratio 2 with 256 samples in per 512 out, a
    // frame at 208 becomes -560 three blocks later; the next frame at 160 then gives a step of
    // 720, half of hop 1440.
    lastFramePosition -= inputCount;
}

// Above 2, a value is drawn evenly between 4 - t and t, so t = 3 gives 1 to 3, centred on 2. The
// top 24 random bits fit a float exactly.
float TimeStretcher::drawOrKeep (float t) noexcept
{
    if (t <= 2.0f)
        return t;
    const auto lo = 4.0f - t;
    const auto u = (float) (random() >> 8) * (1.0f / 16777216.0f);
    return lo + u * (t - lo);
}

std::complex<float> TimeStretcher::currentAt (int channel, float position) const noexcept
{
    // floor, unlike a cast, puts -0.5 between bins -1 and 0. Bins outside the spectrum count as
    // zero, so the edges fade out.
    const auto below = (int) std::floor (position);
    const auto fraction = position - (float) below;
    const auto* row = bins.data() + (size_t) channel * (size_t) binCount;
    auto valueAt = [&] (int b) { return b >= 0 && b < binCount ? row[b].current : std::complex<float> {}; };
    return valueAt (below) + (valueAt (below + 1) - valueAt (below)) * fraction;
}

void TimeStretcher::runFrame() noexcept
{
    const auto B = binCount;
    auto bin = [&] (int c, int b) -> BinState& { return bins[(size_t) c * (size_t) B + (size_t) b]; };
    auto target = [&] (int c, int b) -> BinTarget& { return targets[(size_t) c * (size_t) B + (size_t) b]; };

    if (freshInput)
    {
        for (int c = 0; c < channelCount; ++c)
        {
            if (refreshEarlier)
            {
                stft.analyseFrame (c, hop);
                const auto* spectrum = stft.spectrum (c);
                for (int b = 0; b < B; ++b)
                    bin (c, b).earlier = spectrum[b];
            }
            stft.analyseFrame (c, 0);
            const auto* spectrum = stft.spectrum (c);
            for (int b = 0; b < B; ++b)
                bin (c, b).current = spectrum[b];
        }

        // Move the previous frame's phases on by one hop at each bin's centre frequency.
        const auto twoPi = 2.0f * juce::MathConstants<float>::pi;
        // Bin b is centred at b + 0.5, so the rotation starts at half a bin and grows by one bin's
        // angle each time.
        const auto start = std::polar (1.0f, twoPi * 0.5f * (float) hop / (float) transformSize);
        const auto step = std::polar (1.0f, twoPi * (float) hop / (float) transformSize);
        for (int c = 0; c < channelCount; ++c)
        {
            auto rot = start;
            for (int b = 0; b < B; ++b)
            {
                bin (c, b).output *= rot;
                bin (c, b).earlier *= rot;
                rot *= step;
            }
        }
    }

    for (int c = 0; c < channelCount; ++c)
    {
        for (int b = 0; b < B; ++b)
        {
            auto& s = bin (c, b);
            s.power = std::norm (s.current);
            auto& t = target (c, b);
            const auto previousPower = t.power;
            t.power = s.power;
            t.value = s.current;
            // Applies the input's phase advance over one hop to the previous output. Dividing by
            // the larger power weakens bins that changed: steady power 1 gives about 1, while a
            // rise from 0.01 to 1 gives about 0.01, so an onset follows its steadier neighbours
            // less from the past.
            s.output = s.output * (s.current * std::conj (s.earlier)) / (std::max (previousPower, t.power) + 1.0e-15f);
        }
    }

    const auto t = std::max (hopRatio, 0.5f);
    const auto wideStep = (int) std::round ((float) transformSize / (float) hop);
    for (int b = 0; b < B; ++b)
    {
        // The loudest channel has the most reliable phase and leads; on a tie the lower channel
        // stays.
        int lead = 0;
        for (int c = 1; c < channelCount; ++c)
            if (target (c, b).power > target (lead, b).power)
                lead = c;
        const auto& L = target (lead, b);
        std::complex<float> phase {};

        if (b > 0)
        {
            const auto tb = drawOrKeep (t);
            // The input's phase difference over tb bins becomes the output's over one. For bin 10
            // and tb = 2, bin 10 is compared with position 8 and the difference added to output
            // bin 9, which is already final because bins run upwards.
            phase += bin (lead, b - 1).output * (L.value * std::conj (currentAt (lead, (float) b - tb)));
            if (b >= wideStep)
                phase += bin (lead, b - wideStep).output
                         * (L.value * std::conj (currentAt (lead, (float) b - (float) wideStep * tb)));
        }
        if (b < B - 1)
        {
            const auto tu = drawOrKeep (t);
            // The same relation seen from above, hence the conjugate. The upper bins still hold
            // this frame's prediction over time, which enters the result here.
            const auto u = target (lead, b + 1).value * std::conj (currentAt (lead, (float) (b + 1) - tu));
            phase += bin (lead, b + 1).output * std::conj (u);
            if (b < B - wideStep)
            {
                const auto uw = target (lead, b + wideStep).value
                                * std::conj (currentAt (lead, (float) (b + wideStep) - (float) wideStep * tu));
                phase += bin (lead, b + wideStep).output * std::conj (uw);
            }
        }

        auto& leadOutput = bin (lead, b).output;
        leadOutput = scaleTo (L, phase);
        // The other channels keep their input phase offset to the lead: 20 degrees ahead in the
        // input stays 20 degrees ahead in the output, which preserves the stereo image.
        for (int c = 0; c < channelCount; ++c)
            if (c != lead)
                bin (c, b).output = scaleTo (target (c, b), leadOutput * (target (c, b).value * std::conj (L.value)));
    }

    // Saved last, since the prediction above needs the old spectrum. A next frame about one hop
    // further on uses it without a second analysis.
    if (freshInput)
        for (auto& s : bins)
            s.earlier = s.current;

    for (int c = 0; c < channelCount; ++c)
    {
        auto* spectrum = stft.spectrum (c);
        for (int b = 0; b < B; ++b)
            spectrum[b] = bin (c, b).output;
    }
    for (int c = 0; c < channelCount; ++c)
        stft.synthesiseFrame (c);
}
} // namespace qv_dsp
