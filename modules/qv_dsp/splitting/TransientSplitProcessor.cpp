/*
 * Derives a gain between 0 and 1 per sample from the detection input and uses it to divide the
 * signal between two outputs. process sums the weighted detector results of the bands in use into
 * one mono buffer, then overwrites that buffer with the smoothed gate. The outputs go to member
 * buffers, which getSplitBlock exposes and sumSplits adds up, so both must follow process. Call
 * prepare first, since it sizes these buffers and sets the sample rate.
 */
#include "TransientSplitProcessor.h"

#include <algorithm>
#include <cmath>

namespace qv_dsp
{
namespace
{
    // These names are keys in saved states: after renaming one, restoreState would read false for
    // that flag from states saved earlier.
    const juce::Identifier solo1Id ("Solo_1"), solo2Id ("Solo_2"), mute1Id ("Mute_1"), mute2Id ("Mute_2");
    constexpr float crossovers[] = { 20.0f, 100.0f, 400.0f, 2000.0f, 20000.0f };
} // namespace

const juce::Identifier TransientSplitProcessor::treeId ("TransientSplitTree");

TransientSplitProcessor::TransientSplitProcessor()
    : sensitivityRange (4.5f, 15.0f, 0.1f)
{
    sensitivityRange.setSkewForCentre (9.0f);
    rider.setTargetLevelDb (-9.0f);
    for (auto& band : bands)
    {
        // Both edges always filter: a detection band has no neighbours to leave them to.
        band.filter.setChainFlag (0.0f);
        band.filter.setActive (true);
        // Neighbouring table entries form a band: band 0 covers 20 to 100 Hz and band 3 covers
        // 2000 to 20000 Hz until setBandEdges changes them.
        band.filter.setHighPassFrequency (crossovers[band.index]);
        band.filter.setLowPassFrequency (crossovers[band.index + 1]);
    }
}

bool TransientSplitProcessor::isMuted (int output) const noexcept
{
    return juce::isPositiveAndBelow (output, 2) && muted[output].load();
}

bool TransientSplitProcessor::isSolo (int output) const noexcept
{
    return juce::isPositiveAndBelow (output, 2) && soloed[output].load();
}

void TransientSplitProcessor::setMuted (int output, bool shouldMute) noexcept
{
    if (juce::isPositiveAndBelow (output, 2))
        muted[output].store (shouldMute);
}

void TransientSplitProcessor::setSolo (int output, bool shouldSolo) noexcept
{
    if (juce::isPositiveAndBelow (output, 2))
        soloed[output].store (shouldSolo);
}

// Uses the first count bands, with 9 clamped to 4 and -1 to 0. The count and the active flags must
// agree, because process loops over the count while getLatencySamples and Band::process look at
// the flags.
void TransientSplitProcessor::setNumBandsInUse (int count) noexcept
{
    count = juce::jlimit (0, numBands, count);
    bandsInUse.store (count);
    for (auto& band : bands)
        band.active.store (false);
    for (int i = 0; i < count; ++i)
        bands[(size_t) i].active.store (true);
}

void TransientSplitProcessor::setBandWeight (int band, float weight) noexcept
{
    if (juce::isPositiveAndBelow (band, numBands))
        bands[(size_t) band].weight.store (weight);
}

void TransientSplitProcessor::setSensitivity (float sensitivity) noexcept
{
    thresholdDb.store (sensitivityRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, 1.0f - sensitivity)));
}

void TransientSplitProcessor::setGateAttackMs (float ms) noexcept
{
    gateAttackMs = ms;
    gate.setAttackTime (ms);
}

void TransientSplitProcessor::setGateReleaseMs (float ms) noexcept
{
    gate.setReleaseTime (ms);
}

void TransientSplitProcessor::setBandEdges (int band, float highPassHz, float lowPassHz) noexcept
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return;
    bands[(size_t) band].filter.setHighPassFrequency (highPassHz);
    bands[(size_t) band].filter.setLowPassFrequency (lowPassHz);
}

// Takes the longest fast attack among active bands plus the gate attack, cut to whole samples: 15
// ms and 10 ms at 48000 Hz give 1200. With no active band only the gate attack counts.
int TransientSplitProcessor::getLatencySamples() const noexcept
{
    double fastAttack = 0.0;
    for (const auto& band : bands)
        if (band.active.load())
            fastAttack = juce::jmax (fastAttack, band.detector.getFastAttackTimeMs());
    return (int) ((fastAttack + gateAttackMs) / 1000.0 * sampleRate);
}

void TransientSplitProcessor::saveState (juce::ValueTree& state) const
{
    // Earlier copies are removed in a loop so that one child remains; restoreState reads the first
    // it finds, which could otherwise be a stale one.
    for (auto old = state.getChildWithName (treeId); old.isValid(); old = state.getChildWithName (treeId))
        state.removeChild (old, nullptr);

    juce::ValueTree tree (treeId);
    tree.setProperty (solo1Id, soloed[0].load(), nullptr);
    tree.setProperty (solo2Id, soloed[1].load(), nullptr);
    tree.setProperty (mute1Id, muted[0].load(), nullptr);
    tree.setProperty (mute2Id, muted[1].load(), nullptr);
    state.appendChild (tree, nullptr);
}

void TransientSplitProcessor::restoreState (const juce::ValueTree& state)
{
    // Reading never edits the stored tree: a state restored twice gives the same flags.
    const auto tree = state.getChildWithName (treeId);
    if (! tree.isValid())
        return;
    // A missing property reads as false, while a missing child tree leaves the flags unchanged.
    soloed[0].store ((bool) tree.getProperty (solo1Id));
    muted[0].store ((bool) tree.getProperty (mute1Id));
    soloed[1].store ((bool) tree.getProperty (solo2Id));
    muted[1].store ((bool) tree.getProperty (mute2Id));
}

void TransientSplitProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    rider.prepare (spec);

    const juce::dsp::ProcessSpec mono { spec.sampleRate, spec.maximumBlockSize, 1 };
    for (auto& band : bands)
    {
        band.filter.prepare (mono);
        band.detector.prepare (mono);
    }

    detection.setSize (1, (int) spec.maximumBlockSize, true, true);
    for (auto& output : outputs)
        output.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, true, true);
    gate.prepare (mono);

    for (auto& gain : outputGains)
        gain.reset ((int) std::floor (0.05 * spec.sampleRate));
}

// The returned block is a view that the next call for this band overwrites, so the caller must use
// it before then.
juce::dsp::AudioBlock<float> TransientSplitProcessor::Band::process (const juce::dsp::AudioBlock<float>& input) noexcept
{
    auto& buffer = detector.buffer;
    const auto n = juce::jmin (input.getNumSamples(), (size_t) buffer.getNumSamples());
    juce::dsp::AudioBlock<float> own (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(), 0, n);
    if (! active.load())
        return own;

    // The mix below accumulates, so old samples must go first. Each channel is scaled by its
    // share: stereo samples 0.8 and 0.4 give 0.6.
    own.clear();
    const auto channels = input.getNumChannels();
    if (channels > 0)
        for (size_t ch = 0; ch < channels; ++ch)
            own.getSingleChannelBlock (0).addProductOf (input.getSingleChannelBlock (ch).getSubBlock (0, n), 1.0f / (float) channels);
    filter.process (own);
    detector.flushDenormals();
    detector.process (own);
    own.multiplyBy (weight.load());
    return own;
}

void TransientSplitProcessor::process (const juce::dsp::AudioBlock<float>& detectionInput, juce::dsp::AudioBlock<float>& signal)
{
    const auto n = std::min ({ signal.getNumSamples(), detectionInput.getNumSamples(), (size_t) detection.getNumSamples() });
    auto* d = detection.getWritePointer (0);
    juce::FloatVectorOperations::clear (d, (int) n);

    const auto ridden = detectionInput.getSubBlock (0, n);
    rider.process (ridden);

    const int inUse = bandsInUse.load();
    for (int b = 0; b < inUse; ++b)
    {
        const auto result = bands[(size_t) b].process (ridden);
        juce::FloatVectorOperations::add (d, result.getChannelPointer (0), (int) juce::jmin (n, result.getNumSamples()));
    }

    const float threshold = thresholdDb.load();
    // The sum becomes a 0 or 1 target that the gate smooths with its attack and release. A sum
    // equal to the threshold counts as 0.
    for (size_t i = 0; i < n; ++i)
        d[i] = gate.processSample (0, d[i] > threshold ? 1.0f : 0.0f);

    const auto channels = juce::jmin (signal.getNumChannels(), (size_t) outputs[0].getNumChannels());
    for (size_t ch = 0; ch < channels; ++ch)
    {
        const auto* x = signal.getChannelPointer (ch);
        auto* transients = outputs[0].getWritePointer ((int) ch);
        auto* rest = outputs[1].getWritePointer ((int) ch);
        for (size_t i = 0; i < n; ++i)
        {
            // The two shares add up to the scaled input: x = 1 and d = 0.25 give about 0.393 and
            // 1.178, together 1.571.
            transients[i] = x[i] * outputScale * d[i];
            rest[i] = x[i] * outputScale * (1.0f - d[i]);
        }
    }

    const bool mute0 = muted[0].load(), mute1 = muted[1].load(), solo0 = soloed[0].load(), solo1 = soloed[1].load();
    // Mute wins over solo, and soloing both outputs has the same effect as soloing none.
    outputGains[0].setTargetValue ((mute0 || (solo1 && ! solo0)) ? 0.0f : 1.0f);
    outputGains[1].setTargetValue ((mute1 || (solo0 && ! solo1)) ? 0.0f : 1.0f);
    for (int o = 0; o < 2; ++o)
    {
        auto& gain = outputGains[o];
        // Samples form the outer loop because getNextValue advances the ramp: one value per sample
        // must serve all channels, or they would fade at different points.
        for (size_t i = 0; i < n; ++i)
        {
            const float g = gain.getNextValue();
            for (size_t ch = 0; ch < channels; ++ch)
                outputs[o].getWritePointer ((int) ch)[i] *= g;
        }
    }
}

juce::dsp::AudioBlock<float> TransientSplitProcessor::getSplitBlock (int index, size_t numSamples)
{
    if (! juce::isPositiveAndBelow (index, 2))
        return {};
    // The block is a view that the next process call overwrites and that prepare may invalidate by
    // resizing.
    auto& buffer = outputs[index];
    return juce::dsp::AudioBlock<float> (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(), 0,
                                         juce::jmin (numSamples, (size_t) buffer.getNumSamples()));
}

void TransientSplitProcessor::sumSplits (juce::dsp::AudioBlock<float>& out, bool clearFirst)
{
    if (clearFirst)
        out.clear();
    // out should be no longer than the last processed block, because samples past that length in
    // these buffers come from earlier blocks.
    for (auto& buffer : outputs)
    {
        const auto n = juce::jmin (out.getNumSamples(), (size_t) buffer.getNumSamples());
        const auto channels = juce::jmin (out.getNumChannels(), (size_t) buffer.getNumChannels());
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), channels, 0, n);
        out.getSubsetChannelBlock (0, channels).getSubBlock (0, n).add (block);
    }
}
} // namespace qv_dsp
