/*
 * Takes a request's audio through its steps in order: startRun checks it and makes the working
 * copy, runSteps hands the steps one by one to runStep, and the results gather in the Run until
 * runInferencePipeline moves the finished ones out. Isolation and Bandwidth rewrite the working
 * audio, so a later step works on what they left, while Detection and Pitch only read it. The
 * models belong to the pipeline and outlive a run, though the bandwidth models may be dropped
 * early to free video memory. A std::exception ends the run through guarded; a Bandwidth step that
 * cannot use the graphics card only adds a warning.
 */
#include "InferencePipeline.h"

#include "../gpu/GpuLock.h"

#include <CrashReporting.h>
#include <ScopedTimer.h>
#include <qv_dsp/qv_dsp.h>
#include <qv_ml/qv_ml.h>
#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <sstream>

namespace
{
// In the unit of Environment::freeVideoMemoryMB. With less than this free, or an unknown amount,
// the first Isolation step drops bandwidth models held on the graphics card before it loads its
// own.
constexpr uint64_t isolationHeadroomMb = 2500;
// The five-model set, told by the presence of 5.onnx, needs less free memory than the four-model
// set. With 3000 MB free the first is loaded and the second is skipped.
constexpr uint64_t bandwidthMemoryFiveModelsMb = 2012;
constexpr uint64_t bandwidthMemoryFourModelsMb = 5212;
constexpr int gpuFailureLimit = 2;

// These texts reach the user through the run's warning. Those that say "for this block" describe a
// state that the next block checks afresh; failedForGoodWarning rests on a failure count that
// nothing here lowers.
const char* const busyWarning = "Recover Highs and Recover Lowend were skipped for this block: other Brisquel instances kept the graphics card busy.";
const char* const failedForGoodWarning = "Recover Highs and Recover Lowend were skipped: they need the graphics card, which failed while running them.";
const char* const noDirectMLWarning = "Recover Highs and Recover Lowend were skipped: they need a graphics card that supports DirectML.";
const char* const gpuFailedWarning = "Recover Highs and Recover Lowend were skipped for this block: the graphics card failed while running them.";
const char* const invalidResultWarning = "Recover Highs and Recover Lowend were skipped for this block: they produced an invalid result.";

juce::String streamText (double value)
{
    // A default stream keeps six significant digits, so 1234.5678 becomes "1234.57".
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

/** Logs "<step> step took <ms>ms - found <count> <what>" as it ends. */
ScopedTimer stepTimer (const char* step, std::function<int()> count, const char* what)
{
    // The count is asked for when the timer ends, not when it is made, because the step has no
    // result yet at that point. Whatever count refers to must therefore outlive the timer; step
    // and what are kept as bare pointers, which suits string literals.
    return ScopedTimer ("", [step, count = std::move (count), what] (int64_t ms)
                        {
                            qv_util::logInfo (juce::String (step) + " step took " + juce::String ((juce::int64) ms) + "ms - found "
                                              + juce::String (count()) + " " + what);
                        });
}

/** A copy of the working audio, keeping a cleared buffer cleared. */
void copyInto (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source)
{
    destination.makeCopyOf (source);
}
} // namespace

InferencePipeline::Environment InferencePipeline::defaultEnvironment()
{
    return { qv_util::folders::getModelsFolder(),
             [] { return qv_ml::findBestDirectMLAdapter().index >= 0; },
             [] { return qv_ml::getFreeVideoMemoryMB(); },
             [] (const juce::String& type, const juce::String& message) { crash_reporting::reportExceptionToCrashService (type, message); },
             GpuLock::defaultTimeoutMs };
}

InferencePipeline::InferencePipeline() : InferencePipeline (defaultEnvironment()) {}

InferencePipeline::InferencePipeline (Environment env) : environment (std::move (env))
{
    // Reads the member, since env has been moved from. This replaces the default folder of
    // BandwidthSettings, so that an environment with its own models folder also decides where the
    // bandwidth models come from.
    bandwidthSettings.modelFolder = environment.modelsFolder.getChildFile ("605");
}

// Has to be defined in this file: the header only forward-declares the processors, and unique_ptr
// needs the complete types to delete them.
InferencePipeline::~InferencePipeline()
{
    pitchProcessor.reset();
    bandwidthProcessor.reset();
    separationProcessor.reset();
    detectionProcessor.reset();
}

juce::File InferencePipeline::modelFile (const juce::String& name) const
{
    return environment.modelsFolder.getChildFile (name);
}

// Copies the louder channel of a stereo buffer over one that is practically silent. Mono and
// multichannel buffers are left alone, and so is a buffer where both channels are silent.
void InferencePipeline::replaceSilentChannel (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() != 2)
        return;

