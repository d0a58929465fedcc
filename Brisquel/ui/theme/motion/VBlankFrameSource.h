#pragma once

#include "FrameSource.h"

namespace juce
{
class VBlankAttachment;
}

namespace bq2::motion
{
/** The product's frame source: a juce::VBlankAttachment on a component, made when frames
    are first wanted and removed one message-loop turn after they stop. [message thread] */
class VBlankFrameSource final : public FrameSource
{
public:
    VBlankFrameSource (juce::Component* component, FrameCallback onFrame);
    ~VBlankFrameSource() override;

    void setRunning (bool shouldRun) override;

    /** Whether the vblank attachment exists now. */
    bool hasAttachment() const noexcept { return attachment != nullptr; }

private:
    juce::Component* component;
    FrameCallback onFrame;
    std::unique_ptr<juce::VBlankAttachment> attachment;
    bool running = false;
    std::shared_ptr<int> alive = std::make_shared<int> (0);
};
} // namespace bq2::motion
