#pragma once

#include "../analysers/FrequencyAnalyzerComponent.h"
#include "../buttons/RoundButton.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_dsp/qv_dsp.h>

namespace qv_gui
{
/** Edits a frequency splitter: the live spectrum behind one coloured region per band; a click
    inside the selected band splits it, the splits between bands can be dragged, and each
    band can be soloed, muted and deleted. Every change goes through the splitter.
    [message thread] */
class FrequencySplitComponent : public juce::Component,
                                public juce::ChangeListener,
                                public juce::ChangeBroadcaster
{
public:
    /** Gap between neighbouring regions, in pixels. */
    static constexpr int gap = 12;
    /** A band narrower than twice this cannot be split by a click, nor closer than this to an edge. */
    static constexpr int minimumSplitDistance = 153;

    /** One band: its fill, its outline when selected and its solo, mute and delete buttons.
        Clicks on the region itself go to the editor. */
    class SplitRegionComponent : public juce::Component,
                                 public juce::SettableTooltipClient
    {
    public:
        SplitRegionComponent (FrequencySplitComponent& owner, int bandIndex);

        [[nodiscard]] int getBandIndex() const noexcept { return bandIndex; }
        void setSelected (bool selected);
        [[nodiscard]] bool isSelected() const noexcept { return selected; }
        void setHoverState (bool hovered, int x, int y);
        [[nodiscard]] bool isHovered() const noexcept { return hovered; }
        void setColourIndex (int n);
        [[nodiscard]] juce::Colour getBandColour() const noexcept { return bandColour; }
        void setDeleteButtonShown (bool shown);

        void toggleSolo();
        void toggleMute();
        /** Removes the band from the splitter; the owner rebuilds afterwards. */
        void deleteBand();

        [[nodiscard]] RoundButton& getSoloButton() noexcept { return soloButton; }
        [[nodiscard]] RoundButton& getMuteButton() noexcept { return muteButton; }
        [[nodiscard]] RoundButton& getDeleteButton() noexcept { return deleteButton; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void updateGradient();

        int bandIndex;
        FrequencySplitComponent& owner;
        juce::Colour bandColour;
        juce::ColourGradient fillGradient;
        RoundButton soloButton, muteButton, deleteButton;
        bool selected = false;
        bool hovered = false;
        juce::Point<int> mousePosition;
        juce::SmoothedValue<float> fillOpacity { 0.2f };
    };

    /** The gap between two regions with the crossover's frequency in a box at its foot; the
        box drags the crossover. */
    class SplitComponent : public juce::Component
    {
    public:
        static constexpr int width = 94;
        static constexpr int labelBoxHeight = 52;
        /** How close a dragged split may come to the outer edges of its two regions. */
        static constexpr int dragMargin = 102;

        SplitComponent (FrequencySplitComponent& owner, SplitRegionComponent& left, SplitRegionComponent& right);

        void setFrequency (int hz);
        [[nodiscard]] const juce::String& getLabel() const noexcept { return label; }
        [[nodiscard]] SplitRegionComponent& getLeftRegion() const noexcept { return *left; }
        [[nodiscard]] SplitRegionComponent& getRightRegion() const noexcept { return *right; }

        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        [[nodiscard]] bool isBeingDragged() const noexcept { return dragging; }

    private:
        /** Keeps a dragged split on its row and between its regions' outer edges. */
        struct Constrainer : juce::ComponentBoundsConstrainer
        {
            void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                              const juce::Rectangle<int>& limits, bool, bool, bool, bool) override;
            int minimumX = 0, maximumX = 0;
        };

        juce::String label;
        juce::Path labelBox;
        bool hovered = false;
        bool dragging = false;
        SplitRegionComponent* left;
        SplitRegionComponent* right;
        qv_dsp::FrequencySplitProcessor& processor;
        FrequencySplitComponent& owner;
        juce::ComponentDragger dragger;
        Constrainer constrainer;
        juce::Rectangle<int> ownerBoundsAtDragStart;
    };

    explicit FrequencySplitComponent (qv_dsp::FrequencySplitProcessor& processor);
    ~FrequencySplitComponent() override;

    /** Makes the regions and splits anew from the splitter's bands, or with layoutOnly just
        places them. */
    void rebuild (bool layoutOnly);

    [[nodiscard]] SplitRegionComponent* getSelectedRegion() const;
    /** 0 when no region is selected. */
    [[nodiscard]] int getSelectedBand() const;
    [[nodiscard]] int getNumRegions() const noexcept { return regions.size(); }
    [[nodiscard]] SplitRegionComponent* getRegion (int position) const { return regions[position]; }
    [[nodiscard]] int getNumSplits() const noexcept { return splits.size(); }
    [[nodiscard]] SplitComponent* getSplit (int position) const { return splits[position]; }
    [[nodiscard]] FrequencyAnalyzerComponent& getAnalyser() noexcept { return analyser; }
    [[nodiscard]] qv_dsp::FrequencySplitProcessor& getProcessor() noexcept { return processor; }

    /** x of a frequency across a width, and back (20 Hz .. 20 kHz, logarithmic). */
    [[nodiscard]] static float frequencyToX (float frequency, float width);
    [[nodiscard]] static float xToFrequency (float x, float width);
    /** "1.5 KHz", "999 Hz": kilohertz with one truncated decimal above 999 Hz. */
    [[nodiscard]] static juce::String frequencyLabel (int hz);

    /** True when a click at that x of the region (its own coordinates) would split its band. */
    [[nodiscard]] bool canSplitAt (const SplitRegionComponent& region, int localX);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    [[nodiscard]] SplitRegionComponent* regionAt (juce::Point<int> position) const;
    void selectAlone (SplitRegionComponent& region);
    void updateAnalyserGradient();

    qv_dsp::FrequencySplitProcessor& processor;
    FrequencyAnalyzerComponent analyser;
    juce::OwnedArray<SplitRegionComponent> regions;
    juce::OwnedArray<SplitComponent> splits;
    juce::ModifierKeys pressModifiers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencySplitComponent)
};
} // namespace qv_gui
