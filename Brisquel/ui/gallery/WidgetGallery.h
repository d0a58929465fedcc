/*
 * Declares a component that is both the parent of the sample widgets and, through MotionRoot, the
 * provider of their animator. Ownership is split: items holds the widgets placed on the sheet,
 * plain pointers refer to a few of them, and the floating panels and their contents are members.
 * Members are destroyed in reverse order of declaration, so their order here matters.
 */
#pragma once

#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>
#include <Brisquel/ui/widgets/choice/ChoiceStrip.h>
#include <Brisquel/ui/widgets/overlay/Dialog.h>
#include <Brisquel/ui/widgets/scroll/ScrollArea.h>
#include <Brisquel/ui/widgets/select/Select.h>
#include <Brisquel/ui/widgets/slider/Slider.h>
#include <Brisquel/ui/widgets/splitter/Splitter.h>
#include <Brisquel/ui/widgets/textfield/TextField.h>
#include <Brisquel/ui/widgets/toggles/Toggles.h>

namespace bq2::gallery
{
/** Every product widget in its states, for looking at them side by side. */
class WidgetGallery : public juce::Component, public widgets::MotionRoot
{
public:
    static constexpr int width = 1280;
    static constexpr int height = 780;

    /** Without a frame source the animations advance only through the animator's manual clock. */
    explicit WidgetGallery (bool liveAnimations = true);
    ~WidgetGallery() override;

    motion::Animator& animator() override { return *clock; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The floating panels, opened from the gallery's own buttons. */
    void showPopover();
    void showTooltip();
    void showDialog();
    widgets::Popover& getPopover() noexcept { return popover; }
    widgets::Tooltip& getTooltip() noexcept { return tooltip; }
    widgets::Dialog& getDialog() noexcept { return dialog; }

private:
    struct Section
    {
        juce::String title;
        juce::Rectangle<int> area;
    };

    // Declared first so that it is destroyed after every other member.
    std::unique_ptr<motion::Animator> clock;
    std::vector<Section> sections;
    // Owns the widgets added through add(); the three pointers below refer into it and do not own.
    std::vector<std::unique_ptr<juce::Component>> items;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;

    widgets::Splitter* splitter = nullptr;
    widgets::Button* popoverAnchor = nullptr;
    widgets::Button* tooltipAnchor = nullptr;
    struct CaptionedRow : juce::Component
    {
        void paint (juce::Graphics& g) override;
        juce::String caption;
    };
    CaptionedRow popoverContent;
    struct ListRows : juce::Component
    {
        void paint (juce::Graphics& g) override;
        int rows = 0;
    };
    ListRows scrollContent;
    juce::Component dialogContent;
    widgets::Popover popover { "View settings" };
    widgets::Tooltip tooltip;
    widgets::Dialog dialog { "Export settings" };
    // Declared after popoverContent and dialogContent, so these widgets are destroyed before the
    // components that hold them.
    std::unique_ptr<widgets::Switch> popoverSwitch;
    std::unique_ptr<widgets::Slider> popoverSlider;
    std::unique_ptr<widgets::TextField> dialogField;
    std::unique_ptr<widgets::Segmented> dialogFormat;
    // Area of both panels and the gap between them, in gallery coordinates.
    juce::Rectangle<int> splitPanels;

    // Defined in the .cpp, so it can only be used there.
    template <typename T>
    T& add (std::unique_ptr<T> item);
    void build();
};
} // namespace bq2::gallery
