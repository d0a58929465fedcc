#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

class Analysable;

/** The processed file holds what is heard: with one fix heard alone it holds only that fix,
    and right after an edit the audio from before it. Before the processed voice is exported,
    listening alone is switched off (as the user switches it off, undoably) and the export
    waits until the chunks analysed before are processed again. Chunks not analysed yet are
    not waited for: they are exported as their dry audio. [message thread] */
class FullProcessingWait : private juce::Timer
{
public:
    FullProcessingWait() = default;
    ~FullProcessingWait() override;

    /** Switches off a fix heard alone; calls `ready` at once when no analysed chunk waits to
        be processed again, otherwise once none does. A later start replaces a wait that has
        not ended (its `ready` is dropped). */
    void start (std::vector<std::shared_ptr<Analysable>> analysables, std::function<void()> ready);

    [[nodiscard]] bool isWaiting() const noexcept { return onReady != nullptr; }

private:
    void timerCallback() override;

    std::vector<std::weak_ptr<Analysable>> waitingFor;
    std::function<void()> onReady;

    JUCE_DECLARE_NON_COPYABLE (FullProcessingWait)
};
