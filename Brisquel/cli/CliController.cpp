#include "CliController.h"

#include "CliCommandLine.h"
#include "CliConsole.h"
#include "CliDebuggerWait.h"
#include "CliExit.h"
#include "CliInterruption.h"
#include "CliParameters.h"
#include "CliRegionsJson.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/analysis/scheduler/AnalysisPending.h>
#include <Brisquel/files/decoding/WavTranscoder.h>
#include <Brisquel/files/export/FileExporter.h>
#include <Brisquel/files/export/RenderPreset.h>
#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/standalone/FolderUpkeep.h>
#include <Brisquel/state/ParameterMigration.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/misc/ParallelFor.h>
#include <qv_util/qv_util.h>

#include <utility>

namespace
{
bool applyPresetEnableCoupling (juce::ValueTree& tree, const juce::StringArray& keys, const juce::ValueTree& reference)
{
    return reconcilePopsCoupling (tree, keys, reference);
}
} // namespace

CliController::CliController (const juce::StringArray& parameters)
    : CliController (parameters, Setup {})
{
}

CliController::CliController (const juce::StringArray& parameters, Setup setup)
    : console (setup.console != nullptr ? *setup.console : CliConsole::standard()),
      onExit (setup.onExit ? std::move (setup.onExit) : std::function<void (int)> (finishWithExitCode)),
      playHeadState (std::make_shared<qv_dsp::PlayHeadState>())
{
    auto outcome = CliCommandLine::parseArguments (parameters, console, applyPresetEnableCoupling,
                                                   Analysable::createDefaultParameterState(),
                                                   [] { return CliInterruption::hasSignalArrived(); });

    if (outcome.exitCode.has_value())
    {
        onExit (*outcome.exitCode);
        return;
    }

    // A signal stopped the walk of the input folder: an empty run, never started, takes the
    // signal on its way to interrupt() and ends the program as an interrupted run ends.
    if (outcome.interrupted)
    {
        run = std::make_unique<CliRun> (std::vector<CliPlanEntry> {}, -1.0, console, *this,
                                        [this] (int code) { onExit (code); }, setup.stallLimitMs);
        return;
    }

    options = std::move (outcome.options);

    if (options.waitForDebugger)
        waitForDebugger (console);

    // The WAVs of compressed inputs that killed runs and windows were decoding.
    WavTranscoder::removeLeftovers();

    run = std::make_unique<CliRun> (options.plan, options.sampleRate, console, *this,
                                    [this] (int code) { onExit (code); }, setup.stallLimitMs);

    std::weak_ptr<bool> controllerAlive = alive;
    juce::MessageManager::callAsync (
        [this, controllerAlive]
        {
            if (! controllerAlive.expired())
                startProcessing();
        });
}

CliController::~CliController()
{
    alive.reset();
    run.reset();
    releaseAnalysable();
    fileExporter.reset();

    // A machine used only from the command line would otherwise keep, for good, the hand-off
    // files of runs that were killed. The temporary folder's shorter rule is not applied: it
    // would take the files of a window that is working at the same time.
    tidyHandOffFolder();
}

void CliController::interrupt (int signalNumber)
{
    if (run != nullptr)
        run->interrupt (signalNumber);
}

std::vector<juce::File> CliController::takeCacheFoldersOfDroppedFiles()
{
    return std::exchange (cacheFoldersOfDroppedFiles, {});
}

void CliController::removeCacheFolders (const std::vector<juce::File>& folders)
{
    for (const auto& folder : folders)
        if (folder.isDirectory() && Analysable::isAcceptableCacheFolder (folder) && ! Analysable::isCacheFolderInUse (folder))
            folder.deleteRecursively();
}

void CliController::startProcessing()
{
    // Interrupted before the start (during the debugger wait): the signal, on its way to
    // interrupt(), ends the program without a file begun.
    if (CliInterruption::hasSignalArrived())
        return;

    fileExporter = std::make_unique<FileExporter> (this);
    run->start();
}

//==============================================================================
juce::Array<std::shared_ptr<Analysable>> CliController::getActiveAnalysables()
{
    juce::Array<std::shared_ptr<Analysable>> list;

    if (currentAnalysable != nullptr)
        list.add (currentAnalysable);

    return list;
}

juce::Array<ActivePlaybackRegion> CliController::getActivePlaybackRegions()
{
    juce::Array<ActivePlaybackRegion> list;

    if (currentAnalysable == nullptr)
        return list;

    ActivePlaybackRegion region;
    region.analysable = currentAnalysable;
    region.timelineStartSample = 0;
    region.timelineEndSample = juce::jmax ((juce::int64) 0, (juce::int64) (currentAnalysable->getLengthInSeconds()
                                                                            * outputSampleRate));
    region.analysableStartSample = 0;
    region.timeRatio = 1.0;
    list.add (region);
    return list;
}

