/*
 * Renders the active regions to audio or MIDI files and, in the standalone application, hands the
 * result to a save dialog. An audio export first has prepareRegions collect output shape, sources
 * and file in a Render, whose write then mixes the sources block by block. The MIDI export instead
 * reads gains from the chunks' analysis and passes them to edit_curve. Exports started by the user
 * land in the cache folder, are remembered in lastExportedFile and, when standalone, are copied by
 * chooseOutputFile to the chosen place. Exports that wait for a popup or for reprocessing finish
 * in callbacks, which check the alive token before they touch the exporter.
 */
#include "FileExporter.h"

#include "EditCurve.h"
#include "EditCurveMidiFile.h"
#include "ExportFileNames.h"
#include "ExportRegionSources.h"
#include "FullProcessingWait.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/settings/ApplicationSettings.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/files/FileReplacement.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/audio/AudioFileOpening.h>
#include <qv_util/qv_util.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr const char* lastExportFolderKey = "lastSelectedExportFolder";

// A file that cannot be opened gives empty metadata, so the export goes on without it.
juce::StringPairArray readMetadata (const DryAudioFile& file)
{
    const auto reader = file.createReader();
    return reader != nullptr ? reader->metadataValues : juce::StringPairArray();
}

struct OutputShape
{
    int channels = 0;
    juce::int64 length = 0;
};

// Silence at `targetRate` that holds every region: as many channels as the widest analysable,
// as long as the latest region's end. No channels when nothing would be heard or the length
// does not fit a buffer.
OutputShape getOutputShape (const juce::Array<ActivePlaybackRegion>& regions, double treeRate, double targetRate)
{
    OutputShape shape;

    for (const auto& region : regions)
    {
        const auto& analysable = *region.analysable;
        // Analysables with fewer channels than this still reach every output channel, as mixInto
        // repeats their last one.
        shape.channels = juce::jmax (shape.channels, (int) analysable.getNumChannels());
        // The maximum starts at 0, so regions that end before the output's start add no length. If
        // that holds for every region, the shape comes back empty.
        shape.length = juce::jmax (shape.length, FileExporter::getOutputSampleRange (treeRate, targetRate,
                                                                                     analysable.getFileSampleRate(),
                                                                                     analysable.getLengthInSamples(), region)
                                                     .getEnd());
    }

    // The length limit is that of an int sample count: at 48000 Hz it is reached after about 12.4
    // hours.
    if (shape.channels <= 0 || shape.length <= 0 || shape.length > std::numeric_limits<int>::max())
        return {};

    return shape;
}

// Writes the sum of the sources to `file`, one block at a time; on failure a name claimed for
// it (not the caller's own target) is removed again while still empty, so it stays unused.
bool saveOutput (const juce::File& file, const juce::File& target, OutputShape shape,
                 const std::vector<std::unique_ptr<ExportRegionSource>>& sources, double sampleRate,
                 const juce::StringPairArray& metadata, int bitsPerSample)
{
    // 65536 samples, about 1.4 s at 48000 Hz. This bounds the output held at a time, whatever the
    // length of the export.
    constexpr int blockSize = 1 << 16;

    // A bit depth of 0 means that no source reported one, for example because no recording could
    // be read. Nothing is written then, and the code below removes the claimed name.
    if (file != juce::File() && bitsPerSample > 0
        && qv_dsp::saveAudioFileInBlocks (file, shape.channels, shape.length, sampleRate, metadata, bitsPerSample,
                                          blockSize,
                                          [&sources] (juce::AudioBuffer<float>& block, juce::int64 start)
                                          {
                                              // All sources add their share before any is checked,
                                              // so a recording that changes during these reads is
                                              // noticed with this same block.
                                              for (const auto& source : sources)
                                                  source->addTo (block, start);
                                              // A recording changed in place under the export
                                              // leaves no file, rather than one of two recordings.
                                              for (const auto& source : sources)
                                                  if (const auto change = source->findChange(); change.isNotEmpty())
                                                  {
                                                      qv_util::logError ("FileExporter::saveOutput - " + change);
                                                      return false;
                                                  }
                                              return true;
                                          }))
        return true;

    if (file != target && file.existsAsFile() && file.getSize() == 0)
        file.deleteFile();

    return false;
}

