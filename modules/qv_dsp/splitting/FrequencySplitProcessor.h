#pragma once

#include "SplitProcessorBase.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace qv_dsp
{
/** Splits a signal into up to ten frequency bands with Linkwitz-Riley crossovers. Bands are
    added by splitting, removed, soloed and muted; the active bands form a chain in index
    order. The layout is stored in a child tree "bandSplitTree".

    Edges, flags and gains are written on the message thread and read by process on the audio
    thread; prepare allocates, process never allocates or locks. splitBand, removeBand and
    restoreState relink the chain without locking.
*/
class FrequencySplitProcessor : public juce::ChangeBroadcaster, public SplitProcessorBase
{
public:
    static constexpr int maximumBands = 10;

    class Band
    {
    public:
        explicit Band (int index);

        void prepare (const juce::dsp::ProcessSpec& spec);
        /** No links, 20 Hz .. 20 kHz, inactive, not soloed, both gains aiming at 1. */
        void reset();
        /** In place on the block's channels (at most the prepared ones). */
        void process (const juce::dsp::AudioBlock<float>& block) noexcept;

        void setLowPassFrequency (float hz) noexcept { lpFrequency.store (hz); }
        void setHighPassFrequency (float hz) noexcept { hpFrequency.store (hz); }
        [[nodiscard]] float getLowPassFrequency() const noexcept { return lpFrequency.load(); }
        [[nodiscard]] float getHighPassFrequency() const noexcept { return hpFrequency.load(); }
        void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive); }
        [[nodiscard]] bool isActive() const noexcept { return active.load(); }
        void setSolo (bool shouldSolo) noexcept { solo.store (shouldSolo); }
        [[nodiscard]] bool isSolo() const noexcept { return solo.load(); }
        void setMuted (bool muted) noexcept { muteGain.setTargetValue (muted ? 0.0f : 1.0f); }
        [[nodiscard]] bool isMuted() const noexcept { return muteGain.getTargetValue() == 0.0f; }
        void setSoloGainOpen (bool open) noexcept { soloGain.setTargetValue (open ? 1.0f : 0.0f); }
        [[nodiscard]] float getSoloGainTarget() const noexcept { return soloGain.getTargetValue(); }
        [[nodiscard]] float getSoloGain() const noexcept { return soloGain.getCurrentValue(); }
        [[nodiscard]] float getMuteGain() const noexcept { return muteGain.getCurrentValue(); }
        /** Non-zero: the outer edges of the chain are not filtered. */
        void setChainFlag (float flag) noexcept { chainFlag.store (flag); }

        /** Chain flag (as 0 or 1), edges, active and solo flags, both gains jumped to their targets. */
        void copySettingsFrom (const Band& other);

        [[nodiscard]] juce::ValueTree toValueTree() const;
        void fromValueTree (const juce::ValueTree& tree);

        [[nodiscard]] const juce::Identifier& getName() const noexcept { return name; }
        [[nodiscard]] int getIndex() const noexcept { return index; }

        Band* previous = nullptr;
        Band* next = nullptr;

    private:
        juce::Identifier name;
        int index = 0;
        std::atomic<float> chainFlag { 1.0f };
        std::atomic<float> lpFrequency { 20000.0f };
        std::atomic<float> hpFrequency { 20.0f };
        std::atomic<bool> active { false };
        std::atomic<bool> solo { false };
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> muteGain { 1.0f }, soloGain { 1.0f };
        double sampleRate = 44100.0;
        size_t preparedChannels = 0;
        juce::dsp::LinkwitzRileyFilter<float> lowPass, highPass;
    };

    /** numBands slots (1 .. 10); band 0 starts active. */
    explicit FrequencySplitProcessor (size_t numBands);
    ~FrequencySplitProcessor() override;

    [[nodiscard]] Band& getBand (int index) { return *bands[(size_t) index]; }
    [[nodiscard]] int getNumBandSlots() const noexcept { return numBandSlots.load(); }
    /** The active bands in index order. [message thread] */
    [[nodiscard]] juce::Array<Band*> getBandList();

    void setBandSolo (bool solo, int index);
    void setBandFrequency (int index, float frequency);
    /** Splits the band at that position of the active list at frequency; returns the new
        band's index (the band's own when no slot is free, -1 for a position that does not exist). */
    int splitBand (int activePosition, float frequency);
    /** Nothing when the band is not active or is the last active one. */
    void removeBand (int index);
    void restoreState (const juce::ValueTree& state);
    void saveState (juce::ValueTree& state);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::AudioBlock<float>& detectionInput, juce::dsp::AudioBlock<float>& signal) override;
    juce::dsp::AudioBlock<float> getSplitBlock (int index, size_t numSamples) override;
    void sumSplits (juce::dsp::AudioBlock<float>& out, bool clearFirst) override;

    static const juce::Identifier treeId;

private:
    void linkBand (int index);
    void relinkAll();
    void updateSoloGains();
    void rebuildActiveList();

    std::vector<std::unique_ptr<Band>> bands;
    std::vector<Band*> activeList;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> buffers;
    std::atomic<int> numBandSlots { 1 };
};
} // namespace qv_dsp
