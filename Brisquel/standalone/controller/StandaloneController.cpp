#include "StandaloneController.h"

#include "DecodeWithProgress.h"
#include "SessionAudio.h"
#include "StandalonePlaybackSource.h"
#include "StandaloneSerialisationManager.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/files/decoding/InputAudioFile.h>
#include <Brisquel/files/decoding/WavTranscoder.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/loop/StandaloneLoopRegionAction.h>
#include <Brisquel/standalone/FolderUpkeep.h>

#include <proto/brisquel_state.pb.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/files/OpenedFile.h>
#include <qv_util/qv_util.h>

#include <cmath>

namespace
{
// How long the message thread waits for the first audio of a new playback source.
constexpr int prefillTimeoutMs = 500;
// Tempo of the play-head state: seconds -> quarter notes -> seconds is exact at 100 bpm.
constexpr double transportBpm = 100.0;

bool needsTranscoding (const qv_util::OpenedFile& file)
{
    // By what the file holds, as the transcoder and the analysis decide.
    return WavTranscoder::needsTranscoding (file);
}

bool isBelow (PluginModelObject* node, const PluginModelObject* ancestor)
{
    for (auto* p = node != nullptr ? node->getParent() : nullptr; p != nullptr; p = p->getParent())
        if (p == ancestor)
            return true;
    return false;
}
} // namespace

//==============================================================================
void StandaloneController::PlaybackRequestHandler::requestLoopRegion (bool enabled, double startSeconds, double endSeconds)
{
    StandaloneLoopRegionAction action (&controller, enabled, startSeconds, endSeconds);
    action.perform();
}

void StandaloneController::PlaybackRequestHandler::requestPosition (double seconds) noexcept
{
    const auto start = controller.loopStart.load();
    const auto end = controller.loopEnd.load();

    juce::AudioPlayHead::PositionInfo info;
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setBpm (transportBpm);
    info.setLoopPoints (juce::AudioPlayHead::LoopPoints { start / 60.0 * transportBpm, end / 60.0 * transportBpm });
    info.setTimeInSamples ((juce::int64) (controller.getSampleRate() * seconds));
    info.setIsPlaying (controller.playing.load());
    info.setIsLooping (controller.loopEnabled.load());
    controller.playHeadState->update (info);
}

//==============================================================================
StandaloneController::StandaloneController()
{
    playHeadState = std::make_shared<qv_dsp::PlayHeadState>();
    requestHandler = std::make_unique<PlaybackRequestHandler> (*this);
    readAheadThread.startThread (juce::Thread::Priority::high);

    serialisationManager = std::make_shared<StandaloneSerialisationManager> (this);

    createRequiredDirectories();
    // The WAVs of compressed recordings that killed windows and runs were decoding.
    WavTranscoder::removeLeftovers();
}

StandaloneController::~StandaloneController()
{
    stopTimer();
    playbackSource.set (nullptr);
    readAheadThread.stopThread (2000);

    // The analysable leaves the tree while this node is still whole.
    analysable.reset();

    tidyTemporaryFolders();
    if (transcodedFile.existsAsFile())
        transcodedFile.deleteFile();
}

//==============================================================================
juce::File StandaloneController::transcodeToWavIfNeeded (const juce::File& file)
{
    // The transcoder writes this step's log lines, one for each outcome.
    return WavTranscoder::transcodeToWavIfNeeded (file);
}

juce::Result StandaloneController::refuseOpening (const juce::File& file, const juce::String& message)
{
    lastOpenError = message;
    qv_util::logWarning ("StandaloneController::openAudioFile - " + message + " " + file.getFullPathName());
    return juce::Result::fail (message);
}

