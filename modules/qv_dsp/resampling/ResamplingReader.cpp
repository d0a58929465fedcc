/*
 * Turns forward reads of output spans into pulls of input. The read loop drains per-channel queues
 * and, when they run dry, has one more input piece (later silence, then the flush) pushed through
 * each channel's resampler into them. Three counters tie this together: input fed, output produced
 * and output consumed, the last being the stream position that decides between skipping ahead,
 * copying and restarting. Equal rates bypass the queues and counters.
 */
#include "ResamplingReader.h"

#include <cmath>

namespace qv_dsp
{
namespace
{
    // The library's output does not depend on how its input is cut; this is the piece the
    // whole-buffer form feeds too.
    constexpr juce::int64 maxPieceLength = 1 << 16;
} // namespace

ResamplingReader::ResamplingReader (double sourceRate, double targetRate, int channels, juce::int64 length, InputReader reader)
    : readInput (std::move (reader)),
      inputLength (juce::jmax ((juce::int64) 0, length)),
      numChannels (juce::jmax (0, channels))
{
    // Written as a negated test so that NaN rates are refused too. Zero channels then marks the
    // reader as unusable: reads succeed with an empty buffer.
    if (! (sourceRate > 0.0 && targetRate > 0.0) || numChannels == 0 || readInput == nullptr)
    {
        numChannels = 0;
        return;
    }

    equalRates = sourceRate == targetRate;
    outputLength = getOutputLength (sourceRate, targetRate, inputLength);

    // No resamplers or queues exist after this return; with no output, the loop in read never
    // runs, so it never touches the missing first queue.
    if (equalRates || outputLength <= 0)
        return;

    // As the whole-buffer form does: the input padded with silence until the last output
    // sample is due (then flushed, should that not be enough).
    SoxrResampler probe (sourceRate, targetRate, 0);
    // The estimate is an upper bound and may fall below the input length; taking the larger keeps
    // real input from being cut off.
    paddedLength = juce::jmax (inputLength, (juce::int64) probe.getInputRequiredForOutput (outputLength - 1) + 1);
    pieceLength = (int) juce::jmin (maxPieceLength, paddedLength);

    for (int ch = 0; ch < numChannels; ++ch)
        resamplers.push_back (std::make_unique<SoxrResampler> (sourceRate, targetRate, pieceLength));

    inputWork.resize ((size_t) pieceLength);
    pending.resize ((size_t) numChannels);
}

ResamplingReader::~ResamplingReader() = default;

juce::int64 ResamplingReader::getOutputLength (double sourceRate, double targetRate, juce::int64 inputLength) noexcept
{
    if (! (sourceRate > 0.0 && targetRate > 0.0) || inputLength <= 0)
        return 0;
    // Rounds down: 1000 samples from 48000 to 44100 Hz give 918.75, so 918.
    return sourceRate == targetRate ? inputLength : (juce::int64) std::floor ((double) inputLength * targetRate / sourceRate);
}

bool ResamplingReader::read (juce::AudioBuffer<float>& destination, juce::int64 start, int count)
{
    count = juce::jmax (0, count);
    // Clearing first lets the code below write just the samples that exist; the rest of the span
    // stays silent.
    destination.setSize (numChannels, count, false, false, true);
    destination.clear();

    if (numChannels == 0 || failed)
        return numChannels == 0;

    if (equalRates)
        return passThrough (destination, start, count);

    // Position is the end of what was consumed, so an overlap restarts too: after reading 0 to
    // 511, a span from 256 begins again at zero.
    if (start < position)
        restart();

    const auto end = juce::jmin (start + count, outputLength);

    while (position < end)
    {
        const auto ready = (juce::int64) (pending.front().size() - pendingOffset);

        if (ready == 0)
        {
            // Success may still bring no samples while the filter fills, hence the loop; false
            // ends the span early.
            if (! produce())
                break;
            continue;
        }

        // Output before the span is made and dropped: a later span needs the filter's history.
        const auto take = (int) juce::jmin (ready, position < start ? start - position : end - position);

        if (position >= start)
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::copy (destination.getWritePointer (ch, (int) (position - start)),
                                                   pending[(size_t) ch].data() + pendingOffset, take);

        pendingOffset += (size_t) take;
        position += take;
    }

    return ! failed;
}

bool ResamplingReader::produce()
{
    if (failed || produced >= outputLength)
        return false;

    // One offset serves all channels, which works because their queues are kept equally long.
    for (auto& channel : pending)
        channel.erase (channel.begin(), channel.begin() + (std::ptrdiff_t) pendingOffset);
    pendingOffset = 0;

    const auto before = pending.front().size();
    // Output past the whole length is never kept (the padding and the flush may make some).
    const auto room = outputLength - produced;

    if (fed < paddedLength)
    {
        const auto count = (int) juce::jmin ((juce::int64) pieceLength, paddedLength - fed);
        // With 100000 input samples padded to 110000 and 65536 fed, count is 44464 and 34464 come
        // from the input. Past the input's end this is 0, so the callback isn't asked and the old
        // piece is ignored.
        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, inputLength - fed);

        if (fromInput > 0 && ! readInput (inputPiece, fed, fromInput))
        {
            // This is permanent: restart leaves the flag set, so later reads return false and
            // silence.
            failed = true;
            return false;
        }

        const auto readable = juce::jmin (fromInput, inputPiece.getNumSamples());

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* x = ch < inputPiece.getNumChannels() ? inputPiece.getReadPointer (ch) : nullptr;
            for (int i = 0; i < count; ++i)
                inputWork[(size_t) i] = x != nullptr && i < readable ? (double) x[i] : 0.0;

            double* out = nullptr;
            const auto made = resamplers[(size_t) ch]->process (inputWork.data(), count, out);
            append (ch, out, made, room);
        }
        fed += count;
    }
    else if (! flushed)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            double* out = nullptr;
            const auto made = resamplers[(size_t) ch]->flush (out);
            append (ch, out, made, room);
        }
        flushed = true;
    }
    else
    {
        return false;
    }

    // Every channel as long as the first, as the whole-buffer form makes them.
    const auto length = pending.front().size();
    for (auto& channel : pending)
        channel.resize (length, 0.0f);

    produced += (juce::int64) (length - before);
    return true;
}

