#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <set>
#include <vector>

class AnalysableChunk;

/** Turns the scheduler's bookkeeping into the progress the user sees: overall progress,
    chunks still to do, seconds left and each running chunk's progress. Every chunk passes
    stage 0 (inference) and stage 1 (algorithmic processing); the estimator learns per stage
    how many seconds of work one second of audio costs and projects the queued work with
    those rates. Times are seconds given by the caller. No lock of its own: the scheduler
    calls it on the message thread under its lock. */
class AnalysisTimeEstimator
{
public:
    struct PendingWork
    {
        double audioSeconds = 0.0;
        bool needsInference = false;
    };

    struct Summary
    {
        bool running = false;
        bool stalled = false;
        bool finished = false;
        double progress = 0.0;
        juce::int32 remainingChunks = 0;
        std::optional<double> secondsLeft;
    };

    static constexpr double initialInferenceRate = 0.4;
    static constexpr double initialAlgorithmicRate = 0.05;

    AnalysisTimeEstimator() = default;
    AnalysisTimeEstimator (double inferenceRate, double algorithmicRate);

    /** `chunk` is only a key: the estimator never dereferences it. */
    void startStage (int stage, double audioSeconds, double now, AnalysableChunk* chunk);
    /** A stage that failed or was cancelled changes no rate and no busy time. */
    void finishStage (int stage, bool succeeded, double now);
    void setPendingWork (const std::vector<PendingWork>& work, double now);

    [[nodiscard]] Summary getSummary (double now) const;
    [[nodiscard]] std::optional<double> getStageProgress (int stage, double now) const;
    [[nodiscard]] double getRate (int stage) const noexcept { return isStage (stage) ? rate[stage] : 0.0; }

    /** "Less than a minute", "About 1 min 40 s", "About 3 min". */
    [[nodiscard]] static juce::String formatTimeLeft (double seconds);

private:
    struct StageRecord
    {
        double audioSeconds = 0.0;
        double startTime = 0.0;
        AnalysableChunk* chunk = nullptr;
        bool followsInference = false;
        bool active = false;
    };

    static bool isStage (int stage) noexcept { return stage == 0 || stage == 1; }
    [[nodiscard]] bool hasWork() const noexcept;
    [[nodiscard]] double expected (int stage) const noexcept;
    [[nodiscard]] double done (int stage, double now) const noexcept;
    void startBusyPeriod (double now);
    void endBusyPeriod();

    std::vector<PendingWork> pending;
    StageRecord stages[2];
    double rate[2] { initialInferenceRate, initialAlgorithmicRate };
    bool rateMeasured[2] { false, false };
    bool running = false;
    bool finished = false;
    double periodStart = 0.0, lastActivity = 0.0, busySeconds = 0.0;
    juce::int32 completedStages = 0;
    std::set<AnalysableChunk*> inferredChunks;
};
