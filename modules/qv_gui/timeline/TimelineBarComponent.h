#pragma once

#include "TimelineBarRequestHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace qv_gui
{
/** A thin ruler strip: tick marks and time labels for a visible time range (clock time, or
    bars and beats when a tempo is known), the loop region as a rounded highlight, and mouse
    gestures turned into requests to the handler (drag selects a loop, a click inside the
    loop switches it on or off, any other click asks for a playback position). */
class TimelineBarComponent : public juce::Component
{
public:
    using RequestHandler = TimelineBarRequestHandler;
    using LoopRegion = TimelineBarLoopRegion;

    enum TimeFormat
    {
        clockTime = 1,
        barsAndBeats = 2
    };

    TimelineBarComponent() = default;

    void setVisibleRange (double startSeconds, double endSeconds);
    void setShowHours (bool show);
    void setTempo (std::optional<double> tempo, int numerator, int denominator);
    void setLoopRegion (const LoopRegion& region);
    [[nodiscard]] const LoopRegion& getLoopRegion() const noexcept { return loop; }
    void setTimeFormat (int format);
    void setRequestHandler (RequestHandler* handler) noexcept { requestHandler = handler; }

    [[nodiscard]] int timeToX (double seconds) const;
    [[nodiscard]] double xToTime (double x) const;
    [[nodiscard]] int getMaxTickCount() const;
    [[nodiscard]] juce::Rectangle<float> getLoopBounds() const;
    [[nodiscard]] std::vector<double> getTickTimes() const;
    [[nodiscard]] double snapToTick (double seconds) const;
    [[nodiscard]] juce::String getTickLabel (double seconds) const;
    void paintLoop (juce::Graphics&) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    [[nodiscard]] bool usesBeats() const;
    [[nodiscard]] double beatSeconds() const;
    void handleLoopGesture (const juce::MouseEvent&);

    double visibleStart = 0.0, visibleEnd = 0.0;
    bool showHours = true;
    std::optional<double> tempo;
    int numerator = 4, denominator = 4;
    LoopRegion loop;
    RequestHandler* requestHandler = nullptr;
    int timeFormat = clockTime;
};
} // namespace qv_gui
