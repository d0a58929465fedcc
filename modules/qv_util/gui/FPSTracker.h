#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_util
{
/** A placeholder for measuring repaint rates: its timer and paint routine do nothing. */
class FPSTracker : public juce::HighResolutionTimer, public juce::Component
{
public:
    explicit FPSTracker (const juce::String& name);
    ~FPSTracker() override;

    void hiResTimerCallback() override {}
    void paint (juce::Graphics&) override {}

    int getFrameCount() const noexcept { return frameCount; }
    const juce::String& getTrackerName() const noexcept { return trackerName; }

private:
    int frameCount = 0;
    juce::String trackerName;

    JUCE_DECLARE_NON_COPYABLE (FPSTracker)
};
} // namespace qv_util
