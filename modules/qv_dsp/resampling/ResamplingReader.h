#pragma once

#include "SoxrResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qv_dsp
{
/** Reads a finite signal at another sample rate span by span, pulling its input in pieces as
    the output advances, so neither is ever held whole. The output is the signal's whole length
    at the target rate, with the end the filter holds back released, and its samples are those
    ResamplerWrapper::resampleBuffer gives for the whole signal: the same resamplers, padded and
    flushed the same way (their output does not depend on how the input is cut). At equal rates
    the input is passed through. Unlike the whole-buffer form, the length may exceed an int.

    Spans are meant to come in order; a span that starts before the last one asked for starts
    the stream again from the signal's beginning. Allocates. [one thread at a time] */
class ResamplingReader
{
public:
    /** Reads `count` input samples from `start` into `piece` (which it may resize); false on a
        read error. Channels the piece lacks are taken as silence. */
    using InputReader = std::function<bool (juce::AudioBuffer<float>& piece, juce::int64 start, int count)>;

    ResamplingReader (double sourceRate, double targetRate, int numChannels, juce::int64 inputLength, InputReader readInput);
    ~ResamplingReader();

    /** floor (inputLength * targetRate / sourceRate); 0 for unusable rates or no channels. */
    [[nodiscard]] juce::int64 getOutputLength() const noexcept { return outputLength; }

    /** The output length a reader over such a signal has (for one with channels). */
    [[nodiscard]] static juce::int64 getOutputLength (double sourceRate, double targetRate, juce::int64 inputLength) noexcept;

    /** Sets `destination` to numChannels x count and fills it with the output samples from
        `start` on; samples outside the output are silent. False once the input could not be
        read (what was read before stays right). */
    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int count);

private:
    /** Feeds the next input piece (or the flush); false when no more output can come. */
    bool produce();
    void append (int channel, const double* samples, int count, juce::int64 room);
    void restart();
    bool passThrough (juce::AudioBuffer<float>& destination, juce::int64 start, int count);

    InputReader readInput;
    std::vector<std::unique_ptr<SoxrResampler>> resamplers;
    juce::AudioBuffer<float> inputPiece;
    std::vector<double> inputWork;
    std::vector<std::vector<float>> pending; // made, not yet read: output from `position` on
    size_t pendingOffset = 0;
    juce::int64 inputLength = 0, paddedLength = 0, outputLength = 0;
    juce::int64 fed = 0, produced = 0, position = 0;
    int numChannels = 0, pieceLength = 0;
    bool equalRates = false, flushed = false, failed = false;

    JUCE_DECLARE_NON_COPYABLE (ResamplingReader)
};
} // namespace qv_dsp
