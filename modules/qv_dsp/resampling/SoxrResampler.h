#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qv_dsp
{
/** One channel of streaming sample-rate conversion (very high quality, linear phase) over
    libsoxr, in doubles.

    The library aligns its output with the input (no leading filter delay) and holds output
    back until enough input has arrived; it then releases it in bursts. The construction
    measures that behaviour once, so the layer can say how much input is needed before an
    output position becomes available and how long one call's output can be.
    The constructor allocates; process, flush and clear do not.
*/
class SoxrResampler
{
public:
    SoxrResampler (double sourceRate, double targetRate, int maxInputLength);
    ~SoxrResampler();

    /** Feeds `length` samples (at most the maximum input length); `output` points at this
        call's output, valid until the next call. Returns the number of output samples. */
    int process (const double* input, int length, double*& output) noexcept;

    /** Ends the stream: returns everything still held back. Call clear() before reuse. */
    int flush (double*& output) noexcept;

    /** Forgets all history; the configuration stays. */
    void clear() noexcept;

    /** Input samples to feed (from the start or the last clear) before output sample
        `outputPosition` has been produced. An upper bound; exact for position 0. */
    [[nodiscard]] int getInputRequiredForOutput (juce::int64 outputPosition) const noexcept;
    /** The most output one call with `inputLength` samples can yield. */
    [[nodiscard]] int getMaxOutLen (int inputLength) const noexcept;
    /** Input samples needed before output position 0 becomes available. */
    [[nodiscard]] int getInputLatency() const noexcept;
    [[nodiscard]] int getMaxInputLength() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (SoxrResampler)
};
} // namespace qv_dsp
