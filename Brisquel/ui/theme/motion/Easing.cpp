#include "Easing.h"

namespace bq2::motion
{
float cubicBezier (Easing easing, float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;

    // Twenty halvings place the parameter within 1e-6, finer than any pixel or gain step.
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 20; ++i)
    {
        const auto m = (lo + hi) * 0.5f;
        const auto n = 1.0f - m;
        const auto xm = 3.0f * n * n * m * easing.x1 + 3.0f * n * m * m * easing.x2 + m * m * m;
        if (x > xm)
            lo = m;
        else
            hi = m;
    }

    const auto t = (lo + hi) * 0.5f;
    const auto n = 1.0f - t;
    return 3.0f * n * n * t * easing.y1 + 3.0f * n * t * t * easing.y2 + t * t * t;
}
} // namespace bq2::motion