// The save dialog's choice gets a copy of the rendered file. Written beside it and renamed over
// it, so a full disk leaves an existing file as it was and no half-written one behind.
bool copyReplacing (const juce::File& rendered, const juce::File& chosen)
{
    const auto result = qv_util::replaceFileWithTemporary (chosen,
                                                           [&rendered] (juce::OutputStream& out)
                                                           {
                                                               juce::FileInputStream in (rendered);
                                                               // The byte count is compared with the rendered
                                                               // file's size, so a copy that stops early counts as
                                                               // a failure and does not replace the chosen file.
                                                               return in.openedOk()
                                                                      && out.writeFromInputStream (in, -1) == rendered.getSize();
                                                           });
    return result == qv_util::FileReplaceResult::replaced;
}

void reportExportFailed (const juce::String& text)
{
    // Returns at once without waiting for the user, so code after a call runs while the box is
    // still open.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Export failed", text);
}

// The export went on without the edits of recordings that can no longer be processed again.
void reportNotProcessedAgain (const juce::StringArray& names)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Some edits are not in the export",
                                            "\"" + names.joinIntoString ("\", \"")
                                                + "\" could not be processed again: its recording is missing from disk or its "
                                                  "analysis failed. The export holds its audio from before the last changes.");
}
} // namespace

FileExporter::FileExporter (PluginModelObject* owner)
    : PluginModelObject (owner),
      settings (ApplicationSettings::getInstance()),
      fullProcessing (std::make_unique<FullProcessingWait>())
{
    // This flag separates the two ways of working: standalone exports ask for a rate and a
    // destination and use a fixed tempo, while the plug-in takes rate and tempo from the host and
    // leaves the file in the cache.
    standalone = getPluginMode() == pluginModeStandalone;

    // Settings can be null. The last folder then starts out empty and is remembered just for the
    // life of this object.
    if (standalone && settings != nullptr)
        lastExportFolder = settings->getValue (lastExportFolderKey, {});
}

FileExporter::~FileExporter()
{
    // Callbacks hold weak pointers to this token. It is reset before the members are destroyed, so
    // a callback that runs during or after destruction finds it expired and leaves the exporter
    // alone.
    alive.reset();
}

//==============================================================================
juce::Array<ActivePlaybackRegion> FileExporter::getLiveRegions()
{
    // Callers dereference the analysable and divide by its sample rate without further checks, so
    // regions lacking either have to be dropped here.
    juce::Array<ActivePlaybackRegion> live;

    for (const auto& region : getActivePlaybackRegions())
        if (region.analysable != nullptr && region.analysable->getFileSampleRate() > 0.0)
            live.add (region);

    return live;
}

// Gives the span that the region's whole analysable takes up in the output, not just the part the
// region shows. Take an analysable of 96000 samples at 48000 Hz, a target of 96000 Hz, a tree rate
// of 48000 Hz, a region at timeline sample 48000 that starts 24000 samples into the analysable,
// and a time ratio of 1. The region's start becomes 96000, first is 96000 - 48000 = 48000 and end
// is 96000 + 144000 = 240000.
juce::Range<juce::int64> FileExporter::getOutputSampleRange (double treeRate, double targetRate, double analysableRate,
                                                             juce::int64 analysableLength, const ActivePlaybackRegion& region)
{
    if (analysableRate <= 0.0 || treeRate <= 0.0 || targetRate <= 0.0)
        return {};

    using namespace export_placement;
    const auto r = regionStartAtTarget (treeRate, targetRate, region.timelineStartSample);
    const auto offset = (double) region.analysableStartSample;
    // This can be negative when the region starts further into its analysable than the timeline
    // position allows. The mix then cuts off the head, so the value must not be clamped here.
    const auto first = r + toTargetSamples (-offset, targetRate, analysableRate, region.timeRatio);
    const auto end = r + toTargetSamples ((double) analysableLength - offset, targetRate, analysableRate, region.timeRatio);
    return { first, juce::jmax (first, end) };
}

