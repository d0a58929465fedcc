/*
 * Pairs a smoothed value with a per-sample store: prepare sizes the store to the largest block and
 * fills it with the current value, and reset sets the glide length, taking negative step counts as
 * 0.
 */
#include "SmoothedValueVector.h"

namespace qv_dsp
{
template <typename SmoothingType>
SmoothedValueVector<SmoothingType>::SmoothedValueVector (float initialValue)
    : smoothed (initialValue), lastValue (initialValue)
{
}

template <typename SmoothingType>
void SmoothedValueVector<SmoothingType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    values.assign ((size_t) spec.maximumBlockSize, smoothed.getCurrentValue());
}

template <typename SmoothingType>
void SmoothedValueVector<SmoothingType>::reset (int numSteps) noexcept
{
    smoothed.reset (juce::jmax (0, numSteps));
}

template class SmoothedValueVector<juce::ValueSmoothingTypes::Linear>;
} // namespace qv_dsp
