#pragma once

#include <qv_util/misc/PageBlocks.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qv_dsp
{
/** A compact level grid of a recording: one row per analysis frame, 512 log-spaced bands
    from 80 Hz to 20 kHz, each cell a level in hundredths of a dB (int16; -10000 = nothing).
    Also read as per-cell gains by applyEdits. Stored as a zlib-compressed block.
*/
class LowResStft
{
public:
    static constexpr int numBands = 512;
    static constexpr int16_t floorValue = -10000;
    static constexpr int storedVersion = 2;

    LowResStft (int numFrames, int hopSize, float sampleRate);

    [[nodiscard]] static std::shared_ptr<LowResStft> generate (const juce::AudioBuffer<float>& buffer, float sampleRate,
                                                               int fftSize, float hopMs);
    [[nodiscard]] static juce::AudioBuffer<float> applyEdits (const juce::AudioBuffer<float>& buffer, const LowResStft& edits,
                                                              int fftSize);
    [[nodiscard]] static std::shared_ptr<LowResStft> createNeutral (int numFrames, int hopSize, float sampleRate);

    /** The caller keeps 0 <= frame < numFrames and 0 <= band < numBands. */
    [[nodiscard]] float getMagnitude (int frame, int band) const noexcept;
    void setMagnitude (float valueDb, int frame, int band) noexcept;

    [[nodiscard]] std::shared_ptr<LowResStft> clone() const;
    [[nodiscard]] juce::MemoryBlock toMemoryBlock() const;
    /** Empty when the block is not a valid grid. */
    [[nodiscard]] static std::shared_ptr<LowResStft> fromMemoryBlock (const juce::MemoryBlock& block);

    [[nodiscard]] static std::vector<std::pair<int, int>> computeBandRanges (int fftSize, float sampleRate);
    [[nodiscard]] static std::vector<int> computeBinBands (int fftSize, float sampleRate);

    bool operator== (const LowResStft& other) const noexcept;

    int32_t numFrames = 0;
    int32_t hopSize = 0;
    float sampleRate = 0.0f;
    std::vector<int16_t, qv_util::PageBlockAllocator<int16_t>> cells; // a chunk's grid is over a megabyte
};
} // namespace qv_dsp
