#pragma once

#include "AnalysisOverlapData.h"

#include <qv_util/misc/Serialisable.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace brisquel
{
class ChunkAnalysisCache;
}

namespace qv_sedtools
{
class LabelLane;
}

/** Everything the analysis produced for one chunk, the user's per-slice edits of its curves
    and the display data derived from them. Large results live in files of the analysis
    folder; the cache holds their paths. A value type with no lock of its own: the chunk's
    lock guards the chunk's copy, a snapshot's copy belongs to the thread working on it.
    Display members point to data that is never changed once stored. */
class ChunkAnalysisCache : public qv_util::Serialisable
{
public:
    /** Empty lists and files, overlaps made for `analysisFolder`, region detection due. */
    explicit ChunkAnalysisCache (const juce::File& analysisFolder);
    /** The same without looking at the disk: `folderExists` says what the caller found. */
    ChunkAnalysisCache (const juce::File& analysisFolder, bool folderExists);
    ChunkAnalysisCache (const ChunkAnalysisCache& other);
    ChunkAnalysisCache& operator= (const ChunkAnalysisCache& other);
    ChunkAnalysisCache (ChunkAnalysisCache&& other) noexcept;
    ChunkAnalysisCache& operator= (ChunkAnalysisCache&& other) noexcept;
    ~ChunkAnalysisCache() override;

    /** Pitch values, the two result files, the label lane and the bandwidth flag. */
    void takeInferenceResults (const ChunkAnalysisCache& from);
    /** Ride, mouth-noise and level curves, the overlaps' ranges and files and the levelling
        gain; clears both region flags; sizes empty or mismatched edit lists to the curves. */
    void takeAlgorithmicResults (const ChunkAnalysisCache& from);

    void toProto (brisquel::ChunkAnalysisCache& message) const;
    /** Stored result files that do not lie inside this cache's analysis folder are refused
        with a log line and read as absent. A malformed label lane raises the lane's parse
        error (std::runtime_error) after the fields before it were read. */
    void fromProto (const brisquel::ChunkAnalysisCache& message);

    /** Moves a result file into `targetFolder` (keeping its name) and points `file` there.
        Only files inside the product's cache roots are moved; any other path is refused
        with a log line and `file` is emptied, so nothing outside is touched. */
    static void moveToCacheFolder (juce::File& file, const juce::File& targetFolder);

    /** Cache record of the older stream form, version 4 (without a block). */
    void serialise (juce::OutputStream& stream) override;
    /** Versions 1 to 4. Counts that do not fit the stream give empty lists; result files are
        taken only from inside the product's cache roots; a malformed label lane is logged and
        read as none. */
    void deserialise (juce::InputStream& stream) override;

    [[nodiscard]] const juce::File& getAnalysisFolder() const noexcept { return analysisFolder; }

    juce::Array<float> rideCurveDb;
    juce::Array<float> rideUserEditsDb;
    juce::Array<float> mouthNoiseChangeDb;
    juce::Array<float> levelChangeDb;
    juce::Array<float> mouthNoiseStrengthEdits;
    juce::File cleanedVoiceFile;
    juce::File bandwidthExtensionFile;
    bool bandwidthExtensionMissing = false;
    AnalysisOverlapData headOverlap;
    AnalysisOverlapData tailOverlap;
    juce::Array<float> pitchValues;
    std::shared_ptr<qv_sedtools::LabelLane> inferenceLabels;
    float levellingGainDb = 0.0f;
    bool needsRegionDetection = true;
    bool sibilanceRebuildRequested = false;
    juce::uint64 dryDisplayVersion = 0;
    juce::uint64 cleanedDisplayVersion = 0;
    juce::uint64 processedDisplayVersion = 0;
    juce::int64 cleanedVoiceFileSignature = 0;
    std::shared_ptr<std::vector<double>> dryFrameEnergies;
    std::shared_ptr<std::vector<double>> cleanedFrameEnergies;
    std::shared_ptr<std::vector<float>> processedFrameLevels;
    std::shared_ptr<const std::vector<uint8_t>> processedPeaks;
    std::shared_ptr<const std::vector<uint8_t>> dryPeaks;
    juce::Array<float> noiseGainEditsDb;
    juce::Array<float> strengthEdits;

private:
    [[nodiscard]] juce::File acceptStoredResultFile (const std::string& path, const char* what) const;
    [[nodiscard]] static juce::File acceptStreamedResultFile (const juce::String& path, const char* what);

    juce::File analysisFolder;
};