// Adds to what the output already holds, so overlapping regions sum up. The start is relative to
// the given block and turns negative once a source has begun in an earlier block. A source of 100
// samples at -30 in a block of 64 skips 30 samples, has 70 left and adds 64 of them from the
// block's first sample on.
void FileExporter::mixInto (juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& source,
                            juce::int64 outputStart)
{
    if (source.getNumChannels() == 0 || output.getNumChannels() == 0)
        return;

    // A region that begins before the output's start (a negative placement) loses its head
    // instead of being written in front of the buffer.
    const juce::int64 skip = outputStart < 0 ? -outputStart : 0;
    const juce::int64 start = outputStart + skip;
    const juce::int64 room = (juce::int64) output.getNumSamples() - start;
    const juce::int64 available = (juce::int64) source.getNumSamples() - skip;
    // Zero or less when the source starts at or after the block's end, or when it ended before the
    // block began. Both cases add nothing.
    const int count = (int) juce::jmin (room, available);

    if (count <= 0)
        return;

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        // Further output channels copy the source's last channel, not the output's: the output
        // may already hold an overlapping region there.
        const int sourceChannel = juce::jmin (channel, source.getNumChannels() - 1);
        output.addFrom (channel, (int) start, source, sourceChannel, (int) skip, count);
    }
}

//==============================================================================
juce::File FileExporter::chooseFileToWrite (const juce::File& target, const juce::String& ending)
{
    // A target is used when it exists already or when its parent folder does. Otherwise a new name
    // is claimed in the cache, so the result can differ from the target. saveOutput relies on that
    // difference to tell a claimed file from the caller's own.
    if (target != juce::File())
    {
        if (target.existsAsFile())
            return target;

        if (target.getParentDirectory().isDirectory())
            return target;
    }

    return export_file_names::claimTimeStamped (getExportCacheFolder(), juce::Time::getCurrentTime(), ending);
}

// Defined here because destroying the sources needs the complete ExportRegionSource type.
FileExporter::Render::~Render() = default;

juce::File FileExporter::Render::write()
{
    // A Render can be written just once: the noise sources move forward through their chunks and
    // do not rewind.
    if (! saveOutput (file, target, { channels, length }, sources, sampleRate, metadata, bitsPerSample))
    {
        qv_util::logError (failure);
        return {};
    }

    return file;
}

std::unique_ptr<FileExporter::Render> FileExporter::prepareRegions (const juce::StringPairArray& metadata, const juce::File& target,
                                                                   double sampleRate, const juce::String& ending,
                                                                   const juce::String& failure, SourceMaker makeSource)
{
    const auto regions = getLiveRegions();

    // Having nothing to export is not treated as an error, so unlike the failure below it is not
    // logged. Callers get null in both cases.
    if (regions.isEmpty())
        return {};

    const double treeRate = getSampleRate();
    // Zero or a negative rate stands for the rate the exporter itself runs at; the plug-in exports
    // pass -1.0.
    const double targetRate = sampleRate > 0.0 ? sampleRate : treeRate;
    const auto shape = getOutputShape (regions, treeRate, targetRate);

    if (shape.channels == 0)
    {
        qv_util::logError (failure);
        return {};
    }

    std::unique_ptr<Render> render (new Render());

    for (const auto& region : regions)
    {
        render->sources.push_back (makeSource (region, treeRate, targetRate, shape.length));
        // The deepest source decides for the whole file: regions read from a 16-bit and a 24-bit
        // file are saved with 24 bits.
        render->bitsPerSample = juce::jmax (render->bitsPerSample, render->sources.back()->getBitsPerSample());
    }

    // Claiming creates a file on disk, so it comes after the early returns, which would otherwise
    // leave an empty file behind. From here on, write has to run to fill the file or remove it.
    render->file = chooseFileToWrite (target, ending);
    render->target = target;
    render->channels = shape.channels;
    render->length = shape.length;
    render->sampleRate = targetRate;
    render->metadata = metadata;
    render->failure = failure;
    return render;
}

