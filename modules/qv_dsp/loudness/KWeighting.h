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

    /** The two stages' memory for one channel, or for two side by side in a `Pair`; zero is
        the state before the first sample. */
    template <typename Value>
    struct StateOf
    {
        Value s1 {}, s2 {}, t1 {}, t2 {};
    };
    using State = StateOf<double>;

    /** Two channels in the lanes of one register: the same operations as one channel alone,
        lane by lane, so the same values. */
    using Pair = double __attribute__ ((vector_size (16)));

    [[nodiscard]] static KWeighting forRate (double sampleRate);

    template <typename Value>
    [[nodiscard]] Value process (StateOf<Value>& state, Value in) const noexcept
    {
        const Value y = shelf.b0 * in + state.s1;
        state.s1 = shelf.b1 * in - shelf.a1 * y + state.s2;
        state.s2 = shelf.b2 * in - shelf.a2 * y;

        const Value z = highPass.b0 * y + state.t1;
        state.t1 = highPass.b1 * y - highPass.a1 * z + state.t2;
        state.t2 = highPass.b2 * y - highPass.a2 * z;
        return z;
    }

    Biquad shelf, highPass;
};
} // namespace qv_dsp
