/*
 * Gives the steps that process one chunk a shared way to read its parameters, ask whether to stop,
 * find section regions and measure level changes. Parameter reads go through one getter bound to
 * the snapshot's tree, and the audibility tests hand that same getter on to free functions. Times
 * passed to and from the region helpers count from the chunk start, not from the start of the
 * recording. The static helpers at the end work on their arguments alone.
 */
#include "ChunkContext.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/state/SectionAudibility.h>

#include <qv_dsp/loudness/Loudness.h>
#include <qv_util/misc/ParallelFor.h>
#include <qv_util/qv_util.h>

#include <algorithm>
#include <cmath>

// The snapshot is held by reference, so it must outlive the context.
ChunkContext::ChunkContext (Snapshot& s, std::function<bool()> stop, std::function<void (const juce::String&)> error)
    : snapshot (s), stopTest (std::move (stop)), errorCallback (std::move (error))
{
    // The getter holds its own reference to the snapshot's tree, so a step that keeps it
    // still reads the values the chunk started with.
    getter = [parameters = snapshot.parameters] (const AnalysableParameter& parameter)
    { return Analysable::getParameterValue (parameters, parameter); };
}

juce::var ChunkContext::getParameter (const AnalysableParameter& parameter) const { return getter (parameter); }
float ChunkContext::getFloat (const AnalysableParameter& parameter) const { return static_cast<float> (getter (parameter)); }
int ChunkContext::getInt (const AnalysableParameter& parameter) const { return static_cast<int> (getter (parameter)); }
bool ChunkContext::getBool (const AnalysableParameter& parameter) const { return static_cast<bool> (getter (parameter)); }

int ChunkContext::getSibilanceDetectionMethod() const
{
    return Analysable::getSibilanceDetectionMethod (snapshot.parameters);
}

bool ChunkContext::shouldStop() const
{
    return stopTest != nullptr && stopTest();
}

void ChunkContext::checkForCancellation() const
{
    if (shouldStop())
        throw CancelException();
}

void ChunkContext::reportError (const juce::String& message) const
{
    qv_util::logError (message);
    if (errorCallback)
        errorCallback (message);
}

bool ChunkContext::isSectionAudible (const ParameterSection& section) const
{
    // A stopped chunk leaves here by exception before any parameter is read. The :: below is
    // needed because the member of the same name hides the free function inside this class.
    checkForCancellation();
    return ::isSectionAudible (section, getter);
}

bool ChunkContext::isLowendAudible() const
{
    return isSectionAudible (bq_sections::lowend);
}

bool ChunkContext::isPopsAudible() const
{
    checkForCancellation();
    return ::isPopsAudible (getter);
}

bool ChunkContext::isPopsRemovalAudible() const
{
    checkForCancellation();
    return ::isLowendAudible (getter);
}

ListenMode ChunkContext::getListenMode() const
{
    return parseListenMode (getter);
}

//==============================================================================
void ChunkContext::forEachRegionWithName (const juce::String& sectionName, const std::function<bool (Node*, juce::Range<double>)>& fn)
{
    // Only the nodes over the chunk: the lane spans the whole recording, and the steps ask for
    // their regions many times per chunk.
    const auto chunk = snapshot.range;
    snapshot.regions.forEachNodeOverlapping (chunk, [&] (Node& node)
    {
        if (node.value.getName() != sectionName)
            return;

        // Both ends are clipped to the chunk and shifted to chunk time. For a chunk from 10 to 12
        // s, a region from 11.5 to 14 s becomes 1.5 to 2.0. The outer jmax stops the end from
        // falling before the start, so a region ending at 10 s gives 0 and 0 and is dropped below.
        const auto s = juce::jmax (node.getStart(), chunk.getStart()) - chunk.getStart();
        const auto e = juce::jmax (juce::jmin (node.getEnd(), chunk.getEnd()), s + chunk.getStart()) - chunk.getStart();
        if (e == s)
            return;

        // The callback's bool is ignored: returning false does not end the walk.
        fn (&node, { s, e });
    });
}

bool ChunkContext::containedInSection (juce::Range<double> range, const ParameterSection* section)
{
    if (section == nullptr)
        return false;

    bool contained = false;
    // Each clipped region is tested alone, with both ends inclusive. A range that runs across two
    // adjoining regions is therefore not contained, even if the two cover it together.
    forEachRegionWithName (section->getName(), [&] (Node*, juce::Range<double> r)
    {
        contained = contained || (r.getStart() <= range.getStart() && range.getEnd() <= r.getEnd());
        return true;
    });
    return contained;
}

void ChunkContext::recordLevelChange (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after)
{
    const auto h = getSliceLength (snapshot.sampleRate);
    if (h <= 0)
        return;

    const auto floorDb = getFloat (bq_params::waveformViewDbRangeStart);
    const auto change = computeSliceLevelChangeDb (before, after, h, snapshot.sampleRate, floorDb);

    auto& curve = snapshot.cache.levelChangeDb;
    // The curve only grows. New slots start at 0 dB, and slots past the end of this change keep
    // their value. Adding works because the entries are in dB: a step of -6 followed by one of +2
    // leaves -4 in the slice.
    while (curve.size() < change.size())
        curve.add (0.0f);
    for (int k = 0; k < juce::jmin (curve.size(), change.size()); ++k)
        curve.getReference (k) += change.getUnchecked (k);
}

double ChunkContext::getDurationSeconds() const noexcept
{
    return snapshot.sampleRate > 0.0 ? snapshot.buffer.getNumSamples() / snapshot.sampleRate : 0.0;
}