std::unique_ptr<FileExporter::Render> FileExporter::prepareProcessedAudioFile (const juce::StringPairArray& metadata,
                                                                              const juce::File& target, double sampleRate)
{
    return prepareRegions (metadata, target, sampleRate, "_processed_audio.wav",
                           "FileExporter::createProcessedAudioFile - Failed to save processed audio file", makeProcessedAudioSource);
}

std::unique_ptr<FileExporter::Render> FileExporter::prepareIsolatedNoiseFile (const juce::StringPairArray& metadata,
                                                                             const juce::File& target, double sampleRate)
{
    return prepareRegions (metadata, target, sampleRate, "_isolated_noise.wav",
                           "FileExporter::createIsolatedNoiseFile - Failed to save isolated noise audio file", makeIsolatedNoiseSource);
}

juce::File FileExporter::createProcessedAudioFile (const juce::StringPairArray& metadata, const juce::File& target,
                                                   double sampleRate)
{
    // The processed files stay locked from this call until the Render is destroyed on return. The
    // analysis cannot rewrite them between preparing and writing.
    const auto render = prepareProcessedAudioFile (metadata, target, sampleRate);
    return render != nullptr ? render->write() : juce::File();
}

juce::File FileExporter::createIsolatedNoiseFile (const juce::StringPairArray& metadata, const juce::File& target,
                                                  double sampleRate)
{
    const auto render = prepareIsolatedNoiseFile (metadata, target, sampleRate);
    return render != nullptr ? render->write() : juce::File();
}

bool FileExporter::exportProcessedAudioFileTo (const juce::File& target, double sampleRate,
                                               const juce::StringPairArray& metadata)
{
    // A failed export returns an empty File, for which existsAsFile is false.
    return createProcessedAudioFile (metadata, target, sampleRate).existsAsFile();
}

bool FileExporter::exportIsolatedNoiseFileTo (const juce::File& target, double sampleRate,
                                              const juce::StringPairArray& metadata)
{
    return createIsolatedNoiseFile (metadata, target, sampleRate).existsAsFile();
}

bool FileExporter::canExportIsolatedNoise()
{
    // One chunk with a cleaned voice file on disk is enough, because the export skips the chunks
    // that have none.
    for (const auto& region : getLiveRegions())
    {
        for (const auto& chunk : region.analysable->getChunks())
        {
            juce::File cleaned;
            {
                // The cache is locked just long enough to copy the path; the disk is asked after
                // the lock is released, so the analysis does not wait for it.
                auto cache = chunk->lockAnalysisCache();
                cleaned = cache->cleanedVoiceFile;
            }

            if (cleaned != juce::File() && cleaned.existsAsFile())
                return true;
        }
    }

    return false;
}

