/*
 * Captures a meter's figures as a plain value that can be compared, stored and read back.
 * fromBuffer and fromReader each run a fresh meter over their input and pass it to the
 * constructor, which takes all the readings once the input has ended. serialise and deserialise
 * share one layout, seven floats, a channel count and then one float per channel, so the two must
 * change together.
 */
#include "LufsInfo.h"

#include <qv_util/qv_util.h>

namespace qv_dsp
{
// Duration counts finished 100 ms steps only: 1.27 s of input completes 12 steps and reads 1.2 s.
LufsInfo::LufsInfo (const LoudnessMeter& meter)
    : maxShortTermLoudness (meter.getMaximumShortTermLoudness()),
      maxMomentaryLoudness (meter.getMaximumMomentaryLoudness()),
      integratedLoudness (meter.getIntegratedLoudness()),
      loudnessRangeStart (meter.getLoudnessRangeStart()),
      loudnessRangeEnd (meter.getLoudnessRangeEnd()),
      durationSeconds ((float) meter.getNumCompletedSteps() * 0.1f),
      channelLoudness (meter.getChannelMomentaryLoudness())
{
    // Without a range both ends read -300, so the difference is 0.
    loudnessRange = loudnessRangeEnd - loudnessRangeStart;
}

LufsInfo LufsInfo::fromBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    LoudnessMeter meter;
    meter.reset();
    meter.prepare (sampleRate, buffer.getNumChannels(), buffer.getNumSamples(), 1);
    meter.setFreezeLoudnessRangeOnSilence (false);
    meter.processBlock (buffer);
    return LufsInfo (meter);
}

// Gives no partial result: a stop request or a failed read discards what was measured so far. A
// reader of length 0 skips the loop and returns a fresh meter's figures.
std::optional<LufsInfo> LufsInfo::fromReader (juce::AudioFormatReader& reader, std::function<bool()> shouldStop)
{
    if (reader.numChannels == 0 || reader.sampleRate <= 0.0)
        return {};

    constexpr int blockSize = 65536;
    const auto channels = (int) reader.numChannels;
    LoudnessMeter meter;
    meter.reset();
    meter.prepare (reader.sampleRate, channels, blockSize, 1);
    meter.setFreezeLoudnessRangeOnSilence (false);
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (juce::int64 p = 0; p < reader.lengthInSamples; p += blockSize)
    {
        // Asked before each block, so a stop takes effect within 65536 samples.
        if (shouldStop && shouldStop())
            return {};
        const auto count = (int) juce::jmin ((juce::int64) blockSize, reader.lengthInSamples - p);
        buffer.setSize (channels, count, false, false, true);
        if (! reader.read (&buffer, 0, count, p, true, true))
            return {};
        meter.processBlock (buffer);
    }
    return LufsInfo (meter);
}

// Compares floats exactly, so a NaN in any field makes an object unequal even to itself.
bool LufsInfo::operator== (const LufsInfo& other) const noexcept
{
    return maxShortTermLoudness == other.maxShortTermLoudness && maxMomentaryLoudness == other.maxMomentaryLoudness
           && integratedLoudness == other.integratedLoudness && loudnessRangeStart == other.loudnessRangeStart
           && loudnessRangeEnd == other.loudnessRangeEnd && loudnessRange == other.loudnessRange
           && durationSeconds == other.durationSeconds && channelLoudness == other.channelLoudness;
}

void LufsInfo::serialise (juce::OutputStream& stream)
{
    for (auto v : { maxShortTermLoudness, maxMomentaryLoudness, integratedLoudness, loudnessRangeStart, loudnessRangeEnd,
                    loudnessRange, durationSeconds })
        stream.writeFloat (v);
    stream.writeInt ((int) channelLoudness.size());
    for (auto v : channelLoudness)
        stream.writeFloat (v);
}

void LufsInfo::deserialise (juce::InputStream& stream)
{
    for (auto* v : { &maxShortTermLoudness, &maxMomentaryLoudness, &integratedLoudness, &loudnessRangeStart, &loudnessRangeEnd,
                     &loudnessRange, &durationSeconds })
        *v = stream.readFloat();

    const auto count = stream.readInt();
    // Negative when the stream cannot tell its length; then only the channel limit applies.
    // Otherwise a count of 6 needs 24 bytes, multiplied in 64 bits so that a huge count cannot
    // overflow.
    const auto remaining = stream.getNumBytesRemaining();
    // The count is outside input: check it against sane limits and the bytes present first.
    if (count < 0 || count > maxStoredChannels || (remaining >= 0 && (juce::int64) count * 4 > remaining))
    {
        qv_util::logWarning ("LufsInfo::deserialise - damaged channel count: " + juce::String (count));
        // The seven figures above have already been replaced by now; only the channel list is
        // emptied.
        channelLoudness.clear();
        return;
    }

    channelLoudness.resize ((size_t) count);
    for (auto& v : channelLoudness)
        v = stream.readFloat();
}
} // namespace qv_dsp
