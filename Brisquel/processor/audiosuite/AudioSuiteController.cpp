/*
 * Collects the audio of an analysis pass, writes it to a file, builds an analysable from it and
 * then renders that analysable block by block. The expected order is prepareToAnalyse(),
 * analyseBlock() for each block, analysisFinished(), then prepare() and process(). The tree
 * queries answer from the same analysable, so the rest of the model sees it once a pass has
 * finished. Each pass has its own folder inside a cache folder that goes with the controller.
 */
#include "AudioSuiteController.h"

#include <Brisquel/analysis/model/Analysable.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/qv_util.h>

AudioSuiteController::AudioSuiteController()
{
    // The random suffix keeps the folders of several controllers apart within the shared cache
    // folder.
    cacheFolder = qv_util::folders::getAnalysableCacheFolder().getChildFile ("audio_suite_" + qv_util::randomLetters (16));
    const auto created = cacheFolder.createDirectory();
    if (! cacheFolder.isDirectory() && created.failed())
        qv_util::logError ("AudioSuiteController - Failed to create cache directory: " + cacheFolder.getFullPathName());

    qv_util::logDebug ("AudioSuiteController::ctor - cacheFolder=" + cacheFolder.getFullPathName()
                       + " cacheFolderExists=" + (cacheFolder.isDirectory() ? "true" : "false"));

    playbackManager.setRealtime (false);
    playbackManager.setRampsEnabled (false);
    playHeadState = std::make_shared<qv_dsp::PlayHeadState>();
}

AudioSuiteController::~AudioSuiteController()
{
    // The playback region carries a shared pointer to the analysable, so the region and then the
    // analysable are let go before their files are deleted.
    playbackManager.clearPlaybackRegion();
    analysable = nullptr;
    if (cacheFolder.isDirectory())
        cacheFolder.deleteRecursively();
}

void AudioSuiteController::prepareToAnalyse (double newSampleRate)
{
    sampleRate = newSampleRate;
    collectedBlocks.clear();
    playbackManager.clearPlaybackRegion();
    analysable = nullptr;
    passFolder = juce::File();
    // Comes after the analysable has been released, so this controller's own reference no longer
    // keeps the previous folder in use.
    removeUnusedPassFolders();
}

void AudioSuiteController::removeUnusedPassFolders()
{
    // An earlier analysable still held elsewhere keeps its folder until it deletes it itself;
    // one it cannot delete (a saved one) goes here later, or with the controller.
    for (const auto& folder : cacheFolder.findChildFiles (juce::File::findDirectories, false, "pass_*"))
        if (! Analysable::isCacheFolderInUse (folder))
            folder.deleteRecursively();
}

juce::File AudioSuiteController::getDryFile() const
{
    return passFolder == juce::File() ? juce::File() : passFolder.getChildFile ("dry.wav");
}

void AudioSuiteController::analyseBlock (const juce::AudioBuffer<float>& block)
{
    collectedBlocks.add (new juce::AudioBuffer<float> (block));
}

void AudioSuiteController::analysisFinished()
{
    // Without any blocks no analysable is made, and process() goes on giving silence after a fresh
    // prepareToAnalyse().
    if (collectedBlocks.isEmpty())
        return;

    // The first block sets the channel count; extra channels of later blocks are dropped.
    const auto numChannels = collectedBlocks.getFirst()->getNumChannels();
    int total = 0;
    for (const auto* block : collectedBlocks)
        total += block->getNumSamples();

    juce::AudioBuffer<float> joined (numChannels, total);
    // A new buffer's samples are not initialised. Blocks flagged as cleared and missing channels
    // are not copied below, so their silence comes from this call.
    joined.clear();
    int position = 0;
    for (const auto* block : collectedBlocks)
    {
        // A block with fewer channels than the first leaves the channels it lacks silent.
        if (! block->hasBeenCleared())
            for (int c = 0; c < juce::jmin (numChannels, block->getNumChannels()); ++c)
                joined.copyFrom (c, position, *block, c, 0, block->getNumSamples());
        // Advances for skipped blocks too, which keeps the timing: blocks of 512, 512 and 100
        // samples start at 0, 512 and 1024 in a buffer of 1124.
        position += block->getNumSamples();
    }

    // The count keeps rising from pass to pass, so a new pass does not write into a folder that an
    // earlier analysable may still use.
    passFolder = cacheFolder.getChildFile ("pass_" + juce::String (++passCount));
    const auto dry = getDryFile();
    if (! qv_dsp::saveAudioFile (dry, joined, sampleRate, {}, 24))
    {
        qv_util::logError ("AudioSuiteController::analysisFinished - failed to write the dry audio file: " + dry.getFullPathName());
        return;
    }

    analysable = Analysable::create ("audio_suite_analysable", this, dry, nullptr, passFolder);

    const auto regions = getActivePlaybackRegions();
    if (regions.size() == 1)
        playbackManager.setPlaybackRegion (regions.getFirst());

    // Sent last, so a node that asks for the active analysables or regions in response already
    // gets the new ones.
    broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });
}

void AudioSuiteController::prepare (const juce::dsp::ProcessSpec& spec)
{
    playbackManager.setPlaybackSettings ({ spec.sampleRate, (int) spec.maximumBlockSize, (int) spec.numChannels });
    // Rendering starts again from the beginning of the analysable at each prepare.
    renderPosition = 0;
    publishPosition();
}

void AudioSuiteController::process (juce::AudioBuffer<float>& buffer, const std::shared_ptr<qv_dsp::PlayHeadState>&,
                                    bool) noexcept
{
    // Cleared first, so the input does not pass through and the output is silent when there is no
    // analysable.
    buffer.clear();
    if (analysable == nullptr)
        return;

    // Renders at the position published before and advances afterwards: two blocks of 512 are
    // rendered at 0 and 512, leaving 1024 published. The caller's play head is ignored in favour
    // of this own one.
    playbackManager.getNextAudioBlock (buffer, *playHeadState, false);
    renderPosition += buffer.getNumSamples();
    publishPosition();
}

void AudioSuiteController::publishPosition() noexcept
{
    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSamples (renderPosition);
    info.setIsPlaying (true);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
    playHeadState->update (info);
}

juce::Array<std::shared_ptr<Analysable>> AudioSuiteController::getActiveAnalysables()
{
    juce::Array<std::shared_ptr<Analysable>> result;
    if (analysable != nullptr)
        result.add (analysable);
    return result;
}

juce::Array<ActivePlaybackRegion> AudioSuiteController::getActivePlaybackRegions()
{
    if (analysable == nullptr)
        return {};

    ActivePlaybackRegion region;
    region.analysable = analysable;
    region.timelineStartSample = 0;
    // The cast drops a fraction of a sample: 1.5 seconds at 48000 Hz give 72000. A negative length
    // becomes an empty range.
    region.timelineEndSample = juce::jmax ((juce::int64) 0, (juce::int64) (analysable->getLengthInSeconds() * sampleRate));
    region.analysableStartSample = 0;
    region.timeRatio = 1.0;
    return { region };
}

juce::Array<ActivePlaybackRegion> AudioSuiteController::getActivePlaybackRegionsOf (std::shared_ptr<Analysable> other)
{
    // Null is refused first, since it would equal an analysable that is not there.
    if (other == nullptr || other != analysable)
        return {};
    return getActivePlaybackRegions();
}

double AudioSuiteController::getSampleRate()
{
    // The rate given to prepareToAnalyse(); prepare() passes its own rate to the playback manager
    // only.
    return sampleRate;
}

qv_dsp::PlayHeadState* AudioSuiteController::getPlayHeadState()
{
    return playHeadState.get();
}
