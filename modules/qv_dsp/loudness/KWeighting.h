#pragma once

namespace qv_dsp
{
/** The two stages of the BS.1770 K-weighting, a high shelf and then a high-pass, in the closed
    form that holds at any sample rate. Run in double, transposed direct form II. */
struct KWeighting
{
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** The two stages' memory for one channel; zero is the state before the first sample. */
    struct State
    {
        double s1 = 0.0, s2 = 0.0, t1 = 0.0, t2 = 0.0;
    };

    [[nodiscard]] static KWeighting forRate (double sampleRate);

    [[nodiscard]] double process (State& state, double in) const noexcept
    {
        const double y = shelf.b0 * in + state.s1;
        state.s1 = shelf.b1 * in - shelf.a1 * y + state.s2;
        state.s2 = shelf.b2 * in - shelf.a2 * y;

        const double z = highPass.b0 * y + state.t1;
        state.t1 = highPass.b1 * y - highPass.a1 * z + state.t2;
        state.t2 = highPass.b2 * y - highPass.a2 * z;
        return z;
    }

    Biquad shelf, highPass;
};
} // namespace qv_dsp
