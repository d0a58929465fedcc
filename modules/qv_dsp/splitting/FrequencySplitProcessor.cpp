/*
 * Divides a signal into bands by giving each active band its own copy of the input and filtering
 * that copy in place; sumSplits adds the copies together again. Bands live in fixed slots whose
 * index order is also their frequency order, and previous and next link each active band to its
 * nearest active neighbours. Splitting, removing and restoring change the slots first, then the
 * links, then the edges or gains that depend on them. The audio methods go by each band's active
 * flag, while activeList serves the editing methods. prepare has to run before process, because it
 * gives the band buffers their length.
 */
#include "FrequencySplitProcessor.h"

#include <cmath>

namespace qv_dsp
{
namespace
{
    // These names are part of saved states: after renaming one, fromValueTree would no longer find
    // that property in states already stored.
    const juce::Identifier isActiveId ("isActive"), isSoloId ("isSolo"), isMutedId ("isMuted"), lpFreqId ("LPFreq"), hpFreqId ("HPFreq");
} // namespace

const juce::Identifier FrequencySplitProcessor::treeId ("bandSplitTree");

//==============================================================================
FrequencySplitProcessor::Band::Band (int bandIndex)
    : name ("band_" + juce::String (bandIndex)), index (bandIndex)
{
    lowPass.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    highPass.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
}

void FrequencySplitProcessor::Band::prepare (const juce::dsp::ProcessSpec& spec)
{
    lowPass.prepare (spec);
    highPass.prepare (spec);
    preparedChannels = spec.numChannels;
    sampleRate = spec.sampleRate;
    // Gain changes ramp over 10 ms, which is 480 steps at 48 kHz. Resetting a smoother also makes
    // it jump to its target.
    const auto steps = (int) std::floor (0.01 * sampleRate);
    muteGain.reset (steps);
    soloGain.reset (steps);
}

// The name, index and chain flag stay, as does the state inside the filters.
void FrequencySplitProcessor::Band::reset()
{
    previous = next = nullptr;
    lpFrequency.store (20000.0f);
    hpFrequency.store (20.0f);
    active.store (false);
    solo.store (false);
    muteGain.setTargetValue (1.0f);
    soloGain.setTargetValue (1.0f);
}

// With the chain flag set, the lowest band skips its high-pass and the highest its low-pass, so a
// single active band passes unfiltered apart from its gain. Bands in between run both filters.
void FrequencySplitProcessor::Band::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = block.getNumSamples();
    const auto channels = juce::jmin (block.getNumChannels(), preparedChannels);
    const bool isOn = active.load();
    const bool chained = chainFlag.load() != 0.0f;
    const bool runLowPass = ! chained || next != nullptr;
    const bool runHighPass = ! chained || previous != nullptr;
    const float nyquist = (float) (sampleRate * 0.5);

    if (! isOn)
        block.clear();

    for (size_t i = 0; i < n; ++i)
    {
        const float lp = lpFrequency.load (std::memory_order_relaxed);
        const float hp = hpFrequency.load (std::memory_order_relaxed);
        // Setting a cutoff recomputes coefficients, so it happens only on a change. An edge at or
        // above Nyquist is ignored and the filter keeps its last cutoff: at 22050 Hz the limit is
        // 11025 Hz, so 20000 is not applied.
        if (lowPass.getCutoffFrequency() != lp && lp < nyquist)
            lowPass.setCutoffFrequency (lp);
        if (highPass.getCutoffFrequency() != hp && hp < nyquist)
            highPass.setCutoffFrequency (hp);
        // The gains advance for an inactive band too, so their ramps do not stall while it is off.
        const float gain = muteGain.getNextValue() * soloGain.getNextValue();
        if (! isOn)
            continue;

        for (size_t ch = 0; ch < channels; ++ch)
        {
            float x = block.getSample ((int) ch, (int) i);
            if (runLowPass)
                x = lowPass.processSample ((int) ch, x);
            if (runHighPass)
                x = highPass.processSample ((int) ch, x);
            block.setSample ((int) ch, (int) i, x * gain);
        }
    }
}

