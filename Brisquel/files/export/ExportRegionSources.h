#pragma once

#include <Brisquel/analysis/model/DryAudioFile.h>
#include <Brisquel/processor/ModelTypes.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace export_placement
{
/** A length in the analysable's samples at the target rate, through the region's time scale,
    truncated toward zero. */
juce::int64 toTargetSamples (double samples, double targetRate, double analysableRate, double scale);

/** A timeline sample position (at `treeRate`) at the target rate. */
juce::int64 regionStartAtTarget (double treeRate, double targetRate, juce::int64 start);
} // namespace export_placement

/** One region's share of an audio export, added into the output one block at a time, so an
    export never holds the whole recording. Blocks come in order, from the output's start.
    [message thread] */
class ExportRegionSource
{
public:
    virtual ~ExportRegionSource() = default;

    /** The bit depth of the file the region is read from (0 when there is none). */
    [[nodiscard]] int getBitsPerSample() const noexcept { return bitsPerSample; }

    /** Adds the region's samples for the output samples from `blockStart` on into `block`. */
    virtual void addTo (juce::AudioBuffer<float>& block, juce::int64 blockStart) = 0;

    /** Why the export must not be kept: the region's recording changed in place while it was
        processed (DryAudioFile::findChange); empty otherwise. */
    [[nodiscard]] juce::String findChange() const { return dry.findChange(); }

protected:
    int bitsPerSample = 0;
    DryAudioFile dry;
};

/** The region's processed audio, placed and resampled for an output of `outputLength`
    samples at `targetRate`. Holds the analysable's processed-file lock while it lives: the
    file is written chunk by chunk while the analysis runs. */
std::unique_ptr<ExportRegionSource> makeProcessedAudioSource (const ActivePlaybackRegion& region, double treeRate, double targetRate,
                                                              juce::int64 outputLength);

/** The region's isolated noise: dry minus cleaned voice, chunk by chunk, neighbours
    cross-faded over their shared span. */
std::unique_ptr<ExportRegionSource> makeIsolatedNoiseSource (const ActivePlaybackRegion& region, double treeRate, double targetRate,
                                                             juce::int64 outputLength);
