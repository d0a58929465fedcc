#pragma once

#include <functional>
#include <memory>

namespace juce
{
class Component;
}

namespace bq2::motion
{
/** Delivers frames to the callback it was created with while it is told to run. */
class FrameSource
{
public:
    virtual ~FrameSource() = default;
    virtual void setRunning (bool shouldRun) = 0;
};

using FrameCallback = std::function<void()>;
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource> (FrameCallback onFrame)>;

/** Frames at the refresh of the display that shows the component. [message thread] */
FrameSourceFactory vBlankOf (juce::Component* component);
} // namespace bq2::motion