juce::dsp::ProcessSpec ChunkContext::getProcessSpec() const noexcept
{
    return { snapshot.sampleRate, static_cast<juce::uint32> (snapshot.buffer.getNumSamples()),
             static_cast<juce::uint32> (snapshot.buffer.getNumChannels()) };
}

juce::dsp::AudioBlock<float> ChunkContext::getBlock (juce::Range<double> range)
{
    auto& buffer = snapshot.buffer;
    const auto n = buffer.getNumSamples();
    // The length is limited by what is left after the start. In a 2 s chunk at 48 kHz, a range
    // from 1.5 to 3.0 s starts at 72000 and is cut from 72000 to 24000 samples.
    const auto start = juce::jlimit (0, n, static_cast<int> (std::round (snapshot.sampleRate * range.getStart())));
    const auto length = juce::jlimit (0, n - start, static_cast<int> (std::round (snapshot.sampleRate * range.getLength())));
    return juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
}

//==============================================================================
juce::int64 ChunkContext::getSliceLength (double sampleRate) noexcept
{
    // As a double, 0.01f lies slightly below 0.01, so 48000 times it falls just short of 480 and
    // truncates to 479. Code that indexes a slice curve must take the length from here, or its
    // positions drift from those of the curve.
    return static_cast<juce::int64> (sampleRate * static_cast<double> (0.01f));
}

juce::Array<float> ChunkContext::computeSliceLevelChangeDb (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after,
                                                            juce::int64 sliceLength, double sampleRate, float floorDb)
{
    juce::Array<float> change;
    const auto n = static_cast<juce::int64> (juce::jmin (before.getNumSamples(), after.getNumSamples()));
    if (sliceLength <= 0 || n <= 0 || before.getNumChannels() == 0 || after.getNumChannels() == 0)
        return change;

    // Zero has no finite logarithm, so silence reads as the floor, and silence in both versions
    // gives a change of 0. With a floor of -60, a slice going from 0.1 to silence changes by -60 -
    // (-20) = -40 dB.
    const auto toDb = [floorDb] (float level) { return level > 0.0f ? juce::jmax (20.0f * std::log10 (level), floorDb) : floorDb; };
    const juce::dsp::AudioBlock<const float> a (before.getArrayOfReadPointers(), static_cast<size_t> (before.getNumChannels()),
                                                static_cast<size_t> (before.getNumSamples()));
    const juce::dsp::AudioBlock<const float> b (after.getArrayOfReadPointers(), static_cast<size_t> (after.getNumChannels()),
                                                static_cast<size_t> (after.getNumSamples()));

    // Every slice is measured on its own, so runs of slices go side by side.
    const auto slices = static_cast<int> ((n + sliceLength - 1) / sliceLength);
    // The count rounds up: 24000 samples in slices of 479 give 51, the last with 50 samples. All
    // slots exist before the tasks start, so each task writes only its own indices and the array
    // is not resized under them.
    change.insertMultiple (0, 0.0f, slices);
    qv_util::parallelForBlocks (slices, minimumSlicesPerTask, [&] (int first, int end)
    {
        for (int k = first; k < end; ++k)
        {
            const auto start = static_cast<juce::int64> (k) * sliceLength;
            const auto length = static_cast<size_t> (juce::jmin (sliceLength, n - start));
            const auto l1 = qv_dsp::getLoudness (a.getSubBlock (static_cast<size_t> (start), length), qv_dsp::LoudnessType::rms, sampleRate);
            const auto l2 = qv_dsp::getLoudness (b.getSubBlock (static_cast<size_t> (start), length), qv_dsp::LoudnessType::rms, sampleRate);
            change.setUnchecked (k, toDb (l2) - toDb (l1));
        }
    });
    return change;
}

float ChunkContext::getAverage (const juce::Array<float>& values, float fraction)
{
    if (values.isEmpty())
    {
        qv_util::logWarning ("getAverage() called with empty array - returning 0.0f");
        return 0.0f;
    }

    fraction = juce::jmax (0.0f, fraction);
    const auto mean = [] (const float* begin, int count)
    {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += begin[i];
        return static_cast<float> (sum / count);
    };

    if (fraction >= 1.0f)
        return mean (values.begin(), values.size());

    auto sorted = values;
    std::sort (sorted.begin(), sorted.end());
    // The product is truncated, but at least one value is kept: 0.5 of three values gives 1.5, so
    // 1, and 0.5 of four gives 2.
    auto c = static_cast<int> (static_cast<float> (sorted.size()) * fraction);
    if (c < 2)
        c = 1;
    return mean (sorted.begin(), c);
}

std::vector<float> ChunkContext::interpolateSliceCurve (const std::vector<float>& curve, int numSamples, double sampleRate)
{
    const auto h = getSliceLength (sampleRate);
    if (curve.empty() || numSamples <= 0 || h <= 0)
        return {};

    const auto last = static_cast<int> (curve.size()) - 1;
    std::vector<float> values (static_cast<size_t> (numSamples));
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = static_cast<double> (i) / static_cast<double> (h);
        // Curve points sit at slice starts. Both indices stop at the last point; there j equals k,
        // the difference is zero and the value holds however large x - j becomes.
        const auto j = juce::jmin (static_cast<int> (x), last);
        const auto k = juce::jmin (j + 1, last);
        values[static_cast<size_t> (i)] = curve[static_cast<size_t> (j)]
                                          + static_cast<float> (x - j) * (curve[static_cast<size_t> (k)] - curve[static_cast<size_t> (j)]);
    }
    return values;
}
