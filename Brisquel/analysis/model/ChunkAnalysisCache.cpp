/*
 * Holds the analysis results and user edits of one chunk, moves results from a finished run into a
 * live record, and stores the record in two forms. A run's output arrives in two parts, inference
 * and algorithmic, and the second also fits the edit lists to the new results. The protobuf form
 * accepts result files only from the chunk's analysis folder. The older stream form accepts them
 * from anywhere in the cache roots, and moveToCacheFolder can then bring them into the folder.
 * That stream has no field tags, so its reader and writer must keep exactly the same order.
 */
#include "ChunkAnalysisCache.h"

#include <proto/brisquel_state.pb.h>

#include <Brisquel/state/LegacyStream.h>

#include <qv_sedtools/lanes/LabelLane.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/qv_util.h>

namespace
{
// Written by serialise, while deserialise takes 1 up to this number. The optional block is read
// from version 2 on and the mouth noise edits from version 4 on; version 3 is read just like 2.
constexpr int streamVersion = 4;

// Replaces the contents but keeps the allocated storage; an empty field gives an empty array.
void fill (juce::Array<float>& target, const google::protobuf::RepeatedField<float>& values)
{
    target.clearQuick();
    target.addArray (values.data(), values.size());
}

void store (google::protobuf::RepeatedField<float>* target, const juce::Array<float>& values)
{
    target->Assign (values.begin(), values.end());
}

// No file becomes an empty string, which acceptStoredResultFile turns back into no file without
// logging.
std::string pathOf (const juce::File& file)
{
    return file == juce::File() ? std::string() : file.getFullPathName().toStdString();
}

/** The stored label lane, or none (with a log line) when its text is broken, nested too
    deeply or not a lane: the record goes on after it either way. */
std::shared_ptr<qv_sedtools::LabelLane> readStoredLabelLane (std::string_view json, const juce::String& origin)
{
    const auto text = qv_util::stringFromUtf8 (json);
    if (! text.has_value())
    {
        qv_util::logError (origin + " - The stored label lane is not valid UTF-8 text; it is ignored.");
        return nullptr;
    }
    // Parse errors end here and cost only the lane, whereas fromProto lets the same errors out to
    // its caller.
    try
    {
        return qv_sedtools::LabelLane::fromJsonString (*text, {});
    }
    catch (const std::exception& e)
    {
        qv_util::logError (origin + " - The stored label lane could not be read: " + e.what());
        return nullptr;
    }
}
} // namespace

ChunkAnalysisCache::ChunkAnalysisCache (const juce::File& folder)
    : headOverlap (folder),
      tailOverlap (folder),
      analysisFolder (folder)
{
}

// `folderExists` goes to both overlaps, which then do not look at the disk themselves. A wrong
// `true` would give them file names in a folder that is not there.
ChunkAnalysisCache::ChunkAnalysisCache (const juce::File& folder, bool folderExists)
    : headOverlap (folder, folderExists),
      tailOverlap (folder, folderExists),
      analysisFolder (folder)
{
}

ChunkAnalysisCache::ChunkAnalysisCache (const ChunkAnalysisCache& other) = default;

// Lists the fields by hand, while the copy constructor and both move operations are defaulted. A
// new field has to be added here as well, or assignment will silently leave the old value in
// place.
ChunkAnalysisCache& ChunkAnalysisCache::operator= (const ChunkAnalysisCache& other)
{
    if (this == &other)
        return *this;

    rideCurveDb = other.rideCurveDb;
    rideUserEditsDb = other.rideUserEditsDb;
    mouthNoiseChangeDb = other.mouthNoiseChangeDb;
    levelChangeDb = other.levelChangeDb;
    mouthNoiseStrengthEdits = other.mouthNoiseStrengthEdits;
    cleanedVoiceFile = other.cleanedVoiceFile;
    bandwidthExtensionFile = other.bandwidthExtensionFile;
    bandwidthExtensionMissing = other.bandwidthExtensionMissing;
    // Assigns the whole overlap, including the private folder that its file belongs to, unlike
    // takeAlgorithmicResults.
    headOverlap = other.headOverlap;
    tailOverlap = other.tailOverlap;
    pitchValues = other.pitchValues;
    // Copies the pointer only: both records then share one label lane.
    inferenceLabels = other.inferenceLabels;
    levellingGainDb = other.levellingGainDb;
    needsRegionDetection = other.needsRegionDetection;
    sibilanceRebuildRequested = other.sibilanceRebuildRequested;
    dryDisplayVersion = other.dryDisplayVersion;
    cleanedDisplayVersion = other.cleanedDisplayVersion;
    processedDisplayVersion = other.processedDisplayVersion;
    cleanedVoiceFileSignature = other.cleanedVoiceFileSignature;
    dryFrameEnergies = other.dryFrameEnergies;
    cleanedFrameEnergies = other.cleanedFrameEnergies;
    processedFrameLevels = other.processedFrameLevels;
    processedPeaks = other.processedPeaks;
    dryPeaks = other.dryPeaks;
    noiseGainEditsDb = other.noiseGainEditsDb;
    strengthEdits = other.strengthEdits;
    analysisFolder = other.analysisFolder;
    return *this;
}