    const int n = buffer.getNumSamples();
    float rms[2] = { 0.0f, 0.0f };

    // A cleared or empty buffer keeps both levels at 0, which also avoids a division by zero
    // samples; the test below then finds no louder channel to copy.
    if (! buffer.hasBeenCleared() && n > 0)
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto* data = buffer.getReadPointer (c);
            double sum = 0.0;

            for (int i = 0; i < n; ++i)
                sum += (double) (data[i] * data[i]);

            rms[c] = (float) std::sqrt (sum / n);
        }
    }

    // The two limits are about 0.00316 (-50 dB, relative to the other channel) and 0.0000316 (-90
    // dB, absolute).
    const float ratio = std::pow (10.0f, -2.5f);
    const float floor = std::pow (10.0f, -4.5f);

    for (int c = 0; c < 2; ++c)
    {
        const int other = 1 - c;

        // Both limits must be undercut. With the other channel at 0.1, a channel at 0.00001 is
        // below 0.000316 and below the floor, so it is replaced. With the other at 0.001 the
        // relative limit is 0.00000316, and the same channel is kept as quiet but real content.
        if (rms[other] > 0.0f && rms[c] < ratio * rms[other] && rms[c] < floor)
        {
            buffer.copyFrom (c, 0, buffer, other, 0, n);
            qv_util::logInfo ("Channel " + juce::String (c) + " is silent - processing channel " + juce::String (other) + " as mono");
            return;
        }
    }
}

// Loads the step's processor if the pipeline does not hold one, and otherwise returns at once. A
// set-up that throws leaves the member null, and the exception goes on to the caller: runStep
// passes it to guarded, while runBandwidthIfPossible keeps GpuUnavailableException for itself.
void InferencePipeline::ensureModelsForStep (InferenceStep step)
{
    switch (step)
    {
        case InferenceStep::Isolation:
        {
            if (separationProcessor != nullptr)
                return;

            qv_ml::DemucsConfig config;
            config.modelPath = modelFile ("593.ort").getFullPathName();
            config.numSources = 1;
            config.numChannels = 2;
            config.sampleRate = 44100;
            config.segmentSeconds = 6;
            config.targetLoudnessDb = -25.0f;
            config.overlapSeconds = 0.5f;
            config.highPassOutput = false;
            config.useGpu = true;
            config.optimiseGraphOnGpu = false;
            config.directMlSelfCheck = true;
            config.requiredVideoMemoryMb = 2500;

            // Kept only once set up: a processor whose model failed to load is made again by
            // the next Isolation step instead of failing every later one.
            auto processor = std::make_unique<qv_ml::DemucsProcessor>();
            processor->setup (config);
            separationProcessor = std::move (processor);
            return;
        }

        case InferenceStep::Bandwidth:
        {
            if (bandwidthProcessor != nullptr)
                return;

            // The config is filled only when a processor is made. A change to these settings has
            // no effect on a processor already held until that one is released.
            const auto& s = bandwidthSettings;
            qv_ml::BandwidthExtensionConfig config;
            config.lowsModelPath = s.modelFolder.getChildFile ("1.onnx").getFullPathName();
            config.encoderModelPath = s.modelFolder.getChildFile ("2.onnx").getFullPathName();
            config.decoderModelPath = s.modelFolder.getChildFile ("3.onnx").getFullPathName();
            config.highsModelPath = s.modelFolder.getChildFile ("4.onnx").getFullPathName();

            // Optional model: without the file the path keeps the config's default. The same file
            // decides how much free memory runBandwidthIfPossible asks for.
            if (s.modelFolder.getChildFile ("5.onnx").exists())
                config.mapperModelPath = s.modelFolder.getChildFile ("5.onnx").getFullPathName();

            config.useDirectML = bandwidthOnGpu;
            config.verifyGpuOutput = bandwidthOnGpu;
            config.cutoffOverrideHz = s.cutoffOverrideHz;

            // An override that is not set leaves the config's own default in place.
            if (s.expanderDepthDbOverride)
                config.expanderDepthDb = *s.expanderDepthDbOverride;

            config.codecWindowSamples = s.codecWindowSamplesOverride.value_or (0);

            if (s.chunkSecondsOverride)
                config.chunkSeconds = *s.chunkSecondsOverride;

            if (s.chunkContextSecondsOverride)
                config.chunkContextSeconds = *s.chunkContextSecondsOverride;

            auto processor = std::make_unique<qv_ml::BandwidthExtensionProcessor>();
            processor->setup (config);
            bandwidthProcessor = std::move (processor);
            return;
        }

        case InferenceStep::Detection:
        {
            if (detectionProcessor != nullptr)
                return;

            qv_ml::DetectionModelConfig config;
            config.modelPath = modelFile ("482.onnx").getFullPathName();
            auto processor = std::make_unique<qv_ml::DetectionModelProcessor>();
            processor->setup (config);
            detectionProcessor = std::move (processor);
            return;
        }

        case InferenceStep::Pitch:
        {
            if (pitchProcessor != nullptr)
                return;

            // prepare reports a model that cannot be loaded; such a processor is not kept.
            auto processor = std::make_unique<qv_ml::CrepeProcessor>();
            processor->prepare (modelFile ("826.onnx").getFullPathName());
            pitchProcessor = std::move (processor);
            return;
        }

        default:
            return;
    }
}