juce::Array<ActivePlaybackRegion> CliController::getActivePlaybackRegionsOf (std::shared_ptr<Analysable> analysable)
{
    if (analysable != nullptr && analysable == currentAnalysable)
        return getActivePlaybackRegions();

    return {};
}

double CliController::getSampleRate()
{
    return outputSampleRate;
}

qv_dsp::PlayHeadState* CliController::getPlayHeadState()
{
    return playHeadState.get();
}

//==============================================================================
void CliController::startFile (const CliPlanEntry& entry, const qv_util::OpenedFile& input, double sampleRate, Callbacks callbacks)
{
    currentEntry = entry;
    currentCallbacks = std::move (callbacks);
    outputSampleRate = sampleRate;

    // A compressed input is decoded once, without its encoder delay and padding, into a
    // private WAV that the analysis and the exports read; what they read is held open from
    // the check on, so a rename or a deletion of the input changes nothing.
    const auto dry = WavTranscoder::transcodeAndHold (input);

    if (! dry.isOpen())
    {
        endFile ({ CliFileResult::Kind::couldNotCreateAnalysable, {} });
        return;
    }

    currentAnalysable = Analysable::create (entry.input.getFileNameWithoutExtension(), this, DryAudioFile (dry), juce::File());

    // An analysable without chunks would never be reported complete by the scheduler.
    if (currentAnalysable == nullptr || currentAnalysable->getChunks().isEmpty())
    {
        endFile ({ CliFileResult::Kind::couldNotCreateAnalysable, {} });
        return;
    }

    currentAnalysable->regionsOnly.exchange (options.regionsOnly);
    currentAnalysable->buildsDisplayData.store (false);

    applyRenderPreset (*currentAnalysable, options.preset);
    applyParameterOverrides();
    currentAnalysable->queueChunksInRange (std::nullopt);
}

void CliController::abandonFile()
{
    releaseAnalysable();
    currentCallbacks = {};
}

void CliController::releaseAnalysable()
{
    // Out of the member first: the manager tells the tree of each chunk it takes back at once,
    // and this controller, hearing of the failed file again, released it again from within.
    if (const auto released = std::exchange (currentAnalysable, nullptr))
    {
        if (isBeingAnalysed (*released))
            cacheFoldersOfDroppedFiles.push_back (released->getCacheFolder());
        released->removeFromAnalysisQueue();
    }
}

void CliController::applyParameterOverrides()
{
    juce::StringArray setKeys;

    for (const auto& [key, value] : options.parameterOverrides)
    {
        if (const auto* parameter = CliParameters::findParameter (key))
        {
            currentAnalysable->setParameterValue (*parameter, CliParameters::parameterValueFromText (*parameter, value),
                                                  ParameterChangeSource::user);
            setKeys.addIfNotAlreadyThere (key);
        }
    }

    juce::ValueTree reference;

    if (auto manager = currentAnalysable->getPresetFileManager())
        reference = manager->getLastReadPresetTree();

    // A deep copy keeps the values' types (an XML round trip would turn numbers into text).
    auto copy = currentAnalysable->getParameterState().createCopy();

    if (applyPresetEnableCoupling (copy, setKeys, reference))
        currentAnalysable->applyParameterValues (copy);
}

//==============================================================================
void CliController::analysisManagerStateChanged (AnalysisManager* manager, bool newResultsStored)
{
    if (currentAnalysable == nullptr || reporting)
        return;

    // The manager marks a failed analysable in a notification without results, so the flag
    // is looked at on every notification; otherwise the run would wait for nothing. Its error
    // text is this failure's: the manager sets it as it marks the analysable.
    if (currentAnalysable->inferenceFailed.load())
    {
        // A read of an input changed in place fails the analysis: the change is what to say.
        if (! endFileIfInputChanged())
            endFile ({ CliFileResult::Kind::analysisFailed, {},
                       manager != nullptr ? manager->getStatus().errorText : juce::String() });
        return;
    }

    if (! newResultsStored)
        return;

    if (currentCallbacks.progressed)
        currentCallbacks.progressed();

    if (isAnalysisComplete())
        reportFileResult();
}

bool CliController::isAnalysisComplete()
{
    if (getAnalysisManager() == nullptr || currentAnalysable == nullptr)
        return false;

    return ! isBeingAnalysed (*currentAnalysable);
}

void CliController::reportFileResult()
{
    const juce::ScopedValueSetter<bool> guard (reporting, true);
    const auto& entry = currentEntry;

    if (endFileIfInputChanged())
        return;

    entry.output.getParentDirectory().createDirectory();

    // An export that read an input changed under it writes nothing (FileExporter).
    if (! options.regionsOnly)
        if (const auto failed = writeAudioFiles (entry); failed != juce::File())
        {
            if (! endFileIfInputChanged())
                endFile ({ CliFileResult::Kind::couldNotWrite, failed, whyNotWritten (failed) });
            return;
        }

    if (entry.regions != juce::File())
    {
        entry.regions.getParentDirectory().createDirectory();

        if (! writeRegionsJson (entry.regions))
        {
            endFile ({ CliFileResult::Kind::regionsExportError, {} });
            return;
        }
    }

    endFile ({ CliFileResult::Kind::done, {} });
}

