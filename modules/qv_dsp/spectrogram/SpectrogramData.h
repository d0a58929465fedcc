#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace qv_dsp
{
/** A full-resolution spectrogram: per channel, frame and bin one magnitude in dB and one phase
    in radians. Bin k stands for k * sampleRate / fftSize (the owner knows the rate).

    The file form is one zlib stream (level 9) of little-endian values: three int32 counts
    (channels, frames, bins), the magnitudes channel by channel, frame by frame, bin 0 upward,
    then, when saved with phases, the phases in the same order. The file does not say whether
    it holds phases: the reader passes what the writer used.

    Cell accessors do not check their indices (see isValidIndex). Shared through std::shared_ptr.
*/
class SpectrogramData
{
public:
    using Grid = std::vector<std::vector<std::vector<float>>>;

    SpectrogramData (int numChannels, int numFrames, int numBins);

    /** Cells inside both the old and the new shape keep their values; new ones are 0. */
    void setSize (int numChannels, int numFrames, int numBins);

    [[nodiscard]] float getMagnitude (int channel, int frame, int bin) const { return magnitudes[(size_t) channel][(size_t) frame][(size_t) bin]; }
    void setMagnitude (float valueDb, int channel, int frame, int bin) { magnitudes[(size_t) channel][(size_t) frame][(size_t) bin] = valueDb; }
    [[nodiscard]] float getPhase (int channel, int frame, int bin) const { return phases[(size_t) channel][(size_t) frame][(size_t) bin]; }
    void setPhase (float radians, int channel, int frame, int bin) { phases[(size_t) channel][(size_t) frame][(size_t) bin] = radians; }

    /** The mean of the channels' dB values. */
    [[nodiscard]] float getAverageMagnitude (int frame, int bin) const;
    /** Frames [startFrame, endFrame) of both grids; the range is limited to the frames held. */
    [[nodiscard]] std::shared_ptr<SpectrogramData> copyFrameRange (int startFrame, int endFrame) const;

    [[nodiscard]] bool isValid() const;
    [[nodiscard]] bool isValidIndex (int channel, int frame, int bin) const;
    [[nodiscard]] juce::String toString() const;

    /** Replaces an existing file; false (logged) when it cannot be written. */
    bool saveToFile (const juce::File& file, bool includePhases) const;
    /** Null (logged) when the file is missing, unreadable, or its counts do not fit the data it
        holds. A phase grid that the stream does not hold reads as zeros. */
    [[nodiscard]] static std::shared_ptr<SpectrogramData> loadFromFile (const juce::File& file, bool includePhases);

    Grid magnitudes;
    Grid phases;
    int numChannels = 0;
    int numFrames = 0;
    int numBins = 0;
    int fftSize = 0;
};
} // namespace qv_dsp