// Returns true only when the buffer holds a finished extension. On false, stepWarning has the
// reason and the run can go on with the audio as it was. Errors other than an unavailable card or
// a non-finite result are thrown on and end the run. The device is chosen only while no processor
// exists, so bandwidthOnGpu keeps describing the one that is held.
bool InferencePipeline::runBandwidthIfPossible (juce::AudioBuffer<float>& buffer, double sampleRate, bool gpuAllowed, juce::String& stepWarning)
{
    // Without a graphics adapter the step runs on the CPU, as the settings' useGpu false
    // runs it: the lock's outcome, the card's failures and its memory do not concern it.
    if (bandwidthProcessor == nullptr)
        bandwidthOnGpu = bandwidthSettings.useGpu && environment.graphicsAdapterReported && environment.graphicsAdapterReported();

    if (bandwidthOnGpu)
    {
        if (! gpuAllowed)
        {
            stepWarning = busyWarning;
            qv_util::logWarning ("Bandwidth step skipped: " + stepWarning);
            return false;
        }

        // Failures are counted over the life of the pipeline, not per run. After the first one the
        // next block tries again with a new processor; after the second, later blocks stop here
        // without loading anything.
        if (bandwidthGpuFailures >= gpuFailureLimit)
        {
            stepWarning = failedForGoodWarning;
            return false;
        }

        // Memory is checked only before loading: models already held have taken their share, and
        // counting the remainder against the full need would refuse them wrongly.
        if (bandwidthProcessor == nullptr && ! bandwidthSettings.codecWindowSamplesOverride.has_value())
        {
            const auto free = environment.freeVideoMemoryMB ? environment.freeVideoMemoryMB() : std::optional<uint64_t>();
            const auto needed = bandwidthSettings.modelFolder.getChildFile ("5.onnx").existsAsFile() ? bandwidthMemoryFiveModelsMb
                                                                                                    : bandwidthMemoryFourModelsMb;

            // An unknown amount is treated as a card that cannot be used, not as zero megabytes,
            // and gets its own warning.
            if (! free.has_value())
            {
                stepWarning = noDirectMLWarning;
                qv_util::logWarning ("Bandwidth step skipped: " + stepWarning);
                return false;
            }

            if (*free < needed)
            {
                stepWarning = "Recover Highs and Recover Lowend were skipped: they need " + juce::String ((juce::uint64) needed)
                              + " MB of free video memory on your graphics card, " + juce::String ((juce::uint64) *free)
                              + " MB are free. Close other applications that use the graphics card, then reopen the project to try again.";
                qv_util::logWarning ("Bandwidth step skipped: " + stepWarning);
                return false;
            }

            qv_util::logInfo ("Bandwidth step: " + juce::String ((juce::uint64) *free) + " MB of video memory free");
        }
    }

    try
    {
        ensureModelsForStep (InferenceStep::Bandwidth);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        bool finite = true;

        // The result only counts when every channel of it came out finite. A part that did not
        // throws, which leaves the block as it was: the processor leaves a part it fails on
        // unchanged, and a stereo block's copies are taken only when both succeed. The
        // processor mixes a part's channels to one, so each channel of a stereo block goes on
        // a copy of one channel.
        struct NonFiniteExtension
        {
        };

        try
        {
            qv_dsp::processKeepingStereo (
                buffer,
                [&] (juce::AudioBuffer<float>& part)
                {
                    if (! bandwidthProcessor->process (part, sampleRate))
                        throw NonFiniteExtension();
                },
                qv_dsp::StereoCopies::sideBySide, qv_dsp::CopyChannels::one);
        }
        catch (const NonFiniteExtension&)
        {
            finite = false;
        }

        // Runs after a non-finite result too, so that the working memory is given back whether or
        // not the block counts. The models stay loaded.
        bandwidthProcessor->releaseWorkingMemory();
        qv_util::logInfo ("Bandwidth step completed in " + streamText (juce::Time::getMillisecondCounterHiRes() - start) + "ms");

        // An invalid result is not counted as a failure of the card, and the processor is kept for
        // the next block.
        if (! finite)
        {
            stepWarning = invalidResultWarning;
            qv_util::logWarning ("Bandwidth step skipped: " + stepWarning);
            return false;
        }

        return true;
    }
    catch (const qv_ml::GpuUnavailableException& e)
    {
        // A processor whose card failed is not used again. Since the member is now null, the next
        // block chooses the device and checks the memory anew.
        bandwidthProcessor.reset();
        ++bandwidthGpuFailures;
        qv_util::logWarning ("Bandwidth step skipped (" + juce::String (bandwidthGpuFailures) + "): " + juce::String (e.what()));
        stepWarning = gpuFailedWarning;
        return false;
    }
}