juce::Result StandaloneController::openAudioFile (const juce::File& file, const brisquel::AnalysableState* state,
                                                  juce::InputStream* legacyStream)
{
    lastOpenError = {};
    if (! file.existsAsFile())
        return juce::Result::fail ("Error: The audio file was not found: " + file.getFullPathName());

    // Everything is checked before anything is replaced: a file without readable audio
    // leaves the open file, its analysis and its temporary WAV as they were. Every reader
    // opens it without waiting; a named pipe or a device in its place is named as such.
    const auto couldNotOpen = [&file] (const juce::String& problem)
    { return "Error: Brisquel could not open \"" + file.getFileName() + "\": " + problem + "."; };

    // Opened once: what is checked here is what the analysis reads, whatever is renamed over
    // the name or deleted later.
    const auto opened = qv_util::OpenedFile::open (file);
    if (! opened.isOpen())
        return refuseOpening (file, couldNotOpen ("it " + opened.getFault()));

    if (const auto refusal = input_audio_file::channelRefusal (input_audio_file::readFacts (opened), file); refusal.isNotEmpty())
        return refuseOpening (file, "Error: " + refusal);

    juce::File fresh;
    juce::String problem;

    if (needsTranscoding (opened))
    {
        // An hour of MP3 takes seconds to decode: beside the message thread, which shows it.
        const auto temporaryFolder = WavTranscoder::getTranscodeFolder();
        runShowingProgress ("Importing Audio", "Decoding " + file.getFileName() + "...",
                            [&] { fresh = WavTranscoder::transcodeToWavIfNeeded (opened, temporaryFolder); });
        if (fresh == juce::File())
            problem = "no audio could be decoded from it";
    }

    if (problem.isEmpty())
        problem = fresh != juce::File() ? WavTranscoder::findProblemReadingAsIs (fresh) : WavTranscoder::findProblemReadingAsIs (opened);

    if (problem.isNotEmpty())
    {
        if (fresh != juce::File())
            fresh.deleteFile();
        return refuseOpening (file, couldNotOpen (problem));
    }

    adoptAudioFile (file, file.getFullPathName().toStdString(), fresh, fresh != juce::File() ? DryAudioFile (fresh) : DryAudioFile (opened),
                    state, legacyStream);
    return juce::Result::ok();
}

juce::Result StandaloneController::openSessionAudio (SessionAudio& audio, const brisquel::AnalysableState* state,
                                                     juce::InputStream* legacyStream)
{
    lastOpenError = {};
    const auto& file = audio.getFile();
    if (const auto refusal = input_audio_file::channelRefusal (audio.getFacts(), file); refusal.isNotEmpty())
        return refuseOpening (file, "Error: " + refusal);

    // The analysis reads what was measured: the WAV decoded from the opened file, or the opened
    // file itself. An older stream's analysis reads its file by name, which must still be the
    // one opened.
    if (legacyStream != nullptr)
        if (const auto replaced = audio.findReplacement(); replaced.isNotEmpty())
            return refuseOpening (file, replaced);

    const auto decoded = audio.takeDecoded();
    const auto problem = decoded != juce::File() ? WavTranscoder::findProblemReadingAsIs (decoded)
                                                 : WavTranscoder::findProblemReadingAsIs (audio.getOpened());
    if (problem.isNotEmpty())
    {
        if (decoded != juce::File())
            decoded.deleteFile();
        return refuseOpening (file, "Error: Brisquel could not open \"" + file.getFileName() + "\": " + problem + ".");
    }

    const auto dry = decoded != juce::File() ? DryAudioFile (decoded) : DryAudioFile (audio.getOpened());
    adoptAudioFile (file, audio.getPath(), decoded, dry, state, legacyStream);
    return juce::Result::ok();
}