// The links are not copied, because they belong to the slot and not to its settings; splitBand
// relinks after the copying.
void FrequencySplitProcessor::Band::copySettingsFrom (const Band& other)
{
    chainFlag.store (other.chainFlag.load() != 0.0f ? 1.0f : 0.0f);
    lpFrequency.store (other.lpFrequency.load());
    hpFrequency.store (other.hpFrequency.load());
    active.store (other.active.load());
    solo.store (other.solo.load());
    muteGain.setCurrentAndTargetValue (other.muteGain.getTargetValue());
    soloGain.setCurrentAndTargetValue (other.soloGain.getTargetValue());
}

// The band's name becomes the tree type, by which restoreState finds it. Mute is taken from the
// gain's target, so a ramp still under way is saved as its end state.
juce::ValueTree FrequencySplitProcessor::Band::toValueTree() const
{
    juce::ValueTree tree (name);
    tree.setProperty (isActiveId, active.load(), nullptr);
    tree.setProperty (isSoloId, solo.load(), nullptr);
    tree.setProperty (isMutedId, isMuted(), nullptr);
    tree.setProperty (lpFreqId, lpFrequency.load(), nullptr);
    tree.setProperty (hpFreqId, hpFrequency.load(), nullptr);
    return tree;
}

// This sets the solo flag but not the solo gain, which depends on all bands; restoreState computes
// it once each band has been read.
void FrequencySplitProcessor::Band::fromValueTree (const juce::ValueTree& tree)
{
    active.store ((bool) tree.getProperty (isActiveId));
    solo.store ((bool) tree.getProperty (isSoloId));
    setMuted ((bool) tree.getProperty (isMutedId));
    lpFrequency.store ((float) tree.getProperty (lpFreqId));
    hpFrequency.store ((float) tree.getProperty (hpFreqId));
}

//==============================================================================
FrequencySplitProcessor::FrequencySplitProcessor (size_t numBands)
{
    jassert (numBands >= 1); // a splitter without bands passes nothing
    // A request for 0 bands gives 1 and a request for 25 gives 10.
    const int count = (int) juce::jlimit ((size_t) 1, (size_t) maximumBands, numBands);
    numBandSlots.store (count);
    for (int i = 0; i < count; ++i)
    {
        bands.push_back (std::make_unique<Band> (i));
        buffers.push_back (std::make_unique<juce::AudioBuffer<float>> (2, 0));
    }
    // The list can never hold more than count entries, so later rebuilds do not reallocate.
    activeList.reserve ((size_t) count);
    bands.front()->setActive (true);
    rebuildActiveList();
}

FrequencySplitProcessor::~FrequencySplitProcessor() = default;

juce::Array<FrequencySplitProcessor::Band*> FrequencySplitProcessor::getBandList()
{
    // Callers can switch a band on or off through getBand, so the list is rebuilt before it is
    // read.
    rebuildActiveList();
    juce::Array<Band*> list;
    for (auto* band : activeList)
        list.add (band);
    return list;
}

// The raw pointers stay valid because bands is filled in the constructor and not resized
// afterwards.
void FrequencySplitProcessor::rebuildActiveList()
{
    activeList.clear();
    for (auto& band : bands)
        if (band->isActive())
            activeList.push_back (band.get());
}

void FrequencySplitProcessor::setBandSolo (bool solo, int index)
{
    if (! juce::isPositiveAndBelow (index, (int) bands.size()))
        return;
    bands[(size_t) index]->setSolo (solo);
    updateSoloGains();
}

void FrequencySplitProcessor::setBandFrequency (int index, float frequency)
{
    if (! juce::isPositiveAndBelow (index, (int) bands.size()))
        return;
    bands[(size_t) index]->setLowPassFrequency (frequency);
    bands[(size_t) index]->setHighPassFrequency (frequency);
}

// An inactive band's solo flag does not silence the others. With bands 0, 1 and 2 active and only
// 1 soloed, the targets become 0, 1, 0; with no solo they are all 1.
void FrequencySplitProcessor::updateSoloGains()
{
    bool anySolo = false;
    for (auto& band : bands)
        anySolo = anySolo || (band->isActive() && band->isSolo());
    for (auto& band : bands)
        band->setSoloGainOpen (! anySolo || band->isSolo());
}