ChunkAnalysisCache::ChunkAnalysisCache (ChunkAnalysisCache&& other) noexcept = default;
ChunkAnalysisCache& ChunkAnalysisCache::operator= (ChunkAnalysisCache&& other) noexcept = default;

ChunkAnalysisCache::~ChunkAnalysisCache() = default;

// Leaves edits, curves, overlaps and flags of the algorithmic part untouched, so the two parts can
// be taken separately.
void ChunkAnalysisCache::takeInferenceResults (const ChunkAnalysisCache& from)
{
    pitchValues = from.pitchValues;
    cleanedVoiceFile = from.cleanedVoiceFile;
    bandwidthExtensionFile = from.bandwidthExtensionFile;
    inferenceLabels = from.inferenceLabels;
    // Goes together with the bandwidth extension file, so that file and flag come from the same
    // run.
    bandwidthExtensionMissing = from.bandwidthExtensionMissing;
}

void ChunkAnalysisCache::takeAlgorithmicResults (const ChunkAnalysisCache& from)
{
    rideCurveDb = from.rideCurveDb;
    mouthNoiseChangeDb = from.mouthNoiseChangeDb;
    levelChangeDb = from.levelChangeDb;
    // Only range and file are taken, not the whole overlap: this record's overlaps keep their own
    // folder, against which fromProto checks stored paths.
    headOverlap.setRange (from.headOverlap.getRange());
    headOverlap.file = from.headOverlap.file;
    tailOverlap.setRange (from.tailOverlap.getRange());
    tailOverlap.file = from.tailOverlap.file;
    levellingGainDb = from.levellingGainDb;

    // Both requests are cleared whatever `from` holds.
    needsRegionDetection = false;
    sibilanceRebuildRequested = false;

    // Edits made while the run was in flight survive; only missing or mismatched lists are sized.
    if (rideUserEditsDb.isEmpty())
        rideUserEditsDb.insertMultiple (0, 0.0f, rideCurveDb.size());

    // Needs the new mouthNoiseChangeDb assigned above, because its size is the target. With 10
    // changes, a list of 12 edits loses its last two, and a list of 8 gets two zeros appended
    // (index -1 adds at the end). Edits at the remaining positions keep their values.
    if (mouthNoiseStrengthEdits.size() > mouthNoiseChangeDb.size())
        mouthNoiseStrengthEdits.removeRange (mouthNoiseChangeDb.size(), mouthNoiseStrengthEdits.size() - mouthNoiseChangeDb.size());
    else if (mouthNoiseStrengthEdits.size() < mouthNoiseChangeDb.size())
        mouthNoiseStrengthEdits.insertMultiple (-1, 0.0f, mouthNoiseChangeDb.size() - mouthNoiseStrengthEdits.size());
}

// Display versions, frame energies, peaks, the cleaned file's signature and the sibilance rebuild
// request are not stored. fromProto does not reset them either, so a record that is read into
// keeps the values it had.
void ChunkAnalysisCache::toProto (brisquel::ChunkAnalysisCache& message) const
{
    store (message.mutable_ride_gain_db(), rideCurveDb);
    store (message.mutable_ride_user_edits_db(), rideUserEditsDb);
    message.set_cleaned_voice_file (pathOf (cleanedVoiceFile));
    message.set_bandwidth_extension_file (pathOf (bandwidthExtensionFile));
    message.set_bandwidth_extension_missing (bandwidthExtensionMissing);
    headOverlap.toProto (*message.mutable_head_overlap());
    tailOverlap.toProto (*message.mutable_tail_overlap());
    store (message.mutable_pitch_values(), pitchValues);

    // The field's presence tells a stored lane from none. Clearing it matters when the message
    // already held a lane from earlier use.
    if (inferenceLabels != nullptr)
        message.set_inference_label_lane_json (inferenceLabels->toJsonUtf8());
    else
        message.clear_inference_label_lane_json();

    message.set_levelling_gain_db (levellingGainDb);
    message.set_regions_need_detection (needsRegionDetection);
    store (message.mutable_mouth_noise_gain_db(), mouthNoiseChangeDb);
    store (message.mutable_mouth_noise_strength_edits(), mouthNoiseStrengthEdits);
    // The message's names differ from the members' here: tone_gain_db holds levelChangeDb,
    // noise_room_edits holds noiseGainEditsDb and tone_strength_edits holds strengthEdits.
    // fromProto must keep the same pairs.
    store (message.mutable_tone_gain_db(), levelChangeDb);
    store (message.mutable_noise_room_edits(), noiseGainEditsDb);
    store (message.mutable_tone_strength_edits(), strengthEdits);
}

