#pragma once

#include "SoxrResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv_dsp
{
/** Resamples whole buffers in place, one resampler per channel, optionally to an exact
    output length. Unusable until prepare; prepare and process allocate. [one thread at a time]
*/
class ResamplerWrapper
{
public:
    ResamplerWrapper();
    ~ResamplerWrapper();

    void prepare (double sourceRate, double targetRate, int maxBlockSize, int numChannels);

    /** Resamples in place; the buffer's length becomes the output length. With a target
        length the input is padded with zeros so the held-back samples come out, and the
        result has exactly the target length (a shorter output, reported, ends in zeros). A block longer than the prepared maximum is resampled
        in pieces (and reported once). Returns false when nothing could be resampled. */
    bool process (juce::AudioBuffer<float>& buffer);

    /** The same resampling from `source` into `destination`, which keeps its memory where it
        is large enough and takes one channel per resampler: the source is neither padded nor
        copied, and the output is written where it goes. The channels run side by side, each
        through a resampler of its own. The two buffers must differ. */
    bool process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

    /** process (source, destination) for channels that may repeat: destination channel c is
        channel sameAs[c] of the result when sameAs[c] is an earlier channel (one equal to it
        in the source); the channels that are their own first go through the resamplers in
        order, so prepare for as many. The destination gets sameAs.size() channels. */
    bool process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, const std::vector<int>& sameAs);

    [[nodiscard]] int getInputRequiredForOutput (int requestedOutput) const;
    void reset();

    [[nodiscard]] int getMaxInputLength() const noexcept { return maxInputLength; }

    /** Resamples a whole buffer to `targetLength` samples, or without one to its length at
        the target rate (truncated). */
    static void resampleBuffer (juce::AudioBuffer<float>& buffer, double sourceRate, double targetRate,
                                const std::optional<double>& targetLength);

    /** A buffer of `numSamples` at `sourceRate` resampled whole: its length at the target rate,
        truncated. Asking for it lets out the filter's held-back end, without which a short
        buffer would come out empty. */
    [[nodiscard]] static int wholeLength (int numSamples, double sourceRate, double targetRate);

    /** Converts an audio file into a 24-bit WAV file at the target rate. Converting a file
        onto itself goes through "resample_temp.wav" beside it and restores the original when
        the conversion fails. */
    static bool convertFile (const juce::File& input, double targetSampleRate, const juce::File& output);

    /** The exact output length wanted from process (0 = none); set before prepare. */
    int targetOutputLength = 0;

private:
    /** The input one channel of `sourceLength` is fed as: with a target length, padded with
        the zeros that let its held-back samples out. */
    [[nodiscard]] int getFedLength (int sourceLength) const;

    /** The samples one channel of `sourceLength` can yield here, held-back ones included. */
    [[nodiscard]] int getOutputRoom (int sourceLength) const;

    /** A stretch of one channel that one resampler takes from a fresh start: it is fed from
        `inputStart` and its first output is output sample `firstOutput` of the whole; it keeps
        the samples from `keepFrom` up to `keepTo`. */
    struct Piece;

    /** A whole buffer's channel in pieces that can run side by side, or in one piece from its
        start. Cuts fall on whole periods of the two rates, where a resampler started afresh
        (fed enough before the cut to fill its filter) gives the same samples as one that ran
        from the start, to the last bit of a double. */
    [[nodiscard]] std::vector<Piece> cutIntoPieces (int sourceLength, int room) const;

    /** Resamples one piece of a channel of `length` samples into `output`, which holds `room`
        samples, and returns how far the output reached, before any cut to the target length.
        Pieces may run side by side: each has its resampler, its input and its stretch of the
        output of its own. */
    int processPiece (SoxrResampler& resampler, std::vector<double>& input, const float* source, int length, const Piece& piece,
                      float* output, int room) const;

    /** Reports an output of another length than the target. */
    void reportOffTarget (int outputLength) const;

    std::vector<std::unique_ptr<SoxrResampler>> resamplers; // one per channel: its first piece
    std::vector<std::unique_ptr<SoxrResampler>> laterPieceResamplers;
    std::vector<std::vector<double>> pieceInputs; // one piece's input at a time, in doubles
    double preparedSourceRate = 0.0, preparedTargetRate = 0.0;
    juce::AudioBuffer<float> resampled; // the in-place form's output, kept between calls
    int maxInputLength = 0;
    bool reportedLongBlock = false;
};
} // namespace qv_dsp
