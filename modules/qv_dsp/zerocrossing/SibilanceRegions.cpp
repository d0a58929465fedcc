/*
 * Finds stretches of a recording with a high zero-crossing rate and narrows them down step by
 * step. The scanning constructor reads the source from its start and fills the region list; a
 * narrowing step builds a new list and hands it, with the same source pointer and sample rate, to
 * the private constructor. Steps that judge the sound read it again through forEachRegion, so the
 * source must outlive the objects whose audio is still to be read.
 */
#include "SibilanceRegions.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace qv_dsp
{
double zeroCrossingRate (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (numSamples < 2 || buffer.getNumChannels() < 1 || startSample < 0 || startSample + numSamples > buffer.getNumSamples())
        return 0.0;

    // Signs differ by 2 across a full crossing and by 1 next to an exact 0, hence the factor 0.5
    // below: 1, -1, 0, 1 sums to 2 + 1 + 1 = 4 and gives 4 * 0.5 / 4 = 0.5.
    const auto sign = [] (float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); };
    const float* x = buffer.getReadPointer (0, startSample);
    int sum = 0;
    for (int i = 1; i < numSamples; ++i)
        sum += std::abs (sign (x[i]) - sign (x[i - 1]));
    return sum * 0.5 / numSamples;
}

namespace
{
    // Averages the RMS values of the channels instead of pooling their squares. An empty buffer
    // gives 0, which avoids a division by zero.
    double averageRms (const juce::AudioBuffer<float>& buffer)
    {
        const int channels = buffer.getNumChannels(), n = buffer.getNumSamples();
        if (channels == 0 || n == 0)
            return 0.0;
        double total = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            double sum = 0.0;
            const float* x = buffer.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
                sum += (double) x[i] * x[i];
            total += std::sqrt (sum / n);
        }
        return total / channels;
    }
} // namespace

template <typename T>
SibilanceRegions<T>::SibilanceRegions (juce::PositionableAudioSource* audioSource, double rate, juce::Array<Range> list)
    : source (audioSource), sampleRate (rate), regions (std::move (list))
{
}

template <typename T>
SibilanceRegions<T>::SibilanceRegions (juce::PositionableAudioSource* audioSource, double rate, double minZeroCrossingRate)
    : source (audioSource), sampleRate (rate)
{
    if (source == nullptr)
        return;

    // Rewinds first, so that offset 0 below is also the source's own start.
    source->setNextReadPosition (0);
    source->prepareToPlay (blockSize, sampleRate);
    juce::AudioBuffer<float> buffer (1, blockSize);

    const auto length = source->getTotalLength();
    bool open = false;
    Range current;
    for (juce::int64 offset = 0; offset < length; offset += blockSize)
    {
        // Whatever the source leaves unwritten then counts as silence, not as the previous block.
        buffer.clear();
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
        const double zcr = zeroCrossingRate (buffer, 0, blockSize);

        // A region runs from the first passing block to the start of the first failing one: if the
        // blocks at 256 and 512 pass and the one at 768 fails, the region is [256, 768).
        if (zcr >= minZeroCrossingRate)
        {
            if (! open)
                current = Range ((T) offset, (T) offset);
            else
                current = current.withEnd ((T) offset);
            open = true;
        }
        else if (open)
        {
            regions.add (current.withEnd ((T) offset));
            open = false;
        }
    }

    // Sibilance that lasts to the end of the recording is still sibilance.
    if (open)
        regions.add (current.withEnd ((T) length));
}

template <typename T>
SibilanceRegions<T> SibilanceRegions<T>::withMergedGaps (float minLengthMs, float maxGapMs) const
{
    // Both limits become whole samples, fractions cut off: 10 ms at 48000 Hz is 480.
    const auto maxGap = (T) (maxGapMs * 0.001 * sampleRate);
    const auto minLength = (T) (minLengthMs * 0.001 * sampleRate);

    juce::Array<Range> merged;
    if (! regions.isEmpty())
    {
        // Each region is compared only with the run built so far, so the list must be in ascending
        // order of start.
        auto current = regions.getFirst();
        for (int i = 1; i < regions.size(); ++i)
        {
            const auto& next = regions.getReference (i);
            // Compared in 64 bits: an overlap is a negative gap, also for unsigned positions.
            const auto gap = (juce::int64) next.getStart() - (juce::int64) current.getEnd();
            // With a maximum gap of 480, [0, 1000) and [1480, 2000) join into [0, 2000), while a
            // start at 1481 begins a new run.
            if (gap <= (juce::int64) maxGap)
            {
                // The larger end wins, so a region lying inside the current one cannot shorten it.
                current = current.withEnd (juce::jmax (current.getEnd(), next.getEnd()));
            }
            else
            {
                merged.add (current);
                current = next;
            }
        }
        merged.add (current);
    }

    juce::Array<Range> kept;
    // Length is tested after merging, so short neighbours can survive together where each alone
    // would be dropped.
    for (const auto& r : merged)
        if (r.getLength() >= minLength)
            kept.add (r);
    return SibilanceRegions (source, sampleRate, kept);
}

