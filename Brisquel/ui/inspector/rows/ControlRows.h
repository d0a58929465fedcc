#pragma once

#include "FlatButton.h"

#include <Brisquel/ui/inspector/controls/ControlBinding.h>
#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/widgets/choice/ChoiceStrip.h>
#include <Brisquel/ui/widgets/slider/Slider.h>
#include <Brisquel/ui/widgets/toggles/Toggles.h>

#include <memory>

namespace bq2::motion
{
class Animator;
}

namespace bq_ui::inspector
{
/** One row of a fix pane. Every refresh reads the model again, except while the row's own
    gesture is open, so that the model's echo never fights the user's hand. [message thread] */
class ControlRow : public juce::Component
{
public:
    std::function<void()> onChange;
    std::function<void()> onHeightChange;

    virtual void refresh (bool animate) = 0;
    virtual int getPreferredHeight (int width) = 0;
    virtual ControlRow* findRow (const FixControl* control) { return control != nullptr && getControl() == control ? this : nullptr; }
    virtual const FixControl* getControl() const { return nullptr; }
    virtual bool isShown() const { return true; }

protected:
    void changed();
};

class SliderRow : public ControlRow
{
public:
    SliderRow (const FixControl& control, Intents& intents, juce::Colour accent);

    void refresh (bool animate) override;
    int getPreferredHeight (int) override { return bq2::widgets::Slider::getPreferredHeight(); }
    const FixControl* getControl() const override { return &binding.getControl(); }
    bool isShown() const override { return binding.isShown(); }
    void resized() override { slider.setBounds (getLocalBounds()); }

    bq2::widgets::Slider& getSlider() noexcept { return slider; }

private:
    ControlBinding binding;
    bq2::widgets::Slider slider;
};

/** A slider whose extra position below the minimum stands for the Auto option of its mode
    choice; a gesture writes both parameters and is one undo step. */
class SliderWithAutoRow : public ControlRow
{
public:
    SliderWithAutoRow (const FixControl& sliderControl, const FixControl& autoChoice, Intents& intents, juce::Colour accent);
    ~SliderWithAutoRow() override;

    void refresh (bool animate) override;
    int getPreferredHeight (int) override { return bq2::widgets::Slider::getPreferredHeight(); }
    ControlRow* findRow (const FixControl* control) override;
    const FixControl* getControl() const override { return sliderControl; }
    void resized() override { slider.setBounds (getLocalBounds()); }

    ParameterReader reader() const;
    void write (double value, bool final);

    bq2::widgets::Slider& getSlider() noexcept { return slider; }

private:
    void beginGesture();
    void endGesture();

    const FixControl* sliderControl;
    const FixControl* autoChoice;
    Intents& intents;
    bq2::widgets::Slider slider;
    bool gestureOpen = false;
    /** The floor value from before the gesture, and whether the gesture has stepped it. */
    juce::var floorAtStart;
    bool floorStepped = false;
};

class ChoiceRow : public ControlRow
{
public:
    ChoiceRow (const FixControl& control, Intents& intents, juce::Colour accent, bool dropdown, bool showLabel);

    void refresh (bool animate) override;
    int getPreferredHeight (int width) override;
    const FixControl* getControl() const override { return &binding.getControl(); }
    bool isShown() const override { return binding.isShown(); }
    void resized() override;
    void paint (juce::Graphics& g) override;

    bq2::widgets::Segmented* getSegmented() noexcept { return segmented.get(); }
    juce::ComboBox* getSelect() noexcept { return select.get(); }
    const juce::String& getLabel() const noexcept { return label; }

private:
    ControlBinding binding;
    juce::String label;
    std::unique_ptr<bq2::widgets::Segmented> segmented;
    std::unique_ptr<juce::ComboBox> select;
};

/** The on/off switch of one kind of spot in the spots lane. */
class KindSwitchRow : public ControlRow
{
public:
    KindSwitchRow (FixKind kind, Intents& intents);

    void refresh (bool animate) override;
    int getPreferredHeight (int) override { return 16; }
    void resized() override;
    void paint (juce::Graphics& g) override;

    bq2::widgets::Switch& getSwitch() noexcept { return toggle; }
    FixKind getKind() const noexcept { return kind; }

private:
    FixKind kind;
    Intents& intents;
    juce::String label;
    bq2::widgets::Switch toggle;
};

/** A sunken well holding a group's member rows under its title; members that the model
    hides fold away. */
class GroupWell : public ControlRow
{
public:
    GroupWell (const ControlNode& group, Intents& intents, juce::Colour accent);
    ~GroupWell() override;

    void refresh (bool animate) override;
    int getPreferredHeight (int width) override;
    ControlRow* findRow (const FixControl* control) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    int getNumMembers() const noexcept { return (int) entries.size(); }
    ControlRow* getMember (int index) const;
    float getFraction (int index) const;
    FlatButton* getHeaderButton() const noexcept { return headerButton.get(); }

private:
    struct Entry
    {
        std::unique_ptr<ControlRow> row;
        bool shown = true;
        float fraction = 1.0f;
        std::unique_ptr<bq2::motion::AnimatedValue> animator;
    };

    void layoutMembers();
    juce::Rectangle<int> titleBand() const;

    juce::String title;
    std::vector<Entry> entries;
    std::unique_ptr<ControlBinding> headerBinding;
    std::unique_ptr<FlatButton> headerButton;
    bq2::motion::Animator* motion = nullptr;
};

/** The row for a node of the arranged control tree; null for an unknown kind. */
std::unique_ptr<ControlRow> createRow (const ControlNode& node, Intents& intents, juce::Colour accent);

/** The animator of the nearest motion root above the component, or null. */
bq2::motion::Animator* findAnimator (const juce::Component& component);
} // namespace bq_ui::inspector