//==============================================================================
juce::File FileExporter::createAutomationAsMidiFile()
{
    // Standalone there is no host tempo, so this fixed one sets the time scale: 100 BPM gives 100
    // x 480 / 60 = 800 ticks per second.
    double tempo = 100.0;

    if (! standalone)
    {
        const auto* playHead = getPlayHeadState();

        // Without a tempo, seconds cannot be turned into ticks, so no file is made. The negated
        // comparison also rejects a tempo that is not a number.
        if (playHead == nullptr || ! (playHead->bpm.load() > 0.0))
            return {};

        tempo = playHead->bpm.load();
    }

    std::vector<edit_curve::Placement> placements;

    for (const auto& region : getLiveRegions())
    {
        auto& analysable = *region.analysable;
        edit_curve::Placement placement;
        // Chunk and region times below count from this point, the start of the analysable's file
        // on the host's timeline, even where the region begins later.
        placement.startSeconds = analysable.getFileExtentInHostSeconds (region).getStart();
        placement.rangeStartDb = (float) analysable.getParameterValue (bq_params::automationGainRangeStart);
        placement.rangeEndDb = (float) analysable.getParameterValue (bq_params::automationGainRangeEnd);

        const int detectionMethod = analysable.getSibilanceDetectionMethod();
        float sibilanceAmount = (float) analysable.getParameterValue (bq_params::sibilanceAmount);
        float sibilanceRatio = (float) analysable.getParameterValue (bq_params::sibilanceSpectralRatio);

        // Under this method the stored amount acts as a switch: 0.8 and 0.1 both become 0.5, while
        // 0 stays 0. The ratio setting is ignored.
        if (detectionMethod == 3)
        {
            sibilanceRatio = 1.0f;
            sibilanceAmount = sibilanceAmount > 0.0f ? 0.5f : 0.0f;
        }

        // Stretches analysable time to host time; a ratio of zero or less counts as unstretched.
        // With a placement at 10 s and a scale of 2, a chunk from 3 s to 5 s lands at 16 s to 20
        // s.
        const double scale = region.timeRatio > 0.0 ? region.timeRatio : 1.0;

        for (const auto& chunk : analysable.getChunks())
        {
            if (chunk->getNumSamples (true) <= 0)
                continue;

            const auto span = chunk->getTimeRange (true);
            edit_curve::Chunk curveChunk;
            curveChunk.startSeconds = placement.startSeconds + span.getStart() * scale;
            curveChunk.endSeconds = placement.startSeconds + span.getEnd() * scale;

            // Held as a local object, so curve, edits and levelling gain below come from one read
            // of the cache.
            const auto cache = chunk->getAnalysisCache();
            curveChunk.dynamicsDb.assign (cache.rideCurveDb.begin(), cache.rideCurveDb.end());
            curveChunk.editsDb.assign (cache.rideUserEditsDb.begin(), cache.rideUserEditsDb.end());
            curveChunk.levellingGainDb = cache.levellingGainDb;

            chunk->getSectionRegions().forEachNode (
                [&] (const SectionRegionList::Node& node)
                {
                    const auto& value = node.value;
                    edit_curve::RegionRamp ramp;
                    // Sections are compared by address, so a region's section has to point at the
                    // shared bq_sections object for this test to recognise it.
                    ramp.contributes = value.section != nullptr && value.section != &bq_sections::dynamics;
                    ramp.fadesInside = value.section != nullptr && value.section->hasFadesInsideRegion();
                    // The placement's start is left out here, unlike for the chunk's span above,
                    // because addRegionRamp adds it. Adding it here too would shift the ramp by
                    // that amount twice.
                    ramp.startSeconds = node.getStart() * scale;
                    ramp.endSeconds = node.getEnd() * scale;
                    // Fade lengths are taken over without the scale, so a stretched region keeps
                    // its fades at the same number of seconds.
                    ramp.fadeInSeconds = value.getFadeInSeconds();
                    ramp.fadeOutSeconds = value.getFadeOutSeconds();

                    // A sibilance region's gain is worked out from the amount and ratio settled
                    // above. One that is not applied still gets a ramp, but at 0 dB it changes
                    // nothing.
                    if (value.isSibilance())
                        ramp.gainDb = value.isApplied()
                                          ? value.getSibilanceReductionDb (1, sibilanceAmount, sibilanceRatio)
                                          : 0.0f;
                    else
                        ramp.gainDb = value.getEffectiveGainDb();

                    curveChunk.regions.push_back (ramp);
                });

            placement.chunks.push_back (std::move (curveChunk));
        }

        placements.push_back (std::move (placement));
    }

    const auto events = edit_curve::computeEvents (placements, edit_curve::ticksPerSecond (tempo));
    return edit_curve_midi_file::write (events, getExportCacheFolder(), juce::Time::getCurrentTime());
}

