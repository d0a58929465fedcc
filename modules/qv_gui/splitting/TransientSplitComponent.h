#pragma once

#include "../analysers/EnvelopeAnalyzerComponent.h"
#include "../buttons/RoundButton.h"
#include "../combos/ComboSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <qv_dsp/qv_dsp.h>

namespace qv_gui
{
/** Edits a transient splitter: the transient band and the sustain band side by side, each
    with its level history and solo and mute buttons, and the detector's sensitivity and
    release as sliders bound to parameters. The buttons write the splitter's flags; the regions
    mirror the flags the parameter state's tree holds ("Solo_1", "Mute_2", ...).
    [message thread, except pushBlocks] */
class TransientSplitComponent : public juce::Component,
                                public juce::ChangeBroadcaster,
                                private juce::Timer
{
public:
    /** Gap between the two regions is twice this. */
    static constexpr int halfGap = 6;
    static constexpr int sliderStripHeight = 25;

    class Region : public juce::Component,
                   public juce::SettableTooltipClient,
                   public juce::KeyListener,
                   public juce::ValueTree::Listener
    {
    public:
        enum ColourIds
        {
            regionColourId = 563155
        };

        /** A level history filled with the region's colour, bright at mid-height and fading out
            towards the bottom. It repaints with its region, not on its own. */
        class CEnvelope : public EnvelopeAnalyzerComponent
        {
        public:
            CEnvelope();

        protected:
            void fillEnvelope (juce::Graphics& g, const juce::Path& path) override;
        };

        Region (TransientSplitComponent& owner, qv_dsp::TransientSplitProcessor& processor, int bandIndex);
        ~Region() override;

        [[nodiscard]] int getBandIndex() const noexcept { return bandIndex; }
        void setSelected (bool selected);
        [[nodiscard]] bool isSelected() const noexcept { return selected; }
        /** Solo and mute toggles from the splitter's flags. */
        void refreshButtons();

        [[nodiscard]] RoundButton& getSoloButton() noexcept { return soloButton; }
        [[nodiscard]] RoundButton& getMuteButton() noexcept { return muteButton; }
        [[nodiscard]] CEnvelope& getEnvelope() noexcept { return envelope; }

        void paint (juce::Graphics&) override;
        void resized() override;
        void colourChanged() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        using juce::Component::keyPressed;
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    private:
        void clickSolo();
        void clickMute();

        TransientSplitComponent& owner;
        qv_dsp::TransientSplitProcessor& processor;
        int bandIndex;
        CEnvelope envelope;
        RoundButton soloButton, muteButton;
        juce::Identifier soloId, muteId;
        bool selected = false;
        juce::SmoothedValue<float> fillOpacity { 0.2f };
        juce::ModifierKeys pressModifiers;
    };

    /** A combo slider drawn as one line: its label in white, then its value in the text colour. */
    class CSlider : public TextComboSlider
    {
    public:
        void paintLabelAndValue (juce::Graphics&, bool showArrow, const juce::String& labelText, float labelHeight, int lines,
                                 const juce::String& valueText, float valueHeight) override;
    };

    TransientSplitComponent (juce::AudioProcessorValueTreeState& state, const juce::String& sensitivityParameterId,
                             const juce::String& releaseParameterId, qv_dsp::TransientSplitProcessor& processor);
    ~TransientSplitComponent() override;

    /** [audio thread] The transient band's audio to region 0's history, the sustain band's to
        region 1's. Never allocates or locks. */
    void pushBlocks (const juce::dsp::AudioBlock<const float>& transientBand,
                     const juce::dsp::AudioBlock<const float>& sustainBand, double sampleRate) noexcept;

    [[nodiscard]] Region& getRegion (int index) noexcept { return index == 0 ? transientRegion : sustainRegion; }
    [[nodiscard]] CSlider& getSensitivitySlider() noexcept { return sensitivitySlider; }
    [[nodiscard]] CSlider& getReleaseSlider() noexcept { return releaseSlider; }
    /** 0 when no region is selected. */
    [[nodiscard]] int getSelectedRegionIndex() const;
    void selectAlone (Region& region);

    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override;

    Region transientRegion, sustainRegion;
    CSlider sensitivitySlider, releaseSlider;
    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransientSplitComponent)
};
} // namespace qv_gui
