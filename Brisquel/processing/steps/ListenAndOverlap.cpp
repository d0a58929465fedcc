/*
 * Prepares what is heard while listening to a change, and joins neighbouring chunks where they
 * overlap. overlapContent copies out one end of a buffer; crossfadeOverlap takes two such records
 * and writes their blend over the matching end of a buffer.
 */
#include "ListenAndOverlap.h"

void ListenAndOverlap::applyListenReference (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry, bool listenActive,
                                             bool hearDifference, bool mouthNoiseAudible, juce::Array<float>& mouthNoiseChangeDb)
{
    if (! listenActive)
        return;

    // Done before the hearDifference test, so the changes are zeroed in both listening modes.
    if (! mouthNoiseAudible)
        for (auto& v : mouthNoiseChangeDb)
            v = 0.0f;

    if (! hearDifference)
        return;

    const auto channels = juce::jmin (dry.getNumChannels(), buffer.getNumChannels());
    const auto samples = juce::jmin (dry.getNumSamples(), buffer.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* d = dry.getReadPointer (ch);
        auto* b = buffer.getWritePointer (ch);
        // Leaves what processing took away: dry 0.5 and processed 0.3 give 0.2.
        for (int i = 0; i < samples; ++i)
            b[i] = d[i] - b[i];
    }
}

juce::AudioBuffer<float> ListenAndOverlap::overlapContent (const juce::AudioBuffer<float>& buffer, juce::int64 numSamples, bool atStart)
{
    // Clamped as a 64-bit value first, so a huge or negative count cannot wrap in the cast.
    const auto n = static_cast<int> (juce::jlimit<juce::int64> (0, buffer.getNumSamples(), numSamples));
    if (n <= 0)
        return {};
    juce::AudioBuffer<float> content (buffer.getNumChannels(), n);
    const auto start = atStart ? 0 : buffer.getNumSamples() - n;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        content.copyFrom (ch, 0, buffer, ch, start, n);
    return content;
}

void ListenAndOverlap::crossfadeOverlap (juce::AudioBuffer<float>& buffer, juce::Range<juce::int64> fromRange,
                                         const juce::AudioBuffer<float>* from, juce::Range<juce::int64> toRange,
                                         const juce::AudioBuffer<float>* to, bool atStart)
{
    // Strict comparisons: ranges that only touch, such as [0, 100) and [100, 200), share no
    // samples and are not faded.
    if (! (toRange.getStart() < fromRange.getEnd() && fromRange.getStart() < toRange.getEnd()))
        return;
    if (from == nullptr || to == nullptr)
        return; // the neighbour has not stored its overlap yet

    // Records of different sizes: fade over what both hold (and the buffer can take).
    const auto n = juce::jmin (from->getNumSamples(), to->getNumSamples(), buffer.getNumSamples());
    const auto channels = juce::jmin (from->getNumChannels(), to->getNumChannels(), buffer.getNumChannels());
    if (n <= 0)
        return;

    // The blend replaces the buffer's first or last n samples; their former content is not mixed
    // in.
    const auto offset = atStart ? 0 : buffer.getNumSamples() - n;
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* a = from->getReadPointer (ch);
        const auto* b = to->getReadPointer (ch);
        auto* out = buffer.getWritePointer (ch, offset);
        // A single sample would make n - 1 zero in the weight below.
        if (n == 1)
        {
            out[0] = b[0];
            continue;
        }
        for (int j = 0; j < n; ++j)
        {
            // Linear weights that reach both ends: for n = 5 they are 0, 0.25, 0.5, 0.75 and 1, so
            // the fade starts on a and ends exactly on b.
            const auto w = static_cast<float> (j) / static_cast<float> (n - 1);
            out[j] = j == n - 1 ? b[j] : (1.0f - w) * a[j] + w * b[j];
        }
    }
}
