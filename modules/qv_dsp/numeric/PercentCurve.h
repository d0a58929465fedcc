#pragma once

namespace qv_dsp
{
/** A piecewise-linear curve over 0..100 %, through (0, 100) and four points of the caller's. */
struct PercentCurve
{
    double at25 = 100.0, at50 = 100.0, at75 = 100.0, at100 = 100.0;

    /** 100 at or below 0 %, the value at 100 % above 100 % and for a NaN percentage. */
    [[nodiscard]] double valueAt (double percent) const noexcept;
};

/** x + 0.5 (or x - 0.5 when x <= 0) truncated towards zero. The caller keeps x within int range. */
[[nodiscard]] int roundHalfAwayFromZero (double x) noexcept;
} // namespace qv_dsp
