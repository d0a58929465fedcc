#pragma once

namespace qv_gui
{
/** A one-pole level follower: rises by attack and falls by release towards |x|. */
struct EnvelopeFollower
{
    float attack = 1.0f;
    float release = 1.0f;
    float state = 0.0f;

    float step (float x) noexcept
    {
        const float a = x < 0.0f ? -x : x;
        if (a > state)
            state += (a - state) * attack;
        else if (a < state)
            state -= (state - a) * release;
        return state;
    }

    void process (const float* input, float* output, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            output[i] = step (input[i]);
    }
};
} // namespace qv_gui