bool CliController::endFileIfInputChanged()
{
    if (currentAnalysable == nullptr || ! currentAnalysable->getDryAudio().hasChanged())
        return false;

    // Named by the input, not by the WAV a compressed one was decoded into.
    endFile ({ CliFileResult::Kind::inputChanged, {}, DryAudioFile::describeChange (currentEntry.input) });
    return true;
}

juce::File CliController::writeAudioFiles (const CliPlanEntry& entry)
{
    const double rate = options.sampleRate > 0.0 ? options.sampleRate : currentAnalysable->getFileSampleRate();
    const bool withNoise = entry.noise != juce::File();

    // The noise is written beside the output, into a name of its own that takes the noise's
    // place only once the output is there: a failed output still leaves the noise file as it
    // was, as when the two were written one after the other.
    juce::File noiseWritten;

    if (withNoise)
    {
        entry.noise.getParentDirectory().createDirectory();
        noiseWritten = entry.noise.getSiblingFile ("." + entry.noise.getFileNameWithoutExtension() + "."
                                                   + qv_util::randomLetters (8) + ".partial" + entry.noise.getFileExtension());
    }

    std::unique_ptr<FileExporter::Render> renders[2] = {
        fileExporter->prepareProcessedAudioFile ({}, entry.output, rate),
        withNoise ? fileExporter->prepareIsolatedNoiseFile ({}, noiseWritten, rate) : nullptr
    };
    juce::File written[2];

    // Each stream holds one block of its file, not the recording: side by side they take the
    // time of the longer one.
    qv_util::parallelFor (2, 2, [&] (int i)
                          {
                              if (renders[i] != nullptr)
                                  written[i] = renders[i]->write();
                          });

    // Here: the sources took the processed file's lock on this thread.
    for (auto& render : renders)
        render.reset();

    const auto outputFailed = written[0] == juce::File() || ! entry.output.existsAsFile();

    if (withNoise && (outputFailed || written[1] != noiseWritten || ! noiseWritten.replaceFileIn (entry.noise)))
    {
        noiseWritten.deleteFile();

        if (! outputFailed)
            return entry.noise;
    }

    return outputFailed ? entry.output : juce::File();
}

juce::String CliController::whyNotWritten (const juce::File& file)
{
    // The shape the exporter gave the file, asked of the save's own check of the volume: a
    // save that does not fit writes nothing, and only its log said so.
    const double rate = options.sampleRate > 0.0 ? options.sampleRate : currentAnalysable->getFileSampleRate();
    juce::int64 length = 0;
    int channels = 0;

    for (const auto& region : getActivePlaybackRegions())
    {
        const auto& analysable = *region.analysable;
        channels = juce::jmax (channels, (int) analysable.getNumChannels());
        length = juce::jmax (length, FileExporter::getOutputSampleRange (getSampleRate(), rate, analysable.getFileSampleRate(),
                                                                         analysable.getLengthInSamples(), region)
                                         .getEnd());
    }

    const auto room = qv_dsp::roomForAudioFile (file, length, channels);
    return room.fits() ? juce::String() : room.describeShortfall();
}

void CliController::endFile (CliFileResult result)
{
    // The analysable goes before the run moves on, so two never overlap.
    releaseAnalysable();
    auto callbacks = std::move (currentCallbacks);
    currentCallbacks = {};

    if (callbacks.finished)
        callbacks.finished (std::move (result));
}

bool CliController::writeRegionsJson (const juce::File& target) const
{
    if (currentAnalysable == nullptr)
        return false;

    CliRegionsJson document;
    const auto rate = currentAnalysable->getFileSampleRate();
    document.durationSeconds = rate > 0.0 ? (double) currentAnalysable->getLengthInSamples() / rate : 0.0;

    currentAnalysable->getEditedRegions (SectionRegionLane::Main)
        .forEachNode (
            [&] (const SectionRegionList::Node& node)
            {
                CliRegionsJson::Region region;
                region.section = node.value.getName();
                region.start = node.getStart();
                region.end = node.getEnd();

                if (node.value.isSibilance())
                    region.cut = node.value.isApplied();

                document.regions.push_back (region);
            });

    currentAnalysable->getEditedRegions (SectionRegionLane::Plosive)
        .forEachNode (
            [&] (const SectionRegionList::Node& node)
            {
                if (node.value.section != &bq_sections::lowend)
                    return;

                document.plosives.push_back ({ node.getStart(), node.getEnd(), node.value.analysisGainDb });
            });

    return document.writeTo (target);
}