void StandaloneController::adoptAudioFile (const juce::File& file, std::string path, const juce::File& decoded, const DryAudioFile& dry,
                                           const brisquel::AnalysableState* state, juce::InputStream* legacyStream)
{
    audioFile = file;
    audioFilePath = std::move (path);
    if (transcodedFile != juce::File())
        transcodedFile.deleteFile();
    transcodedFile = decoded;

    // A decoded WAV is read through one open of it, and its name goes at once: no end of the
    // window (a signal, a crash) leaves the recording's copy behind.
    const auto read = decoded != juce::File() && dry.getFile() == decoded ? DryAudioFile (WavTranscoder::holdAndRemoveName (decoded))
                                                                          : dry;
    const auto name = file.getFileNameWithoutExtension();
    if (state != nullptr)
        analysable = Analysable::createFromState (name, this, read, *state, juce::File());
    else if (legacyStream != nullptr)
        analysable = Analysable::createFromLegacyStream (name, this, read, *legacyStream, juce::File());
    else
        analysable = Analysable::create (name, this, read, juce::File());

    updatePlaybackSource();
    broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });
}

juce::Result StandaloneController::initFromAudioFile (const juce::File& file)
{
    return openAudioFile (file, nullptr, nullptr);
}

bool StandaloneController::initFromProto (const brisquel::StandaloneState& state, SessionAudio& audio)
{
    return openSessionAudio (audio, state.has_analysable_state() ? &state.analysable_state() : nullptr, nullptr).wasOk();
}

juce::String StandaloneController::readLegacyAudioPath (juce::InputStream& stream)
{
    return qv_util::readUtf8StringOrEmpty (stream, "StandaloneController::readLegacyAudioPath");
}

bool StandaloneController::initFromLegacyStream (juce::InputStream& stream, SessionAudio& audio)
{
    // The analysable record follows the path, which was read already.
    readLegacyAudioPath (stream);
    return openSessionAudio (audio, nullptr, &stream).wasOk();
}

//==============================================================================
void StandaloneController::updatePlaybackSource()
{
    if (analysable == nullptr)
        return;

    const auto bypass = static_cast<bool> (analysable->getParameterValue (bq_params::bypass));
    const auto missing = ! bypass && ! analysable->getProcessedFile().existsAsFile();

    auto reader = analysable->createPlaybackAudioFormatReader();
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
        return;

    waitingForProcessedFile = missing;
    rebuildPlaybackSource (std::move (reader));
}

void StandaloneController::rebuildPlaybackSource (std::shared_ptr<juce::AudioFormatReader> reader)
{
    const auto rate = sampleRate.load();
    auto fresh = std::make_shared<StandalonePlaybackSource> (std::move (reader), readAheadThread, rate, maximumBlockSize);

    const auto park = loopEnabled.load() ? (juce::int64) std::llround (loopStart.load() * rate) : playbackStartPosition.load();
    fresh->prefill (nextReadPosition.load(), park, prefillTimeoutMs);
    fresh->setReadTimeout (readTimeoutMs);

    totalLength = fresh->getTotalLength();
    // The audio thread takes the new source at its next block, at the position it reached;
    // the old one is released here once the block in flight has ended.
    playbackSource.set (std::move (fresh));
}

void StandaloneController::setPlaybackReadTimeout (int milliseconds)
{
    readTimeoutMs = juce::jmax (0, milliseconds);
    if (auto& source = playbackSource.get())
        source->setReadTimeout (readTimeoutMs);
}

void StandaloneController::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate > 0.0)
        sampleRate = spec.sampleRate;
    maximumBlockSize = juce::jmax (1, (int) spec.maximumBlockSize);
    nextReadPosition = 0;

    // The source is made again for the new rate and block size.
    if (auto& source = playbackSource.get())
        rebuildPlaybackSource (source->getFileReader());
}

//==============================================================================
double StandaloneController::getCurrentPosition() const noexcept
{
    const auto rate = sampleRate.load();
    return rate > 0.0 ? (double) nextReadPosition.load() / rate : 0.0;
}

void StandaloneController::seekTo (juce::int64 position) noexcept
{
    nextReadPosition = juce::jmax ((juce::int64) 0, position);
}

void StandaloneController::renderFromTransport (juce::AudioBuffer<float>& buffer, StandalonePlaybackSource* source,
                                                int startSample, int count) noexcept
{
    auto position = nextReadPosition.load();
    source->render (buffer, startSample, count, position);
    // A seek from the message thread during the block wins over the advance.
    nextReadPosition.compare_exchange_strong (position, position + count);
}

