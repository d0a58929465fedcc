/*
 * Records the host's output into a WAV file while the host plays, converts the take to a 44.1 kHz
 * dry file, builds an Analysable on it and plays that back on the timeline in place of the host's
 * signal. The first preparation arms a recording by itself unless a restored state came first; the
 * first playing block then fixes the take's start. process only detects that a take must end: it
 * leaves a reason and triggers an asynchronous notifier, whose callback does the file work in
 * stopRecording. Atomics carry positions and flags between the threads, while the lock covers
 * replacing the analysable and its region. A start sample of -1 means "no position" throughout, in
 * memory as well as in both stored forms.
 */
#include "TransferController.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/state/StoredAnalysisCounts.h>

#include <proto/brisquel_state.pb.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_dsp/resampling/ResamplerWrapper.h>
#include <qv_util/audio/AudioFileOpening.h>
#include <qv_instrumentation/client/MixpanelTracker.h>
#include <qv_util/logging/Logger.h>
#include <qv_util/text/StreamText.h>
#include <qv_util/text/Utf8Text.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>
#include <qv_util/files/FolderCopy.h>
#include <qv_util/files/ProductFolders.h>

namespace
{
// First value in the serialised stream. deserialise refuses lower numbers, so raising this makes
// every stream written before the change unreadable unless a branch for it is added.
constexpr int streamVersion = 2;
// Rate of the dry file, whatever rate the host runs at. Timeline positions stay in host samples,
// so lengths taken from the dry file must be scaled before they are used on the timeline.
constexpr double drySampleRate = 44100.0;
const char* const recordingFileName = "rec.wav";
const char* const dryFileName = "dry.wav";
const char* const cancelledText = "TransferController - Recording cancelled due to playback stop.";
// Folder names are this prefix plus 16 random letters. isAcceptableStoredFolder tests for that
// exact form, so a change here makes moved folders from existing projects be refused.
const juce::String transferFolderPrefix ("transfer_");

juce::String flag (bool value)
{
    return value ? "true" : "false";
}

// The upper limit is 2147483647 samples, which at 44100 Hz is a position about 13.5 hours into the
// timeline.
bool fitsStoredField (juce::int64 value) noexcept
{
    return value >= std::numeric_limits<juce::int32>::min() && value <= std::numeric_limits<juce::int32>::max();
}

// The stored start sample keeps its 32-bit width: a position beyond it is not stored.
juce::int32 toStoredStartSample (juce::int64 value, const char* method)
{
    if (fitsStoredField (value))
        return (juce::int32) value;
    qv_util::logError (juce::String ("TransferController::") + method
                       + " - analysable start sample does not fit the stored field, not stored: " + juce::String (value));
    // -1 rather than a clipped value: a clipped start would restore the analysable at a wrong
    // time, whereas -1 restores it without any playback region.
    return -1;
}

// -1 is a legal stored value and passes silently. Anything lower, such as -5, is logged and
// becomes -1, so the rest of the class has a single "no position" value to test for.
juce::int64 fromStoredStartSample (juce::int64 value, const char* method)
{
    if (value >= -1)
        return value;
    qv_util::logError (juce::String ("TransferController::") + method
                       + " - refusing a stored analysable start sample: " + juce::String (value));
    return -1;
}
} // namespace

