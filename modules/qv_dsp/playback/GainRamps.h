#pragma once

namespace qv_dsp
{
/** Fade-in progress: clamp ((time - start) / (end - start), 0, 1). A zero-length ramp is a
    step at `start`. */
[[nodiscard]] float getRampInProgress (double time, double start, double end) noexcept;

/** Fade-out progress: clamp (1 - (time - start) / (end - start), 0, 1). */
[[nodiscard]] float getRampOutProgress (double time, double start, double end) noexcept;

/** The gain in dB of a region with a fade-in and a fade-out: unity before the fade-in, the
    target gain between the fades, unity after the fade-out, interpolated in linear amplitude.
    Never below -100 dB. */
[[nodiscard]] float getRampedGainDb (double time, float gainDb, double rampInStart, double rampInEnd, double rampOutStart,
                                     double rampOutEnd) noexcept;
} // namespace qv_dsp