//==============================================================================
void FileExporter::exportProcessedAudioFile()
{
    exportAudio (false);
}

void FileExporter::exportIsolatedNoiseFile()
{
    exportAudio (true);
}

// Standalone, the steps are rate popup, reprocessing (not for noise), rendering into the cache and
// the save dialog. The plug-in skips popup and dialog and leaves its result in lastExportedFile.
void FileExporter::exportAudio (bool noise)
{
    const auto analysables = getActiveAnalysables();

    // The first analysable supplies the default name, the suggested rate and the metadata when
    // standalone, so it must not be null.
    if (analysables.isEmpty() || analysables.getFirst() == nullptr)
        return;

    const auto analysable = analysables.getFirst();

    if (! standalone)
    {
        const auto metadata = createTempoMetadata (getPlayHeadState());
        if (noise)
        {
            lastExportedFile = createIsolatedNoiseFile (metadata, {}, -1.0);
            return;
        }
        // The host is offered no file until it holds the edits: a drag of the button starts
        // once the file is there, and never hands over the audio from before the edits.
        lastExportedFile = juce::File();
        // Reprocessing can outlast the exporter. The callback captures this weak pointer along
        // with the raw this and tests it before using any member.
        std::weak_ptr<bool> exporterAlive = alive;
        const auto active = getActiveAnalysables();
        fullProcessing->start ({ active.begin(), active.end() }, [this, exporterAlive, metadata] (const juce::StringArray&)
                               {
                                   if (! exporterAlive.expired())
                                       lastExportedFile = createProcessedAudioFile (metadata, {}, -1.0);
                               });
        return;
    }

    // Metadata and name are read now and copied into the callbacks, so they stay those of the
    // analysable that was first when the export began.
    const auto metadata = readMetadata (analysable->getDryAudio());
    const auto defaultName = analysable->getId() + " " + qv_util::names::exportedNameSuffix + ".wav";
    std::weak_ptr<bool> exporterAlive = alive;

    askForSampleRate (analysable->getFileSampleRate(),
                      [this, exporterAlive, noise, metadata, defaultName] (double rate)
                      {
                          if (exporterAlive.expired())
                              return;

                          // Captures by value, because it may run long after the popup's callback
                          // has returned. It repeats the alive test, since the exporter can also
                          // go away during reprocessing.
                          const auto render = [this, exporterAlive, noise, metadata, defaultName,
                                               rate] (const juce::StringArray& notProcessedAgain)
                          {
                              if (exporterAlive.expired())
                                  return;
                              // The empty target sends the rendering to the cache. The user picks
                              // the destination afterwards, so a cancelled dialog still leaves
                              // lastExportedFile set.
                              lastExportedFile = noise ? createIsolatedNoiseFile (metadata, {}, rate)
                                                       : createProcessedAudioFile (metadata, {}, rate);
                              // The note about missing edits appears just when the file was really
                              // saved, not after a cancelled or failed save.
                              if (chooseOutputFile (lastExportedFile, defaultName, "*.wav") && ! notProcessedAgain.isEmpty())
                                  reportNotProcessedAgain (notProcessedAgain);
                          };
                          // The noise is the dry audio less the cleaned voice: no fix heard alone changes it.
                          if (noise)
                              render ({});
                          else
                          {
                              // Fetched again instead of reusing the list from above, as the
                              // active analysables may have changed while the popup was open.
                              const auto active = getActiveAnalysables();
                              fullProcessing->start ({ active.begin(), active.end() }, render);
                          }
                      });
}

void FileExporter::exportAutomationAsMidiFile()
{
    const auto analysables = getActiveAnalysables();

    if (analysables.isEmpty() || analysables.getFirst() == nullptr)
        return;

    const auto name = analysables.getFirst()->getId() + " " + qv_util::names::exportedNameSuffix + ".mid";
    // Set in both modes. Outside standalone the next call returns at once, and the file in the
    // cache is the result.
    lastExportedFile = createAutomationAsMidiFile();
    chooseOutputFile (lastExportedFile, name, "*.mid");
}

