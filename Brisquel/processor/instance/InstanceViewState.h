#pragma once

#include <juce_core/juce_core.h>

/** What an instance's editor shows beyond the model and must find again when it is reopened:
    the hear kind and the follow-playhead switch. Kept by the InstanceController, so it
    outlives every editor window. [message thread] */
class InstanceViewState
{
public:
    void setHearKind (int kind) noexcept { hearKind = kind; }
    [[nodiscard]] int getHearKind() const noexcept { return hearKind; }

    void setFollowPlayhead (bool shouldFollow) noexcept { followPlayhead = shouldFollow; }
    [[nodiscard]] bool isFollowingPlayhead() const noexcept { return followPlayhead; }

private:
    int hearKind = 0;
    bool followPlayhead = false;
};
