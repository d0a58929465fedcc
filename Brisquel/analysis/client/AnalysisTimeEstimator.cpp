/*
 * Models one busy period, which lasts from the first queued or started stage until nothing is
 * pending or active, and derives progress and time left from it on request. startStage,
 * finishStage and setPendingWork change the model and open or close the period, while the getters
 * only read it against the caller's clock. finishStage turns measured durations into rates, and
 * these weigh both queued and running work. A chunk's stage must be started before an emptied
 * queue is reported: the other order closes the period and restarts progress from zero.
 */
#include "AnalysisTimeEstimator.h"

#include <algorithm>

namespace
{
// A running stage never counts as more than this share done, however long it takes.
constexpr double maxRunningShare = 0.95;
constexpr double stallSeconds = 2.0;
} // namespace

AnalysisTimeEstimator::AnalysisTimeEstimator (double inferenceRate, double algorithmicRate)
    : rate { inferenceRate, algorithmicRate }
{
}

bool AnalysisTimeEstimator::hasWork() const noexcept
{
    return ! pending.empty() || stages[0].active || stages[1].active;
}

double AnalysisTimeEstimator::expected (int stage) const noexcept
{
    return std::max (stages[stage].audioSeconds, 0.0) * rate[stage];
}

double AnalysisTimeEstimator::done (int stage, double now) const noexcept
{
    const auto e = expected (stage);
    if (e <= 0.0)
        return 0.0;
    // At 10 s of audio and a rate of 0.4, 4 s are expected: 3 s in, 3 s count as done, but after
    // 10 s only 3.8 do. A clock before the start counts as 0.
    return std::min (maxRunningShare, std::max (now - stages[stage].startTime, 0.0) / e) * e;
}

// The learned rates are kept, so a new period projects with what earlier ones measured.
void AnalysisTimeEstimator::startBusyPeriod (double now)
{
    running = true;
    busySeconds = 0.0;
    completedStages = 0;
    periodStart = lastActivity = now;
}

void AnalysisTimeEstimator::endBusyPeriod()
{
    running = false;
    finished = true;
    // The keys are bare addresses: one left here could match a later chunk allocated at the same
    // place.
    inferredChunks.clear();
}

void AnalysisTimeEstimator::startStage (int stage, double audioSeconds, double now, AnalysableChunk* chunk)
{
    if (! isStage (stage))
        return;

    bool followsInference = false;
    // Erasing uses the key up, so repeating stage 1 alone for this chunk does not count inference
    // again.
    if (stage == 1 && chunk != nullptr)
        followsInference = inferredChunks.erase (chunk) > 0;

    stages[stage] = { audioSeconds, now, chunk, followsInference, true };

    if (! running && hasWork())
        startBusyPeriod (now);
    else
        lastActivity = now;
}

void AnalysisTimeEstimator::finishStage (int stage, bool succeeded, double now)
{
    if (! isStage (stage) || ! stages[stage].active)
        return;

    auto& record = stages[stage];
    if (succeeded)
    {
        ++completedStages;
        if (stage == 0 && record.chunk != nullptr)
            inferredChunks.insert (record.chunk);

        const auto elapsed = now - record.startTime;
        busySeconds += std::max (elapsed, 0.0);
        if (record.audioSeconds > 0.0 && elapsed > 0.0)
        {
            const auto measured = elapsed / record.audioSeconds;
            // The first measurement replaces the initial guess; later ones are blended in, so 0.5
            // followed by a measured 1.0 gives 0.65.
            rate[stage] = rateMeasured[stage] ? 0.7 * rate[stage] + 0.3 * measured : measured;
            rateMeasured[stage] = true;
        }
    }

    // Must precede the hasWork check, which would otherwise still see this stage and keep the
    // period open.
    record.active = false;
    lastActivity = now;

    if (running && ! hasWork())
        endBusyPeriod();
}

void AnalysisTimeEstimator::setPendingWork (const std::vector<PendingWork>& work, double now)
{
    pending = work;
    if (! running && hasWork())
        startBusyPeriod (now);
    if (running && ! hasWork())
        endBusyPeriod();
}

AnalysisTimeEstimator::Summary AnalysisTimeEstimator::getSummary (double now) const
{
    Summary summary;
    summary.running = running;
    summary.finished = finished;

    if (! running)
    {
        summary.progress = finished ? 1.0 : 0.0;
        return summary;
    }

    double remaining = 0.0;
    // At the initial rates, 10 s of queued audio adds 4.5 s with inference and 0.5 s without.
    for (const auto& work : pending)
        remaining += std::max (work.audioSeconds, 0.0) * ((work.needsInference ? rate[0] : 0.0) + rate[1]);

    double doneSeconds = busySeconds;
    for (int s = 0; s < 2; ++s)
    {
        if (! stages[s].active)
            continue;
        const auto d = done (s, now);
        doneSeconds += d;
        remaining += expected (s) - d;
    }

    const auto total = doneSeconds + remaining;
    summary.progress = total > 0.0 ? std::clamp (doneSeconds / total, 0.0, 1.0) : 0.0;
    summary.remainingChunks = static_cast<juce::int32> (pending.size()) + (stages[1].active ? 1 : 0);

    const auto wall = now - periodStart;
    // Scales work to wall time, since overlapping stages do more than a second of work per second:
    // 20 s done in 10 s with 30 s remaining gives 15 s.
    if (completedStages > 0 && wall > 0.0 && doneSeconds > 0.0)
        summary.secondsLeft = remaining * wall / doneSeconds;

    summary.stalled = ! stages[0].active && ! stages[1].active && now - lastActivity > stallSeconds;
    return summary;
}

std::optional<double> AnalysisTimeEstimator::getStageProgress (int stage, double now) const
{
    if (! isStage (stage) || ! stages[stage].active)
        return std::nullopt;

    const auto audio = std::max (stages[stage].audioSeconds, 0.0);
    const auto e0 = audio * rate[0];
    const auto e1 = audio * rate[1];

    double numerator = 0.0, denominator = 0.0;
    if (stage == 0)
    {
        numerator = done (0, now);
        denominator = e0 + e1;
    }
    else if (stages[1].followsInference)
    {
        // Inference counts in full here, so the chunk's bar continues from stage 0 instead of
        // starting over.
        numerator = e0 + done (1, now);
        denominator = e0 + e1;
    }
    else
    {
        numerator = done (1, now);
        denominator = e1;
    }

    return denominator > 0.0 ? std::clamp (numerator / denominator, 0.0, 1.0) : 0.0;
}

juce::String AnalysisTimeEstimator::formatTimeLeft (double seconds)
{
    if (seconds < 60.0)
        return "Less than a minute";

    if (seconds < 180.0)
    {
        // Rounds to tens of seconds before splitting, so 179 becomes 180 and reads "About 3 min",
        // never 60 leftover seconds.
        const int t = 10 * juce::roundToInt (seconds / 10.0);
        const int minutes = t / 60;
        const int rest = t % 60;
        juce::String text ("About " + juce::String (minutes) + " min");
        if (rest > 0)
            text << " " << rest << " s";
        return text;
    }

    return "About " + juce::String (juce::roundToInt (seconds / 60.0)) + " min";
}