//==============================================================================
TransferController::TransferController (HostJumpRule rule)
{
    logger = qv_util::Logger::acquire ("Brisquel");
    tracker = qv_instrumentation::MixpanelTracker::acquire();
    juce::StringPairArray properties;
    properties.set ("mode", "Transfer");
    qv_instrumentation::trackEvent ("session_start", properties);

    cacheFolder = makeTransferFolder();
    const auto created = cacheFolder.createDirectory();
    // Only a folder that is really absent afterwards counts as an error; the constructor carries
    // on, and the recorder will then have no folder to write into.
    if (! cacheFolder.isDirectory() && created.failed())
        qv_util::logError ("TransferController - Failed to create transfer cache directory: " + cacheFolder.getFullPathName());

    // Runs after a block has asked for the end of the take. The weak reference turns the callback
    // into a no-op once the destructor has cleared masterReference.
    cancelNotifier.callback = [weak = juce::WeakReference<TransferController> (this)]
    {
        auto* self = weak.get();
        if (self == nullptr)
            return;

        // Reading and resetting in one step uses each reason up, so a request left by the audio
        // thread is not acted on twice.
        const auto reason = (CancelReason) self->cancelReason.exchange ((int) CancelReason::none);
        const auto wasRecording = self->recorder.isRecording();
        if (! wasRecording)
            return; // stopped meanwhile (a block dropped while stopping is no loss)
        if (reason == CancelReason::playbackStopped)
            self->logDebug ("TransferController::processRecording - cancelling recording: playback stopped.");
        else if (reason == CancelReason::playheadJumped)
            self->logDebug ("TransferController::processRecording - cancelling recording: playhead jumped.");

        // Stopping does not discard the take: whatever was handed over before the cancel is
        // converted and becomes the analysable.
        self->stopRecording();

        if (reason == CancelReason::audioLost)
        {
            // Stays set until the next startRecording clears it.
            self->recordedAudioLost = true;
            qv_util::logWarning ("TransferController - Recording cancelled: the recorder could not take a block and audio "
                                 "would have been lost. What was recorded before is kept.");
        }
        else
        {
            qv_util::logInfo (cancelledText);
        }
    };

    playbackManager.setRealtime (false);
    // With detect, the JUCE host type decides; any other rule forces the answer, so the jump
    // handling in processRecording can be chosen without running inside that host.
    hostIsLogic = rule == HostJumpRule::detect ? juce::PluginHostType().isLogic() : rule == HostJumpRule::forwardFilled;

    logDebug ("TransferController::ctor - cacheFolder=" + cacheFolder.getFullPathName() + " hostIsLogic=" + flag (hostIsLogic));
}

TransferController::~TransferController()
{
    // The pending callback goes first, so that it cannot start stopRecording on an object that is
    // being torn down.
    cancelNotifier.cancelPendingUpdate();
    // The recorder is stopped directly, not through stopRecording: an unfinished take is not
    // turned into an analysable here. Its file is deleted only after the recorder has stopped,
    // while the dry file stays because a saved project may name this folder.
    recorder.stop();
    recorderActive = false;
    cacheFolder.getChildFile (recordingFileName).deleteFile();
    // From here the weak references held by the locator's and the file chooser's callbacks give
    // null, so a late result no longer reaches this object. This has to precede the release of the
    // locator.
    masterReference.clear();
    locator = nullptr;
}

juce::File TransferController::makeTransferFolder()
{
    return qv_util::folders::getTransferCacheFolder().getChildFile (transferFolderPrefix + qv_util::randomLetters (16));
}

