#pragma once

#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/processing/context/ChunkContext.h>
#include <Brisquel/processing/sibilance/SibilanceDetection.h>

#include <juce_core/juce_core.h>

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class AnalysableParameter;

/** Turns one analysed chunk into processed audio on a thread of its own. The scheduler makes
    one per chunk, hands it the chunk's snapshot and gets control back through two callbacks:
    onFinished when the chain of steps has run to its end, onError with the text of an error
    a step has just logged (the chain then goes on). Both are called on the processor's
    thread. Destroying the processor stops its thread (at the running step's next
    cancellation check) and calls neither callback; that is how a chunk is cancelled. A
    processor handles exactly one chunk. */
class AlgorithmicChunkProcessor : public juce::Thread
{
public:
    /** Thrown at a cancellation check once the thread has been asked to exit. */
    using CancelException = ChunkContext::CancelException;

    using Snapshot = AnalysableChunk::AnalysisData;

    /** Starts the thread at once. */
    AlgorithmicChunkProcessor (std::shared_ptr<Snapshot> data,
                               std::function<void()> onFinished,
                               std::function<void (const juce::String&)> onError);
    ~AlgorithmicChunkProcessor() override;

    void run() override;

    /** The chain of steps, in place on the snapshot. */
    void processChunk();

    /** Reads parameters from the snapshot's copy, so the whole chunk sees one set of values. */
    [[nodiscard]] std::function<juce::var (const AnalysableParameter&)> getParameterGetter() const;

    /** Samples of the processing buffer per 10 ms slice (the rate times 0.01f, truncated). */
    [[nodiscard]] static juce::int64 getSliceLength (double sampleRate) noexcept;

protected:
    /** Throws CancelException once the thread has been asked to exit. */
    void checkForCancellation() const;
    /** Logs the error and hands it to onError. */
    void reportError (const juce::String& message) const;

    [[nodiscard]] Snapshot& snapshot() noexcept { return *analysisData; }
    /** Null without a snapshot. */
    [[nodiscard]] ChunkContext* getContext() noexcept { return context.has_value() ? &*context : nullptr; }

private:
    /** The steps in turn, each only once no exit was asked for. */
    void runSteps (std::initializer_list<void (AlgorithmicChunkProcessor::*)()> steps);

    // The steps in the order they run.
    void clearLevelChanges();                 // 1
    void removeStaleDebugFiles();             // 2
    void prepareProcessingBuffer();           // 3
    void runSibilanceDetection();             // 4
    void detectSectionRegions();              // 5
    void rebuildSibilanceRegions();           // 6
    void updateSectionRegionFadeTimes();      // 7
    void detectPlosives();                    // 8: beside 1 to 13, when pops are heard
    void resetLevelling();                    // 9
    void reduceLowendResonances();            // 10
    void addRecoveredLowEnd();                // 11
    void updateLufsInfo();                    // 12
    void applyLowcut();                       // 13
    void processPlosives();                   // 14
    void processRide();                       // 15
    void processSections();                   // 16: breath, gate, sibilance
    void processMouthNoise();                 // 17
    void processLevelling();                  // 18
    void applyRideUserEdits();                // 19
    void applyListenReference();              // 20
    void limitOutputPeaks();                  // after 20: no sample past full scale
    void updateOverlapData();                 // 21
    void crossfadeOverlaps();                 // 23

    juce::AudioBuffer<float> lowEndBuffer;
    std::shared_ptr<Snapshot> analysisData;
    std::optional<SibilanceDetection> sibilanceDetection;
    std::function<void()> onFinished;
    std::function<void (const juce::String&)> onError;
    // Declared last: it refers to the snapshot and the callbacks above.
    std::optional<ChunkContext> context;

    JUCE_DECLARE_NON_COPYABLE (AlgorithmicChunkProcessor)
};
