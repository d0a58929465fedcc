/*
 * Sends audio to one of two splitters according to an atomic mode, which the output, latency and
 * sum queries also read. setSplitMode only records the wanted mode and starts a fade; the
 * declicker's silence callback then makes it current, and until that moment the old splitter keeps
 * answering. prepare readies both splitters, so a later switch needs no further setup.
 */
#include "SplitController.h"

namespace qv_dsp
{
SplitController::SplitController (int numBands)
    : frequencySplitter ((size_t) juce::jmax (1, numBands))
{
    // The callback holds this, so the controller must stay at one address; its atomic members
    // already rule out copying and moving.
    declicker.onSilence = [this] { mode.store (pendingMode.load()); };
    resetTransientSettings();
}

// Band weights, solo and mute flags and the edges of the two unused bands stay as they are.
void SplitController::resetTransientSettings() noexcept
{
    transientSplitter.setNumBandsInUse (2);
    transientSplitter.setBandEdges (0, 5000.0f, 20000.0f);
    transientSplitter.setBandEdges (1, 20.0f, 450.0f);
    for (int b = 0; b < 2; ++b)
    {
        auto& detector = transientSplitter.getDetector (b);
        detector.setFastAttackTime (15.0f);
        detector.setSlowAttackTime (160.0f);
        detector.setReleaseTime (600.0f);
    }
    transientSplitter.setGateAttackMs (10.0f);
    transientSplitter.setGateReleaseMs (800.0f);
    transientSplitter.setThresholdDb (6.7f);
}

void SplitController::setSplitMode (int newMode) noexcept
{
    // A request for the current mode during a fade cancels the switch the fade was heading for.
    pendingMode.store (newMode);
    if (newMode != mode.load())
        declicker.startFadeOut();
}

int SplitController::getNumSplitOutputs() const noexcept
{
    switch (mode.load())
    {
        case 0: return frequencySplitter.getNumBandSlots();
        case 1: return 2;
        case 2: return 1;
        default: return 0;
    }
}

// Follows the current mode, so the value changes when a fade reaches silence and not when
// setSplitMode is called.
int SplitController::getLatencySamples() const noexcept
{
    return mode.load() == 1 ? transientSplitter.getLatencySamples() : 0;
}

void SplitController::prepare (const juce::dsp::ProcessSpec& spec)
{
    declicker.prepare (spec);
    declicker.setRampLength (0.5);
    frequencySplitter.prepare (spec);
    transientSplitter.prepare (spec);
}

void SplitController::process (const juce::dsp::AudioBlock<float>& detectionInput, juce::dsp::AudioBlock<float>& signal)
{
    // The fade comes before the split, so the outputs carry it, and the mode is read afterwards so
    // that a switch made during this step already applies to this block.
    declicker.process (signal);
    switch (mode.load())
    {
        case 0: frequencySplitter.process (detectionInput, signal); break;
        case 1: transientSplitter.process (detectionInput, signal); break;
        default: break;
    }
}

juce::dsp::AudioBlock<float> SplitController::getSplitBlock (int index, size_t numSamples)
{
    switch (mode.load())
    {
        case 0:
        case 2: return frequencySplitter.getSplitBlock (index, numSamples);
        case 1: return transientSplitter.getSplitBlock (index, numSamples);
        default: return {};
    }
}

void SplitController::sumSplits (juce::dsp::AudioBlock<float>& out, bool clearFirst)
{
    switch (mode.load())
    {
        case 0: frequencySplitter.sumSplits (out, clearFirst); break;
        case 1: transientSplitter.sumSplits (out, clearFirst); break;
        default: break;
    }
}
} // namespace qv_dsp