bool TransferController::isAcceptableStoredFolder (const juce::File& folder)
{
    // The controller records into this folder: a folder of the transfer cache, never the
    // cache itself.
    const auto root = qv_util::folders::getTransferCacheFolder();
    // A folder inside the transfer cache is accepted even when it does not exist, so a project
    // whose files are gone can still be restored and its folder located later.
    if (folder != root && qv_util::folders::isInside (folder, root))
        return true;

    // A transfer folder that was moved away and located again lies elsewhere: one that exists
    // and is named like the product's own is taken too.
    const auto name = folder.getFileName();
    // The prefix has 9 characters, so a matching name has exactly 25: "transfer_" and 16 letters.
    // A digit or a longer name, as in a folder renamed by hand, is refused.
    return folder.isDirectory() && name.length() == transferFolderPrefix.length() + 16 && name.startsWith (transferFolderPrefix)
           && name.substring (transferFolderPrefix.length()).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

void TransferController::logDebug (const juce::String& text) const
{
    if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
        qv_util::logDebug (text);
}

//==============================================================================
void TransferController::prepare (const juce::dsp::ProcessSpec& spec)
{
    logDebug ("TransferController::prepare - sampleRate=" + juce::String (spec.sampleRate)
              + " blockSize=" + juce::String ((int) spec.maximumBlockSize)
              + " numChannels=" + juce::String ((int) spec.numChannels)
              + " initialPrepare=" + flag (initialPrepare)
              + " hasAnalysable=" + flag (analysable != nullptr)
              + " isRecording=" + flag (isRecording()));

    const juce::ScopedLock sl (lock);
    // The recorder's file was opened at the format of the last preparation. Blocks at another
    // rate written under that header come back slowed or hurried: an armed recorder opens its
    // file again, a take already begun is kept as it is, as when the host stops.
    const auto formatChanged = recorder.isRecording()
                               && (spec.sampleRate != sampleRate.load() || (int) spec.numChannels != silence.getNumChannels());
    // A start of -1 means no block has gone into the file yet, so it can be opened again without
    // losing audio. Otherwise stopRecording finishes the take here, while sampleRate still holds
    // the rate it was recorded at; the start it sets is rescaled below.
    const auto rearm = formatChanged && recordingStartSample.load() == -1;
    if (formatChanged && ! rearm)
        stopRecording();

    // The host's timeline counts samples at its rate: a recording stays at its time when the
    // project's rate changes. A rate restored with a state before any preparation is the
    // host's own already.
    if (prepared && spec.sampleRate > 0.0 && spec.sampleRate != sampleRate.load())
    {
        // Going from 44100 to 48000 Hz, a start at sample 441000 (10 s) moves to 480000, which is
        // again 10 s. This needs the old rate, so it must come before sampleRate is overwritten.
        const auto scale = spec.sampleRate / sampleRate.load();
        const auto rescale = [scale] (std::atomic<juce::int64>& position)
        {
            // Zero needs no scaling, and -1 must not be scaled because it is a marker, not a
            // position.
            if (const auto old = position.load(); old > 0)
                position = (juce::int64) std::llround ((double) old * scale);
        };
        rescale (analysableStartSample);
        rescale (recordingStartSample);
    }
    prepared = true;
    sampleRate = spec.sampleRate;
    recorder.prepare (spec);
    // Serves as the source for filled gaps in processRecording. Its channel count is also what the
    // next prepare compares with to notice a changed format, so it must follow every preparation.
    silence.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
    silence.clear();

    // The recorder has been given the new spec by now, so the file opens in the new format.
    // initialPrepare is cleared by a restored state too, which keeps the first preparation from
    // recording over a loaded project.
    if (initialPrepare || rearm)
    {
        initialPrepare = false;
        startRecording();
    }

    playbackManager.setPlaybackSettings ({ spec.sampleRate, (int) spec.maximumBlockSize, (int) spec.numChannels });
    // A region placed at another rate lasts a different number of samples now.
    handOverSingleRegion();
}

void TransferController::startRecording()
{
    // A cancel still pending from the previous take would otherwise end the new one as soon as its
    // callback ran.
    cancelNotifier.cancelPendingUpdate();
    cancelReason = (int) CancelReason::none;
    recordedAudioLost = false;
    recorder.startRecording (cacheFolder.getChildFile (recordingFileName));
    // Armed but not begun: the first playing block in processRecording puts its own position here.
    recordingStartSample = -1;
    // Takes the recorder's own answer, so a file that could not be opened leaves this false and
    // playback goes on. It is set after the start sample is reset, so when the audio thread sees
    // it turn true it does not find the start of an earlier take.
    recorderActive = recorder.isRecording();
    logDebug ("TransferController::startRecording - isRecording=" + flag (recorderActive.load()));
    notifyTransferStateChange();
}

//==============================================================================
void TransferController::process (juce::AudioBuffer<float>& buffer, const std::shared_ptr<qv_dsp::PlayHeadState>& playHead,
                                  bool isRealtime) noexcept
{
    if (playHead == nullptr)
        return;
    // Only the raw pointer is kept, without ownership: what getPlayHeadState returns is valid only
    // as long as the caller keeps the play head alive.
    playHeadState = playHead.get();
    // Recording comes first because playback alters the buffer in place, and the take must hold
    // the host's own signal.
    processRecording (buffer, *playHead);
    processPlayback (buffer, *playHead, isRealtime);
}

void TransferController::cancelRecording (CancelReason reason) noexcept
{
    // The reason must be stored before the trigger, since the callback may run at once on another
    // thread and reads it there.
    cancelReason = (int) reason;
    cancelNotifier.triggerAsyncUpdate();
}

bool TransferController::writeToRecorder (const juce::AudioBuffer<float>& block) noexcept
{
    if (recorder.writeBuffer (block))
        return true;
    // A dropped block would shift everything after it on the timeline: end the recording.
    if (! cancelNotifier.isUpdatePending())
        cancelRecording (CancelReason::audioLost);
    return false;
}

// Runs for each block and either starts the take, continues it, fills a gap or asks for its end.
// Once a cancel is pending nothing more is written, so the file ends at the last block that
// followed on without a break.
void TransferController::processRecording (const juce::AudioBuffer<float>& buffer, const qv_dsp::PlayHeadState& playHead) noexcept
{
    const auto time = playHead.getTimeInSamples();
    // A host that gives no position is taken to play on where the last block ended; a fixed
    // position would count every block as a jump.
    auto pos = time.value_or (expectedNextPosition.load());
    auto n = (juce::int64) buffer.getNumSamples();
    juce::int64 skip = 0;

    // Audio before timeline zero (a host's pre-roll) is never recorded.
    if (pos < 0)
    {
        // A block of 512 samples at position -100 has 100 samples skipped and counts as 412
        // samples starting at 0. A block that ends at or before zero is left out entirely.
        skip = -pos;
        if (n <= skip)
            return;
        n -= skip;
        pos += skip;
    }

    const auto rec = recorderActive.load();
    const auto playing = playHead.isPlaying.load();
    auto first = false;

    if (recordingStartSample.load() == -1 && rec && playing)
    {
        // Without a host time the position is only assumed. The flag lets getRecordingStartSeconds
        // report nothing instead of an invented time.
        recordingStartHasTime = time.has_value();
        recordingStartSample = pos;
        first = true;
    }

    // Zero when blocks follow on. If the last block ended at 1024, a block at 1536 gives 512 and
    // one at 0 gives -1024. The first block of a take is exempt, as it has no predecessor in the
    // file.
    const auto gap = pos - expectedNextPosition.load();
    const auto maxFilledGap = (juce::int64) (sampleRate.load() * maxFilledJumpSeconds);

    // Applies only to a take that has begun: an armed recorder simply waits while the host is
    // stopped. Checking for a pending update keeps the first reason from being overwritten by
    // later blocks.
    if (recordingStartSample.load() != -1 && rec && ! playing)
    {
        if (! cancelNotifier.isUpdatePending())
            cancelRecording (CancelReason::playbackStopped);
    }
    else if (rec && playing && ! first
             && (hostIsLogic ? (gap < 0 || gap > maxFilledGap) : gap != 0))
    {
        // With hostIsLogic set, only a jump backwards or one beyond maxFilledGap gets here, and
        // shorter forward gaps are filled below. Without it, any gap ends the take.
        if (! cancelNotifier.isUpdatePending())
            cancelRecording (CancelReason::playheadJumped);
    }
    else if (rec && playing && ! cancelNotifier.isUpdatePending())
    {
        auto written = true;
        if (! first && gap > 0)
        {
            const auto channels = silence.getNumChannels();
            for (auto remaining = gap; remaining > 0 && written;)
            {
                // The silence goes out in pieces no larger than this block or the prepared buffer.
                // A gap of 1200 samples with both at 512 is written as 512, 512 and 176.
                const auto piece = (int) juce::jmin (remaining, n, (juce::int64) silence.getNumSamples());
                // A block without samples, or an empty silence buffer, would leave remaining
                // unchanged and keep the audio thread in this loop for ever.
                if (piece <= 0)
                {
                    written = false;
                    cancelRecording (CancelReason::audioLost);
                    break;
                }
                const juce::AudioBuffer<float> part (const_cast<float* const*> (silence.getArrayOfWritePointers()),
                                                     channels, piece);
                written = writeToRecorder (part);
                remaining -= piece;
            }
        }

        // If the silence did not go in whole, this block would land too early in the file, so it
        // is held back as well.
        if (written)
        {
            // Refers to the host's samples without copying them, starting after the skipped
            // pre-roll. The cast is there only because the AudioBuffer constructor takes non-const
            // pointers.
            const juce::AudioBuffer<float> part (const_cast<float* const*> (buffer.getArrayOfReadPointers()),
                                                 buffer.getNumChannels(), (int) skip, (int) n);
            writeToRecorder (part);
        }
    }

    // Updated while idle or stopped too, since it also stands in for the position when the host
    // gives none.
    expectedNextPosition = pos + n;
}

void TransferController::processPlayback (juce::AudioBuffer<float>& buffer, const qv_dsp::PlayHeadState& playHead,
                                          bool isRealtime) noexcept
{
    if (recorderActive.load())
        return;

    // While a recording is turned into an analysable the host's signal passes unchanged.
    const juce::ScopedTryLock sl (lock);
    // The audio thread must not wait for a conversion that may take long, so it tries the lock and
    // passes the block through if it is held.
    if (! sl.isLocked())
        return;

    playbackManager.setRealtime (isRealtime);

    const auto time = playHead.getTimeInSamples();
    if (! time.has_value())
        return;

    const auto pos = *time;
    const auto n = buffer.getNumSamples();
    // Gains at both edges of the block give the two ends of one linear crossfade. If both are
    // zero, the host's signal is left untouched.
    const auto a = playbackManager.getGainAt (pos);
    const auto b = playbackManager.getGainAt (pos + n);
    if (a <= 0.0f && b <= 0.0f)
        return;

    // When the analysable starts inside the block, the host's signal stays at full level up to
    // that point. With pos 1000, start 1200 and 512 samples, the ramp begins at 200 and covers
    // 312.
    const auto offset = juce::jmax ((juce::int64) 0, analysableStartSample.load() - pos);
    if (offset > n)
        return;

    const auto length = n - (int) offset;
    // The host's signal fades by exactly what playback gains: for a = 0.25 it begins at 0.75. This
    // comes before getNextAudioBlock, which receives the same buffer, so that the ramp does not
    // scale the analysable's sound.
    if (length > 0)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp (c, (int) offset, length, 1.0f - a, 1.0f - b);

    playbackManager.getNextAudioBlock (buffer, playHead, isRealtime);
}

//==============================================================================
void TransferController::stopRecording()
{
    // Makes the call harmless when nothing is running, which prepare, the restore paths and the
    // cancel callback rely on.
    if (! recorder.isRecording())
    {
        logDebug ("TransferController::stopRecording - not recording");
        return;
    }

    // Held through the conversion, so playback passes the host's signal meanwhile. The JUCE lock
    // is re-entrant, which the nested calls to createAnalysable and handOverSingleRegion need, as
    // does prepare, which calls this with the lock already taken.
    const juce::ScopedLock sl (lock);
    recorderActive = false; // the audio thread stops handing blocks over first
    recorder.stop();
    const auto samples = recorder.getNumSamplesHandedOver();
    logDebug ("TransferController::stopRecording - stopped, samplesWritten=" + juce::String (samples));

    // An armed recorder that never received a block ends here with 0 samples, and an earlier
    // analysable stays in place.
    if (samples > 0)
    {
        const auto recording = cacheFolder.getChildFile (recordingFileName);
        if (! recording.existsAsFile())
        {
            qv_util::logError ("TransferController::stopRecording - recorded file does not exist.");
        }
        else
        {
            const auto info = qv_util::readAudioFileInfo (recording);
            logDebug ("TransferController::stopRecording - recorded file " + info.toString());
            // A file that is empty or cannot be read must not replace the current analysable.
            // Missing values count as zero and fail the test.
            if (info.lengthInSamples.value_or (0) > 0 && info.sampleRate.value_or (0.0) >= 1.0 && info.numChannels.value_or (0) > 0)
            {
                // Set before the region is handed over, because getActivePlaybackRegions places
                // the analysable by it.
                analysableStartSample = recordingStartSample.load();
                // The folder may change first: the dry file is named after it.
                const auto take = takeIntoFolderOfItsOwn (recording);
                qv_dsp::ResamplerWrapper::convertFile (take, drySampleRate, getDryFile());
                createAnalysable (nullptr);
                handOverSingleRegion();
                notifyAnalysablePlaybackRegionChanged();
                notifyTransferStateChange();
            }
        }
    }

    notifyTransferStateChange();
}

juce::File TransferController::takeIntoFolderOfItsOwn (const juce::File& recording)
{
    // A saved project, or a copy of the track made from it, names this folder for the take
    // it holds: a later take never replaces that dry file.
    if (! getDryFile().exists())
        return recording;
    const auto fresh = makeTransferFolder();
    const auto moved = fresh.getChildFile (recordingFileName);
    // The folder is created before the move, and if either fails the recording is still where it
    // was, so the caller can convert it there.
    if (fresh.createDirectory().failed() || ! recording.moveFileTo (moved))
    {
        qv_util::logError ("TransferController::stopRecording - could not move the new take into a folder of its own, it replaces "
                           "the take in " + cacheFolder.getFullPathName());
        return recording;
    }
    // getDryFile and the next recording follow this member. The former folder keeps its dry file
    // for the projects that name it.
    cacheFolder = fresh;
    return moved;
}

void TransferController::createAnalysable (juce::InputStream* stream)
{
    // An analysable now exists, so a later first preparation must not arm a recording that would
    // replace it.
    initialPrepare = false;
    logDebug ("TransferController::createAnalysable - fromStream=" + flag (stream != nullptr));
    const juce::ScopedLock sl (lock);
    // A null stream builds a fresh analysable from the dry file, while deserialise passes its
    // stream to restore one. The random folder name keeps successive analysables in the same
    // transfer folder apart.
    analysable = Analysable::create ("transfer_analysable", this, getDryFile(), stream,
                                     cacheFolder.getChildFile ("analysable_" + qv_util::randomLetters (16)));
}

void TransferController::handOverSingleRegion()
{
    const juce::ScopedLock sl (lock);
    const auto regions = getActivePlaybackRegions();
    if (regions.size() == 1)
        playbackManager.setPlaybackRegion (regions.getFirst());
    else
        playbackManager.clearPlaybackRegion(); // never play a replaced analysable
}

//==============================================================================
juce::Array<std::shared_ptr<Analysable>> TransferController::getActiveAnalysables()
{
    juce::Array<std::shared_ptr<Analysable>> result;
    if (analysable != nullptr)
        result.add (analysable);
    return result;
}

juce::Array<ActivePlaybackRegion> TransferController::getActivePlaybackRegions()
{
    const auto start = analysableStartSample.load();
    // Also guards the division by the file's sample rate below.
    if (analysable == nullptr || start == -1 || analysable->getLengthInSamples() == 0 || analysable->getFileSampleRate() <= 0.0)
    {
        logDebug ("TransferController::getActivePlaybackRegions - no region");
        return {};
    }

    // Converts the length from file samples to host samples: 441000 samples at 44100 Hz take
    // 480000 on a 48000 Hz timeline.
    const auto length = (juce::int64) std::nearbyint ((double) analysable->getLengthInSamples() * sampleRate.load()
                                                      / analysable->getFileSampleRate());
    ActivePlaybackRegion region;
    region.analysable = analysable;
    region.timelineStartSample = start;
    region.timelineEndSample = juce::jmax (start, start + length);
    region.analysableStartSample = 0;
    region.timeRatio = 1.0;
    return { region };
}

juce::Array<ActivePlaybackRegion> TransferController::getActivePlaybackRegionsOf (std::shared_ptr<Analysable> other)
{
    if (other == nullptr || other != analysable)
        return {};
    return getActivePlaybackRegions();
}

double TransferController::getSampleRate()
{
    return sampleRate.load();
}

qv_dsp::PlayHeadState* TransferController::getPlayHeadState()
{
    return playHeadState.load();
}

//==============================================================================
void TransferController::toProto (brisquel::TransferControllerState& state)
{
    state.set_analysable_start_sample (toStoredStartSample (analysableStartSample.load(), "toProto"));
    state.set_cache_folder (cacheFolder.getFullPathName().toStdString());
    if (analysable != nullptr)
        analysable->toProto (*state.mutable_analysable_state());
}

void TransferController::fromProto (const brisquel::TransferControllerState& state)
{
    // A state without an analysable changes nothing, not even a recording in progress.
    if (! state.has_analysable_state())
        return;

    const auto path = qv_util::stringFromUtf8Replacing (state.cache_folder());
    // All checks come before stopRecording, so a refused state leaves the controller as it was.
    // Invalid UTF-8 is refused because the replaced characters would name a different folder.
    if (! qv_util::isValidUtf8 (state.cache_folder()) || ! qv_util::folders::isFullPathFromOutside (path) || ! isAcceptableStoredFolder (juce::File (path)))
    {
        qv_util::logError ("TransferController::fromProto - refusing a cache folder that is no transfer folder: " + path);
        return;
    }

    // Ends the running take while cacheFolder still names its own folder; later, its files would
    // go into the restored one.
    stopRecording();

    const juce::ScopedLock sl (lock);
    analysableStartSample = fromStoredStartSample (state.analysable_start_sample(), "fromProto");
    cacheFolder = juce::File (path);
    initialPrepare = false;
    analysable = Analysable::createFromState ("transfer_analysable", this, getDryFile(), state.analysable_state(),
                                              cacheFolder.getChildFile ("analysable_" + qv_util::randomLetters (16)), false);

    notifyAnalysablePlaybackRegionChanged();
    handOverSingleRegion();
}

// Judges a stored state without building it. An empty result means there is no objection;
// otherwise the text says what does not fit the recording.
juce::String TransferController::findStoredStateBeyondItsRecording (const stored_analysis::PluginState& counted)
{
    if (counted.pluginMode != pluginModeTransfer || ! counted.transferAnalysis.has_value())
        return {}; // there is nothing of a transfer to build

    const auto& analysis = *counted.transferAnalysis;
    const auto folder = qv_util::stringFromUtf8Replacing (std::string (counted.transferCacheFolder));
    if (qv_util::folders::isFullPathFromOutside (folder))
    {
        const auto dry = juce::File (folder).getChildFile (dryFileName);
        juce::String fault;
        if (const auto reader = qv_util::createAudioFileReader (qv_util::OpenedFile::open (dry), fault))
        {
            // Its chunks would read past the end of the recording it is restored over.
            if (reader->lengthInSamples != analysis.lengthInSamples || reader->sampleRate != analysis.sampleRate)
            {
                const auto describe = [] (juce::int64 length, double rate)
                { return juce::String (rate > 0.0 ? (double) length / rate : 0.0, 1) + " s at " + juce::String (rate, 0) + " Hz"; };
                return "was made for " + describe (analysis.lengthInSamples, analysis.sampleRate) + ", where its recording "
                       + dry.getFullPathName() + " holds " + describe (reader->lengthInSamples, reader->sampleRate);
            }
            return Analysable::findMoreThanItsRecordingHolds (analysis, reader->lengthInSamples, reader->sampleRate);
        }
    }
    // With no readable recording, the analysis is measured against the length and rate it states
    // itself, so contradictions within it are still found.
    return Analysable::findMoreThanItsRecordingHolds (analysis, analysis.lengthInSamples, analysis.sampleRate);
}

void TransferController::serialise (juce::OutputStream& stream)
{
    // The order of these writes is the format: deserialise reads the same fields in the same
    // order, and the analysable's data comes last.
    stream.writeInt (streamVersion);
    stream.writeInt (toStoredStartSample (analysableStartSample.load(), "serialise"));
    stream.writeString (cacheFolder.getFullPathName());
    stream.writeBool (analysable != nullptr);
    if (analysable != nullptr)
        analysable->serialise (stream);
}

void TransferController::deserialise (juce::InputStream& stream)
{
    logDebug ("TransferController::deserialise - isRecording=" + flag (isRecording()));
    stopRecording();

    const auto version = stream.readInt();
    analysableStartSample = fromStoredStartSample (stream.readInt(), "deserialise");
    if (version < streamVersion)
    {
        qv_util::logError ("TransferController::deserialise - Unsupported data format version: " + juce::String (version));
        return;
    }

    const auto path = qv_util::readUtf8StringOrEmpty (stream, "TransferController::deserialise");
    const auto hasAnalysable = stream.readBool();
    logDebug ("TransferController::deserialise - version=" + juce::String (version) + " analysableStartSample="
              + juce::String (analysableStartSample.load()) + " hasAnalysable=" + flag (hasAnalysable));

    if (! qv_util::folders::isFullPathFromOutside (path) || ! isAcceptableStoredFolder (juce::File (path)))
    {
        qv_util::logError ("TransferController::deserialise - refusing a cache folder that is no transfer folder: " + path);
        // Takes the position just read back out, so that an analysable already loaded is not
        // placed by a refused state.
        analysableStartSample = -1;
        return;
    }

    const juce::ScopedLock sl (lock);
    cacheFolder = juce::File (path);
    initialPrepare = false;

    if (hasAnalysable)
    {
        // The stream now stands at the analysable's own data, because all fields before it have
        // been read.
        createAnalysable (&stream);
        logDebug ("TransferController::deserialise - analysable restored, cacheFolder=" + cacheFolder.getFullPathName()
                  + " dryFileExists=" + flag (getDryFile().existsAsFile())
                  + " analysableNumSamples=" + juce::String (analysable->getLengthInSamples()));
        notifyAnalysablePlaybackRegionChanged();
    }

    logDebug ("TransferController::deserialise - numPlaybackRegions=" + juce::String (getActivePlaybackRegions().size()));
    handOverSingleRegion();
}

//==============================================================================
juce::File TransferController::getDryFile() const
{
    return cacheFolder.getChildFile (dryFileName);
}

// Length and channel count must agree exactly; the rate may differ by less than 0.01 Hz to allow
// for rounding. Without an analysable there is nothing to compare, and the answer is false.
bool TransferController::dryFileMatchesAnalysable (const juce::File& dry) const
{
    if (analysable == nullptr || ! dry.existsAsFile())
        return false;
    const auto info = qv_util::readAudioFileInfo (dry);
    return info.lengthInSamples.has_value() && (juce::int64) *info.lengthInSamples == analysable->getLengthInSamples()
           && info.numChannels.has_value() && (juce::uint32) *info.numChannels == analysable->getNumChannels()
           && info.sampleRate.has_value() && std::abs (*info.sampleRate - analysable->getFileSampleRate()) < 0.01;
}

bool TransferController::areCacheFilesPresent() const
{
    // Nothing can be missing when there is no analysable.
    return analysable == nullptr || dryFileMatchesAnalysable (getDryFile());
}

bool TransferController::isRecording() const
{
    return recorder.isRecording();
}

bool TransferController::isLocatingCacheFolder() const
{
    return locator != nullptr && ! locator->isFinished();
}

double TransferController::getRecordedSeconds() const
{
    const auto rate = sampleRate.load();
    // Based on samples handed over and the host's rate: 96000 samples at 48000 Hz are 2 s.
    return rate > 0.0 ? (double) recorder.getNumSamplesHandedOver() / rate : 0.0;
}

std::optional<double> TransferController::getRecordingStartSeconds() const
{
    const auto start = recordingStartSample.load();
    const auto rate = sampleRate.load();
    if (start == -1 || ! recordingStartHasTime.load() || rate <= 0.0)
        return {};
    return (double) start / rate;
}

void TransferController::notifyTransferStateChange()
{
    logDebug ("TransferController::notifyTransferStateChange");
    broadcast ([] (PluginModelObject* node) { node->transferStateChanged(); });
}

void TransferController::notifyAnalysablePlaybackRegionChanged()
{
    broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });
}