// Ends a run by filling its error, which is what runSteps looks at before each step. The text
// differs by cause: a model that cannot be loaded brings a report on its path, any other
// std::exception gets failurePrefix.
template <typename Work>
void InferencePipeline::guarded (Run& run, Work&& work)
{
    auto& error = run.error;

    try
    {
        work();
    }
    catch (const qv_ml::QuorvaneModelLoadException& e)
    {
        const auto path = e.modelPath;
        const auto diagnostic = "Model load error for: " + path + "\n" + qv_util::PathReport::build (juce::File (path)).toString (0);
        qv_util::logError (diagnostic);
        error = "QuorvaneModelLoadException: " + juce::String (e.what()) + "\n" + diagnostic;

        const bool isDetectionModel = juce::File (path) == modelFile ("482.onnx");

        // Loading is tried again on each request, so a missing detection model would send a crash
        // report each time. It is reported once per pipeline, while the run's error is filled
        // every time. Other models are reported at each failure.
        if (! (isDetectionModel && detectionLoadErrorReported) && environment.reportException)
            environment.reportException ("ModelLoadException", error);

        if (isDetectionModel)
            detectionLoadErrorReported = true;
    }
    catch (const std::exception& e)
    {
        error = failurePrefix + juce::String (e.what());
        qv_util::logError (error);

        if (environment.reportException)
            environment.reportException ("InferenceException", error);
    }
}

void InferencePipeline::runInferencePipeline (const juce::AudioBuffer<float>& input,
                                              juce::AudioBuffer<float>& isolationOut,
                                              juce::AudioBuffer<float>& bandwidthOut,
                                              std::shared_ptr<qv_sedtools::LabelLane>& labels,
                                              juce::Array<float>& pitch,
                                              double sampleRate,
                                              const juce::Array<InferenceStep>& steps,
                                              juce::String& error,
                                              juce::String& warning)
{
    auto run = startRun (input, sampleRate, steps);
    runSteps (run, steps.size());

    // Only finished results are moved, so an output whose step failed, was skipped or was not
    // asked for keeps what the caller passed in.
    if (run.isolationDone)
        isolationOut = std::move (run.isolation);

    if (run.bandwidthDone)
        bandwidthOut = std::move (run.bandwidth);

    if (run.labelsDone)
        labels = std::move (run.labels);

    if (run.pitchDone)
        pitch = std::move (run.pitch);

    // Assigned in any case, which clears texts left from an earlier call.
    error = run.error;
    warning = run.warning;
}

bool InferencePipeline::onlyReads (InferenceStep step)
{
    return step == InferenceStep::Detection || step == InferenceStep::Pitch;
}

