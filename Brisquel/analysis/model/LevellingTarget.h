#pragma once

/** The levelling target of a chunk's processing run: the mode ("RideTargetLoudnessMode"),
    the two custom targets and whether levelling is on. */
struct AnalysableLevellingTarget
{
    int mode = 0;
    float customIntegratedLufs = -24.0f;
    float customMaxShortTermLufs = -22.0f;
    bool active = false;

    bool operator== (const AnalysableLevellingTarget&) const = default;
};