void ResamplingReader::append (int channel, const double* samples, int count, juce::int64 room)
{
    // Copies at once, since the resampler's output is valid only until its next call.
    auto& target = pending[(size_t) channel];
    const auto kept = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, room);

    for (int i = 0; i < kept; ++i)
        target.push_back ((float) samples[i]);
}

void ResamplingReader::restart()
{
    // Clearing is also what makes a flushed resampler usable again. Input is then requested from
    // sample 0, so the callback must be able to go back.
    for (auto& resampler : resamplers)
        resampler->clear();
    for (auto& channel : pending)
        channel.clear();
    pendingOffset = 0;
    fed = produced = position = 0;
    flushed = false;
}

bool ResamplingReader::passThrough (juce::AudioBuffer<float>& destination, juce::int64 start, int count)
{
    // A span from -10 with 50 samples reads input 0 to 39 and writes it at offset 10.
    const auto first = juce::jmax ((juce::int64) 0, start);
    const auto end = juce::jmin (start + count, inputLength);

    if (end <= first)
        return true;

    if (! readInput (inputPiece, first, (int) (end - first)))
    {
        failed = true;
        return false;
    }

    const auto available = juce::jmin ((int) (end - first), inputPiece.getNumSamples());
    for (int ch = 0; ch < juce::jmin (numChannels, inputPiece.getNumChannels()); ++ch)
        destination.copyFrom (ch, (int) (first - start), inputPiece, ch, 0, available);
    return true;
}
} // namespace qv_dsp