// Walks back from the end while the steps only read. { Isolation, Detection, Pitch } gives 1; {
// Isolation, Detection, Bandwidth } gives 3, because the Detection there must finish before
// Bandwidth changes the audio; { Detection } gives 0.
int InferencePipeline::readingStepsFrom (const juce::Array<InferenceStep>& steps)
{
    int from = steps.size();

    while (from > 0 && onlyReads (steps[from - 1]))
        --from;

    return from;
}

// For { Detection, Isolation, Pitch } the closing readers begin at 2, and with that as end the
// Detection at 0 makes this true. An end beyond the list is harmless.
bool InferencePipeline::readsBefore (const juce::Array<InferenceStep>& steps, int end)
{
    for (int i = 0; i < end && i < steps.size(); ++i)
        if (onlyReads (steps[i]))
            return true;

    return false;
}

InferencePipeline::Run InferencePipeline::startRun (const juce::AudioBuffer<float>& input, double sampleRate,
                                                    const juce::Array<InferenceStep>& steps)
{
    Run run;
    run.steps = steps;
    run.sampleRate = sampleRate;

    // The checks run inside guarded, so a refused request comes back as a Run with its error set,
    // and runSteps then does nothing with it.
    guarded (run,
             [&]
             {
                 if (input.getNumChannels() < 1 || input.getNumSamples() < 1)
                     throw std::runtime_error ("Input buffer is empty");

                 if (steps.isEmpty())
                     throw std::runtime_error ("No inference steps specified in the input message");

                 // Written as a negated comparison so that NaN, which is not greater than
                 // anything, is refused as well; isfinite then catches infinity.
                 if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
                     throw std::runtime_error ("Invalid sample rate " + juce::String (sampleRate).toStdString());

                 qv_util::logInfo ("Running inference pipeline - " + juce::String (steps.size()) + " steps on "
                                   + juce::String (input.getNumChannels()) + "ch, " + juce::String (input.getNumSamples()) + " samples");

                 run.working.makeCopyOf (input);

                 // Done once on the working copy, before any step: all steps see the repaired
                 // channel and the caller's input stays untouched.
                 if (run.working.getNumChannels() == 2)
                     replaceSilentChannel (run.working);
             });

    return run;
}

// Goes on from where the last call stopped, so calls with end 1 and then 3 run step 0 and then
// steps 1 and 2. An end at or before nextStep runs nothing.
void InferencePipeline::runSteps (Run& run, int end)
{
    end = juce::jmin (end, run.steps.size());

    while (run.error.isEmpty() && run.nextStep < end)
    {
        // The position moves on before the step runs, so a step that fails is not run a second
        // time.
        const auto step = run.steps[run.nextStep++];
        guarded (run, [&] { runStep (run, step); });

        // Logged by whichever call finishes the last step, and also when a Bandwidth step was
        // skipped, since a skip is not an error.
        if (run.error.isEmpty() && run.nextStep == run.steps.size())
            qv_util::logInfo ("Inference completed successfully");
    }
}

// The pointer belongs to the run and stays valid until the next Isolation or Bandwidth step drops
// the copy. Null means that the caller has to use the working audio at its own rate.
const qv_ml::Resampled16kCopy* InferencePipeline::get16kCopy (Run& run) const
{
    // Detection and pitch both read the audio at 16 kHz: when both run, one copy serves
    // them. Made when the first of them runs, after the steps that change the audio.
    if (! (run.steps.contains (InferenceStep::Detection) && run.steps.contains (InferenceStep::Pitch)))
        return nullptr;

    if (! run.copy16kMade)
    {
        auto copy = qv_ml::Resampled16kCopy::make (run.working, run.sampleRate);
        run.copy16k = copy ? std::make_shared<const qv_ml::Resampled16kCopy> (std::move (*copy)) : nullptr;
        // Set even when no copy could be made, so the second reader does not repeat a failed
        // attempt.
        run.copy16kMade = true;
    }

    return run.copy16k.get();
}