void FileExporter::askForSampleRate (double currentRate, std::function<void (double)> callback)
{
    // Without an asker the callback is not called, so the export ends here with nothing but the
    // log entry.
    if (! sampleRateAsker)
    {
        qv_util::logError ("FileExporter::askForSampleRate - no editor to show the sample rate popup on");
        return;
    }

    sampleRateAsker (currentRate, std::move (callback));
}

bool FileExporter::chooseOutputFile (const juce::File& rendered, const juce::String& defaultName,
                                     const juce::String& pattern)
{
    if (! standalone)
        return false;

    // Rendering reports failure through a missing file. This is where the user hears about it,
    // with the first changed recording found as the reason, or else the general advice on disk
    // space.
    if (! rendered.existsAsFile())
    {
        // A recording changed in place under its analysis is no space problem.
        juce::String change;
        for (const auto& region : getLiveRegions())
            if (change.isEmpty())
                change = region.analysable->getDryAudio().findChange();
        reportExportFailed (change.isNotEmpty()
                                ? "Error: " + change + ". Open it again to process it as it is now."
                                : "The export could not be rendered. Check that the disk has enough free space, then export again.");
        return false;
    }

    // The stored folder may be empty or not a full path, and juce::File has to be made from an
    // absolute one. Anything else becomes an empty File, which is no directory, so the default
    // start folder is used.
    const juce::File last (qv_util::folders::isFullPathFromOutside (lastExportFolder) ? juce::File (lastExportFolder) : juce::File());
    const auto startFolder = last.isDirectory() ? last
                                                : qv_util::folders::getDialogStartFolder();

    juce::FileChooser chooser ("Please select the output destination..", startFolder.getChildFile (defaultName), pattern,
                               true);

    // Modal; the chooser itself asks before an existing file is overwritten.
    if (! chooser.browseForFileToSave (true))
        return false;

    const auto chosen = chooser.getResult();
    // Remembered before the copy is tried, so the next dialog opens here even if the copy fails.
    lastExportFolder = chosen.getParentDirectory().getFullPathName();

    if (settings != nullptr)
        settings->setValue (lastExportFolderKey, lastExportFolder);

    // Choosing the rendered cache file itself needs no copy, since it already holds the export.
    if (chosen != rendered && ! copyReplacing (rendered, chosen))
    {
        qv_util::logError ("FileExporter::chooseOutputFile - could not copy the export to " + chosen.getFullPathName());
        reportExportFailed ("The export could not be written to " + chosen.getFullPathName()
                            + ". Check that the disk has enough free space, then export again.");
        return false;
    }
    return true;
}

//==============================================================================
juce::File FileExporter::getExportCacheFolder()
{
    // The folder is returned even if it could not be created. The failure then shows up when a
    // name is claimed in it, which gives an empty File.
    const auto folder = qv_util::folders::getApplicationDataFolder().getChildFile ("export_cache");

    if (! folder.isDirectory() && ! folder.createDirectory())
        qv_util::logError ("Failed to create output folder: " + folder.getFullPathName());

    return folder;
}

juce::StringPairArray FileExporter::createTempoMetadata (const qv_dsp::PlayHeadState* playHead)
{
    juce::StringPairArray metadata;

    // Without a play head or a positive tempo the metadata stays empty, so the file states no
    // tempo rather than a wrong one.
    if (playHead != nullptr && playHead->bpm.load() > 0.0)
    {
        // These keys are the ones JUCE's WAV writer looks for when it stores a loop's tempo, so
        // their spelling has to match exactly.
        metadata.set ("acid stretch", "1");
        metadata.set ("acid tempo", juce::String (playHead->bpm.load()));
    }

    return metadata;
}