//==============================================================================
bool TransferController::browseForMissingFiles()
{
    juce::FileChooser folderChooser ("Select directory to search for missing transfer files...", cacheFolder.getParentDirectory());
#if JUCE_MODAL_LOOPS_PERMITTED
    if (folderChooser.browseForDirectory())
    {
        locateCacheFolderIn (folderChooser.getResult());
        // True means that a search was started, not that it found the folder; the result arrives
        // later in setCacheFolder. Where JUCE's modal loops are not permitted, the method returns
        // false without asking.
        return true;
    }
#endif
    return false;
}

void TransferController::locateCacheFolderIn (const juce::File& root)
{
    // The former search is dropped before a new one is made, so that the two do not run side by
    // side.
    locator = nullptr;
    locator = std::make_unique<qv_util::FileLocator> (root, cacheFolder.getFileName());
    // The callback is set before the thread starts, or a quick result could be missed.
    locator->onResult = [weak = juce::WeakReference<TransferController> (this)] (std::optional<juce::File> found)
    {
        if (auto* self = weak.get())
            self->setCacheFolder (std::move (found));
    };
    locator->startThread();
    notifyTransferStateChange();
}

// An empty value means the search found nothing: the folder stays as it is, and listeners are only
// told that the state changed.
void TransferController::setCacheFolder (std::optional<juce::File> found)
{
    if (found.has_value())
    {
        cacheFolder = *found;
        const auto dry = found->getChildFile (dryFileName);
        if (analysable == nullptr)
        {
            qv_util::logError ("TransferController::setCacheFolder - Cannot set cache folder when no analysable exists.");
        }
        else if (! dry.existsAsFile())
        {
            qv_util::logError ("TransferController - Located cache folder, but it does not contain the dry audio file for analysis: "
                               + dry.getFullPathName());
        }
        else if (! dryFileMatchesAnalysable (dry))
        {
            qv_util::logError ("TransferController - Located cache folder, but the dry audio file has an invalid format: "
                               + dry.getFullPathName());
        }
        else
        {
            // The analysable's two paths and the region change together under the lock, so
            // playback does not meet a half-relocated analysable.
            const juce::ScopedLock sl (lock);
            analysable->setDryAudioFile (dry);
            analysable->setCacheFolder (*found);
            handOverSingleRegion();
        }
        notifyAnalysablePlaybackRegionChanged();
    }
    notifyTransferStateChange();
}