juce::File ChunkAnalysisCache::acceptStoredResultFile (const std::string& stored, const char* what) const
{
    // An empty path is the normal form of "no file" and is not logged.
    if (stored.empty())
        return {};

    // Decoded with replacement characters so that even broken text can be shown in the log. The
    // strict check on the raw bytes below still refuses it, since a repaired path would name a
    // different file.
    const auto path = qv_util::stringFromUtf8Replacing (stored);
    // The order matters: the path's form is tested before a juce::File is made from it, and only
    // then is its place compared with the folder.
    if (qv_util::isValidUtf8 (stored) && qv_util::folders::isFullPathFromOutside (path) && analysis_files::isInside (juce::File (path), analysisFolder))
        return juce::File (path);

    qv_util::logError ("ChunkAnalysisCache::fromProto - Refusing " + juce::String (what)
                       + " outside the analysis folder " + analysisFolder.getFullPathName() + ": " + path);
    return {};
}

// Arrays and result files are replaced even when the message has nothing for them, so no old
// result of theirs survives. A refused result file becomes empty, while a refused overlap file
// gets a fresh name in its folder.
void ChunkAnalysisCache::fromProto (const brisquel::ChunkAnalysisCache& message)
{
    fill (rideCurveDb, message.ride_gain_db());
    fill (rideUserEditsDb, message.ride_user_edits_db());
    cleanedVoiceFile = acceptStoredResultFile (message.cleaned_voice_file(), "cleaned voice file");
    bandwidthExtensionFile = acceptStoredResultFile (message.bandwidth_extension_file(), "bandwidth extension file");
    bandwidthExtensionMissing = message.bandwidth_extension_missing();
    headOverlap.fromProto (message.head_overlap());
    tailOverlap.fromProto (message.tail_overlap());
    fill (pitchValues, message.pitch_values());

    // A lane that cannot be read throws, as a malformed one always has: the analysable then
    // analyses the chunk again.
    inferenceLabels = nullptr;
    if (message.has_inference_label_lane_json())
    {
        const auto json = qv_util::stringFromUtf8 (message.inference_label_lane_json());
        // By now the fields above have been replaced and those below have not, so after a throw
        // the record is a mixture and must not be used as a restored one.
        if (! json.has_value())
            throw std::runtime_error ("ChunkAnalysisCache::fromProto: the label lane is not valid UTF-8 text");
        inferenceLabels = qv_sedtools::LabelLane::fromJsonString (*json, {});
    }

    levellingGainDb = message.levelling_gain_db();
    needsRegionDetection = message.regions_need_detection();
    fill (mouthNoiseChangeDb, message.mouth_noise_gain_db());
    fill (mouthNoiseStrengthEdits, message.mouth_noise_strength_edits());
    fill (levelChangeDb, message.tone_gain_db());
    fill (noiseGainEditsDb, message.noise_room_edits());
    fill (strengthEdits, message.tone_strength_edits());
}

// Updates `file` in place. A file already in the folder and a missing one both keep their path;
// one outside the cache roots is cleared, so that nothing later works with it.
void ChunkAnalysisCache::moveToCacheFolder (juce::File& file, const juce::File& targetFolder)
{
    if (analysis_files::isInside (file, targetFolder))
    {
        qv_util::logDebug ("ChunkAnalysisCache::moveToCacheFolder() - File already in target folder, no need to move. Path: "
                           + file.getFullPathName());
        return;
    }

    // Tested before the cache roots, so a missing file outside them is only warned about and keeps
    // its path.
    if (! file.existsAsFile())
    {
        qv_util::logWarning ("ChunkAnalysisCache::moveToCacheFolder() - File does not exist, cannot move. Path: "
                             + file.getFullPathName());
        return;
    }

    // The path comes from a stored state: only the product's own cache files may be moved.
    if (! analysis_files::isInsideCacheRoots (file))
    {
        qv_util::logError ("ChunkAnalysisCache::moveToCacheFolder() - Refusing to move a file outside the cache folders. Path: "
                           + file.getFullPathName());
        file = juce::File();
        return;
    }

    const auto target = targetFolder.getChildFile (file.getFileName());
    // Only the file name is carried over, so whatever already has that name in the target folder
    // is deleted first, even a folder. The argument false means that links are not followed while
    // deleting.
    target.deleteRecursively (false);
    file.moveFileTo (target);
    file = target;
}

