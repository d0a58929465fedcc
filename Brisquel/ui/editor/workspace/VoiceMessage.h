#pragma once

#include <Brisquel/ui/editor/feeds/ModeFeed.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace bq2::editor
{
/** A short centred message over the timeline's voice area, with an optional button, for
    when there is nothing to edit yet or something blocks editing. Only the button takes
    clicks; everything else goes through to the timeline. [message thread] */
class VoiceMessage : public juce::Component
{
public:
    VoiceMessage();

    std::function<void()> onButton;

    /** Nothing when equal to the model on display. */
    void setModel (const ModeModel& newModel);
    const ModeModel& getModel() const noexcept { return model; }

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    struct Layout
    {
        std::vector<std::pair<juce::TextLayout, juce::Rectangle<float>>> lines;
        juce::Rectangle<int> button;
        float wrapWidth = 0.0f;
    };
    /** The lines and the button laid out in the bounds. */
    Layout layout() const;

private:
    ModeModel model;
    bq2::widgets::Button button { {}, 0 };
};

bool operator== (const ModeModel& a, const ModeModel& b);
} // namespace bq2::editor