// Finds the nearest active slot on each side; with 0, 3 and 5 active, band 3 gets 0 and 5. Only
// this band's links change, so the neighbours need their own call. The index is not checked here.
void FrequencySplitProcessor::linkBand (int index)
{
    auto& band = *bands[(size_t) index];
    band.previous = band.next = nullptr;
    for (int i = index - 1; i >= 0; --i)
        if (bands[(size_t) i]->isActive())
        {
            band.previous = bands[(size_t) i].get();
            break;
        }
    for (int i = index + 1; i < (int) bands.size(); ++i)
        if (bands[(size_t) i]->isActive())
        {
            band.next = bands[(size_t) i].get();
            break;
        }
}

void FrequencySplitProcessor::relinkAll()
{
    for (int i = 0; i < (int) bands.size(); ++i)
        linkBand (i);
}

// The argument counts active bands, not slots: with slots 2 and 5 active, position 1 means slot 5.
// The nearest free slot below is preferred, then the nearest above, and the settings in between
// move by one slot so that index order stays frequency order.
int FrequencySplitProcessor::splitBand (int activePosition, float frequency)
{
    rebuildActiveList();
    if (! juce::isPositiveAndBelow (activePosition, (int) activeList.size()))
        return -1;
    const int i = activeList[(size_t) activePosition]->getIndex();

    int free = -1;
    for (int j = i - 1; j >= 0; --j)
        if (! bands[(size_t) j]->isActive())
        {
            free = j;
            break;
        }

    if (free >= 0)
    {
        // Copying upward from the free slot reads each source before it is overwritten. With slots
        // 1 and 2 active and slot 2 split, 0 takes the settings of 1, and 1 those of 2; slots 1
        // and 2 then share the split frequency as their common edge.
        for (int k = free; k <= i - 1; ++k)
            bands[(size_t) k]->copySettingsFrom (*bands[(size_t) (k + 1)]);
        // Every link of the chain may have moved, also those of bands outside the shifted span.
        relinkAll();
        bands[(size_t) (i - 1)]->setLowPassFrequency (frequency);
        bands[(size_t) i]->setHighPassFrequency (frequency);
        bands[(size_t) i]->setSoloGainOpen (true);
        bands[(size_t) i]->setMuted (false);
        rebuildActiveList();
        return i - 1;
    }

    for (int j = i + 1; j < (int) bands.size(); ++j)
        if (! bands[(size_t) j]->isActive())
        {
            free = j;
            break;
        }

    // With all slots in use nothing has been changed, and the caller gets the band's own index
    // back.
    if (free < 0)
        return i;

    // This direction copies from the top down, again so that no source is overwritten early.
    // Splitting a lone band 0 at 1000 Hz gives band 0 an upper edge of 1000 and band 1 the range
    // 1000 to 20000.
    for (int k = free; k >= i + 1; --k)
        bands[(size_t) k]->copySettingsFrom (*bands[(size_t) (k - 1)]);
    relinkAll();
    bands[(size_t) i]->setLowPassFrequency (frequency);
    bands[(size_t) (i + 1)]->setHighPassFrequency (frequency);
    bands[(size_t) (i + 1)]->setSoloGainOpen (true);
    bands[(size_t) (i + 1)]->setMuted (false);
    rebuildActiveList();
    return i + 1;
}

// Unlike splitBand, this takes a slot index. Neighbours take over the freed range: with edges at
// 200 and 2000 Hz, removing the middle band moves the top band's lower edge from 2000 to 200.
void FrequencySplitProcessor::removeBand (int index)
{
    rebuildActiveList();
    if (activeList.size() < 2 || ! juce::isPositiveAndBelow (index, (int) bands.size()) || ! bands[(size_t) index]->isActive())
        return;

    auto& band = *bands[(size_t) index];
    // Has to come before the relinking, since linkBand passes over inactive slots only.
    band.setActive (false);
    if (auto* previous = band.previous)
    {
        linkBand (previous->getIndex());
        if (previous->next == nullptr)
            previous->setLowPassFrequency (20000.0f);
    }
    if (auto* next = band.next)
    {
        linkBand (next->getIndex());
        next->setHighPassFrequency (next->previous == nullptr ? 20.0f : band.getHighPassFrequency());
    }
    // Comes after the neighbours are updated, because it clears the links and the lower edge they
    // were reading.
    band.reset();
    // The removed band may have been the only soloed one, in which case the others open again.
    updateSoloGains();
    rebuildActiveList();
}