bool TransferController::copyCacheTo (const juce::File& destinationFolder)
{
    // The copy keeps the folder's name, by which locateCacheFolderIn searches and
    // isAcceptableStoredFolder recognises a folder outside the cache.
    const auto target = destinationFolder.getChildFile (cacheFolder.getFileName());
    // A copy inside the folder itself would be copied again and again, deeper each time.
    const auto intoItself = qv_util::folders::isInside (destinationFolder, cacheFolder);
    // Whole or not at all: a file that vanishes while it copies must not leave half a folder,
    // nor spoil a copy made earlier.
    if (intoItself || ! qv_util::copyFolderWhole (cacheFolder, target))
    {
        qv_util::logError ("TransferController::browseCacheCopy - Failed to copy cache folder to: " + destinationFolder.getFullPathName());
        return false;
    }
    return true;
}

void TransferController::browseCacheCopy()
{
    // Held in a member because the dialog runs asynchronously and the chooser must outlive this
    // call.
    chooser = std::make_unique<juce::FileChooser> ("Select destination to copy transfer cache...",
                                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory), "");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [weak = juce::WeakReference<TransferController> (this)] (const juce::FileChooser& fc)
                          {
                              auto* self = weak.get();
                              const auto result = fc.getResult();
                              // A dismissed dialog gives an empty File, and the controller may be
                              // gone by the time the user answers.
                              if (self != nullptr && result != juce::File())
                                  self->copyCacheTo (result);
                          });
}
