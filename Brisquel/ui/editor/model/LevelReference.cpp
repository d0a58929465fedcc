/*
 * Estimates a reference level from the frame levels of a clip's chunks. Histograms per chunk are
 * summed into two totals, one for chunks with data and one for those counted as analysed, and a
 * high percentile is read from one of them. The state carries over between updates, so just the
 * chunks whose data changed are measured again. Once enough chunks are counted the result stays
 * put until a reset.
 */
#include "LevelTable.h"

#include <algorithm>
#include <cmath>

namespace bq_ui::timeline
{
namespace
{
// A sign of -1 takes out a histogram added earlier, so one chunk can be replaced without summing
// the others again.
void addInto (LevelReferenceEstimator::Histogram& target, const LevelReferenceEstimator::Histogram& histogram, int sign)
{
    if (target.empty())
        target.assign (LevelReferenceEstimator::binCount, 0);
    for (size_t k = 0; k < histogram.size() && k < target.size(); ++k)
        target[k] += sign * histogram[k];
}
} // namespace

LevelReferenceEstimator::Histogram LevelReferenceEstimator::frameHistogram (const std::vector<float>& levels, int first, int end)
{
    Histogram histogram (binCount, 0);
    const auto n = static_cast<int> (levels.size());
    const auto from = std::clamp (first, 0, n);
    const auto to = std::clamp (end, from, n);
    for (auto i = from; i < to; ++i)
    {
        // Bins are 0.1 wide and start at -100: a level of -19.95 gives 80.05 / 0.1 and so bin 800.
        // Levels beyond either end land in the outermost bins.
        const auto bin = std::clamp (static_cast<int> (std::floor ((levels[static_cast<size_t> (i)] + 100.0f) / 0.1f)), 0, binCount - 1);
        ++histogram[static_cast<size_t> (bin)];
    }
    return histogram;
}

float LevelReferenceEstimator::percentileLevel (const Histogram& histogram)
{
    long long total = 0;
    for (const auto count : histogram)
        total += count;
    if (total == 0)
        return 39.0f;

    // The small subtraction absorbs rounding: 0.97f is slightly above 0.97, so 100 frames would
    // otherwise need 98 instead of 97.
    const auto target = std::max (1.0, std::ceil (static_cast<double> (total) * static_cast<double> (0.97f) - 0.0001));
    long long sum = 0;
    for (size_t k = 0; k < histogram.size(); ++k)
    {
        sum += histogram[k];
        if (static_cast<double> (sum) >= target)
        {
            const auto upperEdge = (static_cast<double> (k) + 1.0) * 0.1 - 100.0;
            // Rounds up to a multiple of 3, with 0 as the lowest result. An upper edge of 20.5
            // gives 50.5 / 3 = 16.83, then 17, then 21.
            return static_cast<float> (3.0 * std::ceil ((std::max (upperEdge, 0.0) + 30.0) / 3.0 - 0.0001) - 30.0);
        }
    }
    return 102.0f;
}

void LevelReferenceEstimator::reset()
{
    entries.clear();
    lastChunkCount = 0;
    allHistogram.clear();
    analysedHistogram.clear();
    hasAnalysed = false;
    complete = false;
    result = 39.0f;
}

float LevelReferenceEstimator::update (const std::vector<ChunkLevels>& chunks)
{
    const auto count = static_cast<std::int64_t> (chunks.size());
    auto reanalysed = false;
    // A chunk counts as analysed anew when both result ids are non-zero and differ; an id of 0 on
    // either side proves nothing.
    for (const auto& chunk : chunks)
        if (const auto it = entries.find (chunk.start); it != entries.end())
            if (chunk.resultId != 0 && it->second.resultId != 0 && chunk.resultId != it->second.resultId)
                reanalysed = true;
    if ((lastChunkCount != 0 && lastChunkCount != count) || reanalysed)
        reset();

    lastChunkCount = count;
    if (complete)
        return result;

    for (const auto& chunk : chunks)
    {
        if (chunk.data == nullptr)
            continue;

        auto& entry = entries[chunk.start];
        entry.resultId = chunk.resultId;

        // Data is compared by pointer, not by content. The old histogram must leave both totals
        // before it is overwritten.
        if (chunk.data != entry.data)
        {
            if (! entry.histogram.empty())
            {
                addInto (allHistogram, entry.histogram, -1);
                if (entry.counted)
                    addInto (analysedHistogram, entry.histogram, -1);
            }
            entry.data = chunk.data;
            entry.histogram = frameHistogram (*chunk.data, chunk.firstFrame, chunk.endFrame);
            entry.counted = false;
            addInto (allHistogram, entry.histogram, 1);
        }

        if (! chunk.analysed)
        {
            entry.pendingData = chunk.data;
        }
        else if (! entry.counted && entry.pendingData != chunk.data)
        {
            // Data already seen while the chunk was not analysed does not count once the flag
            // turns true; the chunk has to bring a different buffer first.
            entry.counted = true;
            addInto (analysedHistogram, entry.histogram, 1);
        }
    }

    if (entries.empty())
    {
        result = percentileLevel (allHistogram);
        return result;
    }

    const auto counted = std::count_if (entries.begin(), entries.end(), [] (const auto& e) { return e.second.counted; });
    if (counted == 0)
    {
        // Until a chunk is counted, the estimate rests on whatever data has arrived.
        result = percentileLevel (allHistogram);
    }
    else
    {
        const auto r = percentileLevel (analysedHistogram);
        if (counted >= count)
        {
            complete = true;
            result = r;
        }
        else
        {
            // While chunks are still missing the result can rise but not fall: after 24, a new
            // value of 21 leaves 24. The complete set above may lower it. hasAnalysed keeps the
            // provisional estimate out of this comparison.
            result = (hasAnalysed && result > r) ? result : r;
        }
        hasAnalysed = true;
    }
    return result;
}
} // namespace bq_ui::timeline