// Carries out one step on the working audio. A result's done flag is set only after the result is
// stored, so a step that throws leaves its flag false.
void InferencePipeline::runStep (Run& run, InferenceStep step)
{
    auto& working = run.working;
    const auto sampleRate = run.sampleRate;
    auto& warning = run.warning;
    // Lives to the end of the call, so loading, processing and any release of models all happen
    // under it, and an exception gives it back too.
    std::optional<GpuLock> lock;

    if (step == InferenceStep::Isolation || step == InferenceStep::Bandwidth)
    {
        // The step is about to change the audio, which would make the copy stale. In { Detection,
        // Isolation, Pitch } Detection makes one copy and Pitch a second one from the isolated
        // audio.
        run.copy16kMade = false;
        run.copy16k = nullptr;
        lock.emplace (environment.gpuLockTimeoutMs);
    }

    switch (step)
    {
        case InferenceStep::Isolation:
        {
            // Matters only before the isolation model is loaded, and only for bandwidth models on
            // the graphics card. With 2400 MB free they are released, with 2500 MB they stay. A
            // Bandwidth step later in the run loads them again.
            if (separationProcessor == nullptr && bandwidthProcessor != nullptr && bandwidthOnGpu)
            {
                const auto free = environment.freeVideoMemoryMB ? environment.freeVideoMemoryMB() : std::optional<uint64_t>();

                if (! free.has_value() || *free < isolationHeadroomMb)
                {
                    qv_util::logInfo ("Releasing the bandwidth extension's models for isolation: "
                                      + juce::String ((juce::uint64) free.value_or (0)) + " MB of video memory free");
                    bandwidthProcessor.reset();
                }
            }

            ensureModelsForStep (InferenceStep::Isolation);
            // Started after the model is there, so the time of a first load is not counted as
            // processing.
            const ScopedTimer timer ("Isolation step");
            qv_dsp::processKeepingStereo (
                working, [&] (juce::AudioBuffer<float>& part) { separationProcessor->process (part, sampleRate); },
                qv_dsp::StereoCopies::sideBySide);
            // What the step keeps for the next block would sit beside the next steps' own.
            separationProcessor->releaseWorkingMemory();
            // A copy and not a move, because the following steps go on with the working audio.
            // With Bandwidth next, this output stays the isolated audio without the extension.
            copyInto (run.isolation, working);
            run.isolationDone = true;
            break;
        }

        case InferenceStep::Bandwidth:
        {
            juce::String stepWarning;

            // The lock was taken above for this step, so it can be dereferenced. Its outcome only
            // counts when the models run on the graphics card.
            if (runBandwidthIfPossible (working, sampleRate, lock->canUseGpu(), stepWarning))
            {
                copyInto (run.bandwidth, working);
                run.bandwidthDone = true;
            }
            else
            {
                if (warning.isNotEmpty())
                    warning << "\n\n";
                warning << stepWarning;
            }

            // Models on the CPU hold no video memory that the waiting worker needs.
            if (bandwidthProcessor != nullptr && bandwidthOnGpu && GpuLock::hasWaiters())
            {
                qv_util::logInfo ("Releasing the bandwidth extension's models: another Brisquel process waits for the GPU");
                bandwidthProcessor.reset();
            }

            break;
        }

        case InferenceStep::Detection:
        {
            ensureModelsForStep (InferenceStep::Detection);
            auto& labels = run.labels;
            const auto timer = stepTimer ("Detection", [&labels] { return labels != nullptr ? labels->getNumLabels() : 0; }, "labels");
            // The shared copy fits only a model that works at its rate. For another rate it is not
            // even made, and the processor gets the working audio together with its sample rate.
            const auto* shared = detectionProcessor->getConfig().sampleRate == qv_ml::Resampled16kCopy::rate ? get16kCopy (run)
                                                                                                                : nullptr;
            labels = shared != nullptr ? detectionProcessor->runInferenceOnResampled (shared->channelZero)
                                       : detectionProcessor->runInference (working, sampleRate);
            run.labelsDone = true;
            break;
        }

        case InferenceStep::Pitch:
        {
            ensureModelsForStep (InferenceStep::Pitch);
            auto& pitch = run.pitch;
            const auto timer = stepTimer ("Pitch", [&pitch] { return pitch.size(); }, "pitch values");
            if (const auto* shared = get16kCopy (run))
            {
                pitch = pitchProcessor->processAt16k (shared->mix);
            }
            else
            {
                // The block only points into the working buffer, so nothing is copied, and the
                // buffer must stay as it is until process returns.
                const juce::dsp::AudioBlock<const float> block (working.getArrayOfReadPointers(), (size_t) working.getNumChannels(),
                                                                (size_t) working.getNumSamples());
                pitch = pitchProcessor->process (block, sampleRate);
            }
            run.pitchDone = true;
            break;
        }

        default:
            break;
    }
}