void StandaloneController::reportTransportPosition() noexcept
{
    if (requestHandler != nullptr)
        requestHandler->requestPosition (getCurrentPosition());
}

void StandaloneController::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const qv_plugin::AudioCallbackSection::ScopedBlock block (audioCallback);

    auto* state = playHeadState.get();
    if (state == nullptr)
        return;

    const auto n = buffer.getNumSamples();
    const auto rate = sampleRate.load();
    const auto position = nextReadPosition.load();

    if (const auto requested = state->getTimeInSamples(); requested.has_value()
                                                            && std::abs (*requested - position) > (juce::int64) (rate * 0.01))
    {
        seekTo (*requested);
        playbackStartPosition = *requested;
    }

    auto* source = playbackSource.getForAudioThread();
    if (! playing.load() || source == nullptr)
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    // Loop points in samples, so that the split falls exactly on the loop end.
    const auto looping = loopEnabled.load();
    const auto startOfLoop = (juce::int64) std::llround (loopStart.load() * rate);
    const auto endOfLoop = (juce::int64) std::llround (loopEnd.load() * rate);
    source->setParkPosition (looping ? startOfLoop : playbackStartPosition.load());

    // k == 0: the previous block ended exactly at the loop end, so this one starts over.
    const auto k = endOfLoop - position;
    if (looping && k >= 0 && k < n)
    {
        renderFromTransport (buffer, source, 0, (int) k);
        seekTo (startOfLoop);
        renderFromTransport (buffer, source, (int) k, n - (int) k);
    }
    else
    {
        renderFromTransport (buffer, source, 0, n);
    }

    // Past the end the transport stops by itself; the message thread announces it.
    if (nextReadPosition.load() > totalLength.load() + 1)
    {
        playing = false;
        playStateChangedOnAudioThread = true;
        return;
    }

    reportTransportPosition();
}

//==============================================================================
void StandaloneController::setPlaying (bool shouldPlay)
{
    // Only a running transport can stop on the audio thread; the watch runs while it plays.
    if (shouldPlay)
    {
        stoppedTicks = 0;
        startTimerHz (20);
    }
    if (playing.exchange (shouldPlay) != shouldPlay)
        broadcast ([] (PluginModelObject* node) { node->playbackStateChanged(); });
}

bool StandaloneController::togglePlayback()
{
    if (playing.load())
    {
        setPlaying (false);
    }
    else
    {
        auto* state = getPlayHeadState();
        if (state == nullptr)
            return false;

        if (const auto time = state->getTimeInSamples(); time.has_value() && *time < totalLength.load())
            playbackStartPosition = *time;

        // Without a source the transport does not start.
        if (playbackSource.get() != nullptr)
            setPlaying (true);
    }

    seekTo (playbackStartPosition.load());
    const auto rate = sampleRate.load();
    if (requestHandler != nullptr && rate > 0.0)
        requestHandler->requestPosition ((double) playbackStartPosition.load() / rate);
    return true;
}

void StandaloneController::returnToLoopStart()
{
    const auto start = loopEnabled.load() ? (juce::int64) std::llround (loopStart.load() * sampleRate.load()) : (juce::int64) 0;
    playbackStartPosition = start;
    seekTo (start);
    reportTransportPosition();
}

void StandaloneController::toggleLoop()
{
    requestHandler->requestLoopRegion (! loopEnabled.load(), loopStart.load(), loopEnd.load());
    // The play-head state holds the position last asked for, which the transport takes at its
    // next block. Without an audio device no block runs and the transport stays where it began:
    // reporting that would send the playhead back to the start.
    const auto rate = sampleRate.load();
    const auto asked = playHeadState != nullptr ? playHeadState->getTimeInSamples() : std::nullopt;
    requestHandler->requestPosition (asked.has_value() && rate > 0.0 ? (double) *asked / rate : getCurrentPosition());
}