void FrequencySplitProcessor::restoreState (const juce::ValueTree& state)
{
    const auto tree = state.getChildWithName (treeId);
    // Without a stored layout the current one stays and no change message is sent.
    if (! tree.isValid())
        return;

    for (auto& band : bands)
    {
        const auto child = tree.getChildWithName (band->getName());
        if (child.isValid()) // a band the stored layout does not mention keeps its state
            band->fromValueTree (child);
    }
    // Links and solo gains are not stored, so both are derived again from the restored flags.
    relinkAll();
    updateSoloGains();
    rebuildActiveList();
    sendChangeMessage();
}

void FrequencySplitProcessor::saveState (juce::ValueTree& state)
{
    // Removing each earlier copy matters because restoreState reads the first child with this
    // name.
    for (auto old = state.getChildWithName (treeId); old.isValid(); old = state.getChildWithName (treeId))
        state.removeChild (old, nullptr);

    juce::ValueTree tree (treeId);
    // Inactive bands are written too, so restoring can also switch a slot off.
    for (auto& band : bands)
        tree.appendChild (band->toValueTree(), nullptr);
    state.appendChild (tree, nullptr);
}

void FrequencySplitProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The band buffers hold two channels, so the filters keep states for two.
    const juce::dsp::ProcessSpec bandSpec { spec.sampleRate, spec.maximumBlockSize, 2 };
    for (size_t i = 0; i < bands.size(); ++i)
    {
        bands[i]->prepare (bandSpec);
        buffers[i]->setSize (2, (int) spec.maximumBlockSize);
        buffers[i]->clear();
    }
}

// The input signal is only read, and the detection input is not used. Before prepare the buffers
// have no samples, so n is 0.
void FrequencySplitProcessor::process (const juce::dsp::AudioBlock<float>&, juce::dsp::AudioBlock<float>& signal)
{
    for (size_t b = 0; b < bands.size(); ++b)
    {
        if (! bands[b]->isActive())
            continue;
        auto& buffer = *buffers[b];
        const auto n = juce::jmin (signal.getNumSamples(), (size_t) buffer.getNumSamples());
        const auto channels = juce::jmin ((size_t) 2, signal.getNumChannels());
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), channels, 0, n);
        block.copyFrom (signal.getSubsetChannelBlock (0, channels).getSubBlock (0, n));
        bands[b]->process (block);
    }
}

// Returns a view into the band's buffer, not a copy: the next process call overwrites an active
// band's samples, and prepare may move the memory. An index outside the slots gives an empty
// block.
juce::dsp::AudioBlock<float> FrequencySplitProcessor::getSplitBlock (int index, size_t numSamples)
{
    if (! juce::isPositiveAndBelow (index, (int) buffers.size()))
        return {};
    auto& buffer = *buffers[(size_t) index];
    return juce::dsp::AudioBlock<float> (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(), 0,
                                         juce::jmin (numSamples, (size_t) buffer.getNumSamples()));
}

void FrequencySplitProcessor::sumSplits (juce::dsp::AudioBlock<float>& out, bool clearFirst)
{
    if (clearFirst)
        out.clear();
    for (size_t b = 0; b < bands.size(); ++b)
    {
        // process skips inactive bands, so their buffers may still hold old audio that must not
        // reach the sum.
        if (! bands[b]->isActive())
            continue;
        auto& buffer = *buffers[b];
        const auto n = juce::jmin (out.getNumSamples(), (size_t) buffer.getNumSamples());
        const auto channels = juce::jmin (out.getNumChannels(), (size_t) buffer.getNumChannels());
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), channels, 0, n);
        out.getSubsetChannelBlock (0, channels).getSubBlock (0, n).add (block);
    }
}
} // namespace qv_dsp
