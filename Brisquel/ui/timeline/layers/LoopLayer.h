#pragma once

#include <Brisquel/ui/timeline/geometry/TimeMapping.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace bq_ui::timeline
{
struct LoopRegion
{
    juce::Range<double> range;
    bool enabled = false;

    bool operator== (const LoopRegion& other) const { return range == other.range && enabled == other.enabled; }
};

/** The ruler's press and drag: a drag once the pointer moved 6 px sideways. */
struct RulerDrag
{
    double anchorTime = 0.0;
    float anchorX = 0.0f;
    double currentTime = 0.0;
    bool moved = false;

    void begin (double time, float x);
    void update (double time, float x);
    juce::Range<double> range() const;
};

/** Shows the loop region over the ruler and the voice track; takes no mouse input.
    [message thread] */
class LoopLayer : public juce::Component
{
public:
    LoopLayer();
    ~LoopLayer() override;

    void setAreas (juce::Rectangle<int> ruler, juce::Rectangle<int> voice);
    /** A region without length counts as none; repaints only on a change. */
    void setLoop (std::optional<LoopRegion> loop, const TimeMapping& mapping);
    void paint (juce::Graphics& g) override;

private:
    juce::Rectangle<int> rulerArea, voiceArea;
    std::optional<LoopRegion> loop;
    TimeMapping mapping;
};
} // namespace bq_ui::timeline
