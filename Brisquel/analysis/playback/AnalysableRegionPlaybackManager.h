#pragma once

#include <Brisquel/processor/ModelTypes.h>
#include <Brisquel/processor/PluginModelObject.h>

#include <qv_dsp/resampling/StreamingResampler.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace qv_dsp
{
class SharedTimeSliceThread;
struct PossiblyBufferedReader;
struct PlayHeadState;
} // namespace qv_dsp

/** Plays one active playback region: for every block it reads the analysable's processed
    audio at the matching file position through a background-buffered reader, resamples it
    when the file's rate differs from the output rate, and adds it into the block with a gain
    envelope that fades in and out over 100 ms at the region's edges (or, with ramps off,
    1 inside the region and 0 outside).

    getNextAudioBlock and getGainAt run on the audio (or offline) thread and never allocate;
    the owner makes sure that replacing the region or the settings never overlaps a block.
    The region keeps its analysable alive, so a block never releases the last reference.
*/
class AnalysableRegionPlaybackManager : public PluginModelObject
{
public:
    struct Settings
    {
        double sampleRate = 0.0;
        int blockSize = 0;
        int numChannels = 0;
    };

    explicit AnalysableRegionPlaybackManager (PluginModelObject* parent);
    ~AnalysableRegionPlaybackManager() override;

    void setPlaybackSettings (Settings settings);
    void setPlaybackRegion (ActivePlaybackRegion region);
    /** Drops the region; blocks are then left untouched. */
    void clearPlaybackRegion();
    void setRealtime (bool realtime) noexcept;
    void setRampsEnabled (bool enabled) noexcept { rampsEnabled = enabled; }

    /** The envelope at a timeline sample; 0 without a region or outside it. [any thread] */
    [[nodiscard]] float getGainAt (juce::int64 timelineSample) const noexcept;

    /** Adds the region's processed audio into the block; never clears what is there.
        [audio thread] Never allocates. */
    void getNextAudioBlock (juce::AudioBuffer<float>& output, const qv_dsp::PlayHeadState& playHead, bool realtime) noexcept;

    void resetPlayback();

    /** The file sample the play head plays, when it lies inside the region. */
    [[nodiscard]] std::optional<juce::int64> getFilePositionFor (const qv_dsp::PlayHeadState& playHead) const;

    [[nodiscard]] bool isPrepared() const noexcept { return reader != nullptr; }
    [[nodiscard]] const std::optional<ActivePlaybackRegion>& getPlaybackRegion() const noexcept { return region; }

    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;

private:
    void prepare();
    void readInto (juce::AudioBuffer<float>& destination, juce::AudioFormatReader& source, juce::int64 filePosition,
                   int count) noexcept;

    std::shared_ptr<qv_dsp::SharedTimeSliceThread> timeSliceThread;
    bool realtimeFlag = false;
    bool rampsEnabled = true;
    Settings settings;
    juce::AudioBuffer<float> readBuffer;
    juce::AudioBuffer<float> resampledBuffer;
    std::optional<ActivePlaybackRegion> region;
    std::shared_ptr<qv_dsp::PossiblyBufferedReader> reader;
    qv_dsp::StreamingResampler resampler;
    bool resamplingNeeded = false;
    double fileSampleRate = 0.0;
    double nextFilePosition = -1.0;
    juce::int64 expectedNextPosition = -1;

    JUCE_DECLARE_NON_COPYABLE (AnalysableRegionPlaybackManager)
};
