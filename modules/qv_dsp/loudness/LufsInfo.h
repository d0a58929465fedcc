#pragma once

#include "LoudnessMeter.h"

#include <qv_util/misc/Serialisable.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>
#include <vector>

namespace qv_dsp
{
/** The loudness summary of a file or buffer. Stored in the older state stream as seven
    little-endian floats, an int32 count and that many floats (no header). */
class LufsInfo : public qv_util::Serialisable
{
public:
    LufsInfo() = default;
    /** Takes the figures of a meter that has processed audio. */
    explicit LufsInfo (const LoudnessMeter& meter);

    [[nodiscard]] static LufsInfo fromBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate);
    /** Empty when the reader has no channels or rate, when a read fails or when shouldStop
        answers true (asked once before every block of 65536 samples). */
    [[nodiscard]] static std::optional<LufsInfo> fromReader (juce::AudioFormatReader& reader, std::function<bool()> shouldStop);

    void serialise (juce::OutputStream& stream) override;
    /** A count that is negative, implausible or longer than the stream leaves no channel values. */
    void deserialise (juce::InputStream& stream) override;

    bool operator== (const LufsInfo& other) const noexcept;

    static constexpr int maxStoredChannels = 1024;

    float maxShortTermLoudness = LoudnessMeter::noValue;
    float maxMomentaryLoudness = LoudnessMeter::noValue;
    float integratedLoudness = LoudnessMeter::noValue;
    float loudnessRangeStart = LoudnessMeter::noValue;
    float loudnessRangeEnd = LoudnessMeter::noValue;
    float loudnessRange = 0.0f;
    float durationSeconds = 0.0f;
    std::vector<float> channelLoudness;
};
} // namespace qv_dsp