// The order of the writes is the format itself. mouthNoiseChangeDb, levelChangeDb,
// noiseGainEditsDb and strengthEdits have no place in it; only the protobuf form carries them.
void ChunkAnalysisCache::serialise (juce::OutputStream& stream)
{
    stream.writeInt (streamVersion);
    legacy_stream::writeFloatArray (stream, rideCurveDb);
    legacy_stream::writeFloatArray (stream, rideUserEditsDb);
    stream.writeString (cleanedVoiceFile == juce::File() ? juce::String() : cleanedVoiceFile.getFullPathName());
    stream.writeString (bandwidthExtensionFile == juce::File() ? juce::String() : bandwidthExtensionFile.getFullPathName());
    headOverlap.serialise (stream);
    tailOverlap.serialise (stream);
    legacy_stream::writeFloatArray (stream, pitchValues);
    // The flag tells the reader whether a label lane string follows; without it the next float
    // would be taken for text.
    stream.writeBool (inferenceLabels != nullptr);
    if (inferenceLabels != nullptr)
        stream.writeString (inferenceLabels->toJson (true));
    stream.writeFloat (levellingGainDb);
    stream.writeBool (needsRegionDetection);
    // From version 2 on the reader expects this flag, so it has to be written although no block
    // follows.
    stream.writeBool (false); // no block
    legacy_stream::writeFloatArray (stream, mouthNoiseStrengthEdits);
}

// Checks against the cache roots rather than analysisFolder, which is wider than what
// acceptStoredResultFile allows. As there, an empty path means no file and is not logged.
juce::File ChunkAnalysisCache::acceptStreamedResultFile (const juce::String& path, const char* what)
{
    if (path.isEmpty())
        return {};

    // The chunk moves files of older records into its folder, so any file of the product's
    // caches is taken here; nothing else is ever looked at.
    if (qv_util::folders::isFullPathFromOutside (path) && analysis_files::isInsideCacheRoots (juce::File (path)))
        return juce::File (path);

    qv_util::logError ("ChunkAnalysisCache::deserialise - Refusing " + juce::String (what) + " outside the cache folders: " + path);
    return {};
}

void ChunkAnalysisCache::deserialise (juce::InputStream& stream)
{
    const auto version = stream.readInt();
    // The test comes before any member is changed, so an unsupported record leaves this object as
    // it was. Only the version number has been consumed from the stream by then.
    if (version < 1 || version > streamVersion)
    {
        qv_util::logError ("ChunkAnalysisCache::deserialise - Unsupported version " + juce::String (version) + "; nothing read.");
        return;
    }

    const juce::String origin ("ChunkAnalysisCache::deserialise");
    // From here on each read matches one write in serialise. A path that gets refused has still
    // been read in full, so the fields after it stay in step.
    legacy_stream::readFloatArray (stream, rideCurveDb, origin);
    legacy_stream::readFloatArray (stream, rideUserEditsDb, origin);
    cleanedVoiceFile = acceptStreamedResultFile (qv_util::readUtf8StringOrEmpty (stream, origin), "cleaned voice file");
    bandwidthExtensionFile = acceptStreamedResultFile (qv_util::readUtf8StringOrEmpty (stream, origin), "bandwidth extension file");
    headOverlap.deserialise (stream);
    tailOverlap.deserialise (stream);
    legacy_stream::readFloatArray (stream, pitchValues, origin);

    inferenceLabels = nullptr;
    if (stream.readBool())
    {
        // The raw bytes up to the terminator are taken first and judged afterwards, so a broken
        // lane is still consumed whole and the gain after it is read from the right place.
        inferenceLabels = readStoredLabelLane (qv_util::readZeroTerminatedBytes (stream), origin);
    }

    levellingGainDb = stream.readFloat();
    needsRegionDetection = stream.readBool();

    // The version is tested first because a version 1 record has no such flag, and reading one
    // would eat a byte of whatever follows.
    if (version >= 2 && stream.readBool())
    {
        // No further than the stream's end: a memory stream adds the length to its position.
        const auto length = stream.readInt64();
        // A block that claims 500 bytes with 120 left skips 120. A negative count means that the
        // stream does not know its length, so the claimed one is used; a length of zero or less
        // skips nothing.
        const auto remaining = stream.getNumBytesRemaining();
        if (length > 0)
            stream.skipNextBytes (remaining >= 0 ? juce::jmin (length, remaining) : length);
    }

    // Older records leave the edits as they were; takeAlgorithmicResults later fits their number
    // to the mouth noise curve.
    if (version >= 4)
        legacy_stream::readFloatArray (stream, mouthNoiseStrengthEdits, origin);
}