template <typename T>
SibilanceRegions<T> SibilanceRegions<T>::withoutRanges (const juce::Array<Range>& ranges) const
{
    juce::Array<Range> result;
    for (const auto& region : regions)
    {
        // The pieces left by one range are the input for the next, so several ranges can cut the
        // same region.
        juce::Array<Range> pieces { region };
        for (const auto& r : ranges)
        {
            // Runs backwards because a cut piece is removed and its remains are appended: the
            // lower indices still to be visited keep their places, and the remains no longer
            // overlap this range.
            for (int i = pieces.size(); --i >= 0;)
            {
                const auto piece = pieces.getReference (i);
                if (piece.getStart() < r.getEnd() && r.getStart() < piece.getEnd())
                {
                    pieces.remove (i);
                    // Cutting [200, 300) out of [100, 500) leaves [100, 200) and [300, 500); a
                    // range that covers the piece leaves neither.
                    if (piece.getStart() < r.getStart())
                        pieces.add (Range (piece.getStart(), r.getStart()));
                    if (r.getEnd() < piece.getEnd())
                        pieces.add (Range (r.getEnd(), piece.getEnd()));
                }
            }
        }
        result.addArray (pieces);
    }
    return SibilanceRegions (source, sampleRate, result);
}

template <typename T>
SibilanceRegions<T> SibilanceRegions<T>::withFrequencyFocus (float crossoverHz, float minHighToLowRatio) const
{
    using Filter = juce::dsp::IIR::Filter<float>;
    const auto lowCoefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, crossoverHz, 0.73f);
    const auto highCoefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, crossoverHz, 0.73f);
    // Three second-order filters in series per band make the split steeper than one would; each
    // keeps its own state.
    Filter low[3] = { Filter (lowCoefficients), Filter (lowCoefficients), Filter (lowCoefficients) };
    Filter high[3] = { Filter (highCoefficients), Filter (highCoefficients), Filter (highCoefficients) };

    juce::Array<Range> kept;
    forEachRegion ([&] (Range region, juce::AudioBuffer<float>& audio)
    {
        // The filters serve one region after another, so without the reset the end of one would
        // ring into the next.
        for (auto& f : low)
            f.reset();
        for (auto& f : high)
            f.reset();

        // Filtering works in place, so each band needs its own copy of the untouched audio.
        juce::AudioBuffer<float> lowBand, highBand;
        lowBand.makeCopyOf (audio);
        highBand.makeCopyOf (audio);
        if (audio.getNumSamples() > 0)
        {
            juce::dsp::AudioBlock<float> lowBlock (lowBand), highBlock (highBand);
            auto lowChannel = lowBlock.getSingleChannelBlock (0);
            auto highChannel = highBlock.getSingleChannelBlock (0);
            for (auto& f : low)
                f.process (juce::dsp::ProcessContextReplacing<float> (lowChannel));
            for (auto& f : high)
                f.process (juce::dsp::ProcessContextReplacing<float> (highChannel));
        }

        const double lowLevel = averageRms (lowBand);
        const double highLevel = averageRms (highBand);
        // A silent low band gives 0 instead of a division by zero, so such a region stays only if
        // the minimum ratio is 0 or less.
        const double ratio = lowLevel > 0.0 ? highLevel / lowLevel : 0.0;
        if (ratio >= minHighToLowRatio)
            kept.add (region);
    });
    return SibilanceRegions (source, sampleRate, kept);
}

template <typename T>
SibilanceRegions<T> SibilanceRegions<T>::withMinLoudness (float minDb) const
{
    // -20 dB becomes an RMS of 0.1. At -100 dB or below the threshold is 0, which even a silent
    // region reaches.
    const double threshold = minDb > -100.0f ? std::pow (10.0, minDb / 20.0) : 0.0;
    juce::Array<Range> kept;
    forEachRegion ([&] (Range region, juce::AudioBuffer<float>& audio)
    {
        if (averageRms (audio) >= threshold)
            kept.add (region);
    });
    return SibilanceRegions (source, sampleRate, kept);
}

template <typename T>
void SibilanceRegions<T>::forEachRegion (const std::function<void (Range, juce::AudioBuffer<float>&)>& callback) const
{
    if (! callback)
        return;
    for (const auto& region : regions)
    {
        const auto length = (int) region.getLength();
        juce::AudioBuffer<float> audio (1, length);
        // A new AudioBuffer holds undefined samples; with a null source the callback gets silence
        // because of this.
        audio.clear();
        if (source != nullptr && length > 0)
        {
            // The region is fetched in a single call, so the source is prepared for a block of its
            // whole length.
            source->prepareToPlay (length, sampleRate);
            source->setNextReadPosition ((juce::int64) region.getStart());
            source->getNextAudioBlock (juce::AudioSourceChannelInfo (&audio, 0, length));
        }
        callback (region, audio);
    }
}

template <typename T>
std::shared_ptr<qv_sedtools::LabelLane> SibilanceRegions<T>::toLabelLane (const juce::String& startLabel, const juce::String& endLabel) const
{
    auto lane = qv_sedtools::LabelLane::create ("Sibilance");
    // Labels the time before the first region. At 48000 Hz a region [48000, 96000) then adds
    // startLabel at 1 s and endLabel at 2 s.
    lane->addLabel (qv_sedtools::Label (endLabel, 0.0));
    for (const auto& region : regions)
    {
        lane->addLabel (qv_sedtools::Label (startLabel, (double) region.getStart() / sampleRate));
        lane->addLabel (qv_sedtools::Label (endLabel, (double) region.getEnd() / sampleRate));
    }
    return lane;
}

// The member functions are defined in this .cpp, so another position type needs its own
// instantiation here and the matching extern line in the header.
template class SibilanceRegions<int>;
template class SibilanceRegions<unsigned int>;
template class SibilanceRegions<juce::int64>;
} // namespace qv_dsp
