#pragma once

#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <optional>

// What one lane's fixes do to a clip's level, for the views that show a hovered lane alone:
// the gain they apply over a time range, and a hash that changes whenever that gain can.
// [message thread; the functions only read the immutable model]

namespace bq_ui::timeline
{
/** The lane the pointer is over, and the fix of it when one is meant alone. */
struct HoverTarget
{
    int laneId = 0;
    std::optional<FixKind> kind;

    bool operator== (const HoverTarget& o) const { return laneId == o.laneId && kind == o.kind; }
    bool operator!= (const HoverTarget& o) const { return ! (*this == o); }
};

inline constexpr juce::uint64 fnvOffsetBasis = 14695981039346656037ull;
inline constexpr juce::uint64 fnvPrime = 1099511628211ull;

/** The fixes a target stands for: its own fix, else every fix of its lane. */
std::vector<FixKind> soloFixKinds (const HoverTarget& target);

/** The mean of the values whose frames lie in the range; the value at the centre when
    none do; 0 without a segment there. */
float curveMean (const CurveSegments& segments, juce::Range<double> range);
/** Folds the values near the range (one frame either side) into the hash. */
juce::uint64 curveHash (juce::uint64 hash, const CurveSegments& segments, juce::Range<double> range);

/** The gain (dB) the target's fixes apply over the range of the clip's source. */
float soloGain (const Clip& clip, const HoverTarget& target, juce::Range<double> range);
juce::uint64 soloHash (const Clip& clip, const HoverTarget& target, juce::Range<double> range);
} // namespace bq_ui::timeline