void StandaloneController::updateLoop (bool enabled, double startSeconds, double endSeconds)
{
    loopStart = startSeconds;
    loopEnd = endSeconds;
    loopEnabled = enabled;
    broadcast ([] (PluginModelObject* node) { node->loopChanged(); });
}

void StandaloneController::timerCallback()
{
    if (playStateChangedOnAudioThread.exchange (false))
        broadcast ([] (PluginModelObject* node) { node->playbackStateChanged(); });

    // The audio thread clears the play flag just before it raises its announcement: the watch
    // ends on the second tick in a row that finds the transport stopped.
    if (playing.load())
        stoppedTicks = 0;
    else if (++stoppedTicks >= 2)
        stopTimer();
}

//==============================================================================
juce::Array<std::shared_ptr<Analysable>> StandaloneController::getActiveAnalysables()
{
    juce::Array<std::shared_ptr<Analysable>> result;
    if (analysable != nullptr)
        result.add (analysable);
    return result;
}

juce::Array<ActivePlaybackRegion> StandaloneController::getActivePlaybackRegions()
{
    juce::Array<ActivePlaybackRegion> result;
    if (analysable == nullptr)
        return result;

    ActivePlaybackRegion region;
    region.analysable = analysable;
    region.timelineStartSample = 0;
    region.timelineEndSample = juce::jmax ((juce::int64) 0, (juce::int64) (analysable->getLengthInSeconds() * sampleRate.load()));
    region.analysableStartSample = 0;
    region.timeRatio = 1.0;
    result.add (region);
    return result;
}

juce::Array<ActivePlaybackRegion> StandaloneController::getActivePlaybackRegionsOf (std::shared_ptr<Analysable> other)
{
    if (other != nullptr && other == analysable)
        return getActivePlaybackRegions();
    return {};
}

double StandaloneController::getSampleRate()
{
    return sampleRate.load();
}

qv_dsp::PlayHeadState* StandaloneController::getPlayHeadState()
{
    return playHeadState.get();
}

void StandaloneController::chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk)
{
    if (chunk == nullptr || analysable == nullptr || chunk->getAnalysable() != analysable)
        return;

    if (waitingForProcessedFile)
    {
        if (analysable->getProcessedFile().existsAsFile())
            updatePlaybackSource();
        return;
    }

    // The processed file was rewritten there: the audio held in memory is read again.
    if (auto& source = playbackSource.get())
        source->invalidate (chunk->getSampleRange (true));
}

void StandaloneController::parameterChanged (std::shared_ptr<Analysable> changed, const AnalysableParameter& parameter,
                                             const juce::var&, ParameterChangeSource)
{
    if (changed != nullptr && changed == analysable && &parameter == &bq_params::bypass)
        updatePlaybackSource();
}

void StandaloneController::analysisManagerStateChanged (AnalysisManager* manager, bool)
{
    auto involved = false;
    if (manager != nullptr)
    {
        const auto state = manager->getState();
        juce::Array<std::shared_ptr<AnalysableChunk>> chunks { state.chunkInInference, state.chunkInAlgorithmicProcessing };
        chunks.addArray (state.queue);
        for (const auto& chunk : chunks)
        {
            if (involved)
                break;
            if (chunk == nullptr)
                continue;
            if (auto owner = chunk->getAnalysable())
                involved = isBelow (owner.get(), this);
        }
    }

    auto otherFound = false;
    if (! involved && ! ownAnalysisActive)
    {
        broadcast ([this, &otherFound] (PluginModelObject* node) {
            if (otherFound)
                return;
            if (auto* a = dynamic_cast<Analysable*> (node); a != nullptr && ! isBelow (a, this))
                otherFound = true;
        });
    }

    if (involved || ownAnalysisActive || ! otherFound)
        hasUnsavedChanges = true;

    ownAnalysisActive = involved;
}

std::shared_ptr<SerialisationManager> StandaloneController::getSerialisationManager()
{
    return serialisationManager;
}
