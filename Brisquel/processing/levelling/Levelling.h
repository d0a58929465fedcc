#pragma once

#include <Brisquel/analysis/model/LevellingTarget.h>
#include <Brisquel/processing/context/ChunkContext.h>

#include <qv_dsp/loudness/LufsInfo.h>

#include <functional>
#include <optional>

/** The target read from a parameter tree ("RideTargetLoudnessMode", "RideTargetLufsI",
    "RideTargetMaxLufsS", defaults where the tree lacks them); active = Dynamics is heard. */
[[nodiscard]] AnalysableLevellingTarget getLevellingTarget (const juce::ValueTree& parameters);

/** Modes 2 and 3, and any unknown mode (handled as 2), compare maximum short-term loudness. */
[[nodiscard]] bool isShortTermLevellingMode (int mode) noexcept;

/** The target in LUFS: 0 the dry file's integrated loudness, 1 targetLufsI, 2 the dry file's
    maximum short-term loudness, 3 targetMaxLufsS; an unknown mode is logged and read as 2. */
[[nodiscard]] float resolveLevellingTarget (int mode, float targetLufsI, float targetMaxLufsS, const qv_dsp::LufsInfo& info);

/** Target minus the dry file's measured loudness for the custom modes; 0 for the match
    modes, an inactive target, missing figures or a measure that is not finite or below -50. */
[[nodiscard]] float getLevellingOffsetDb (const AnalysableLevellingTarget& target, const std::optional<qv_dsp::LufsInfo>& info);

/** The total gain (dB, at most three corrective passes) that brings the buffer, with the
    excluded sample ranges silenced, to the target. The buffer is not changed. checkCancel
    (may be empty) is called every half second of audio measured and may throw to stop. */
[[nodiscard]] float levellingPass (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                   const juce::Array<juce::Range<int>>& excludedRanges, float targetLufs, bool useShortTerm,
                                   const std::function<void (const juce::String&)>& log,
                                   const std::function<void()>& checkCancel = {});

/** The chunk step before the gain steps: no levelling gain yet, the target of the parameter
    snapshot stored inactive. */
void resetLevelling (ChunkContext& context);

/** Brings the chunk's voice to the target with one gain; the Gate regions keep their level. */
void processLevelling (ChunkContext& context);
