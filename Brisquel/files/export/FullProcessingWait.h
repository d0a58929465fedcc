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
    not waited for: they are exported as their dry audio. Nor is an analysable whose chunks
    can no longer be processed (its recording gone, its analysis failed): it is exported as
    its files hold it, and the wait names it. [message thread] */
class FullProcessingWait : private juce::Timer
{
public:
    FullProcessingWait() = default;
    ~FullProcessingWait() override;

    /** The identifiers of the analysables whose edited chunks could not be processed again. */
    using Ready = std::function<void (const juce::StringArray& notProcessedAgain)>;

    /** Switches off a fix heard alone; calls `ready` at once when no analysed chunk waits to
        be processed again, otherwise once none does or none can. A later start replaces a
        wait that has not ended (its `ready` is dropped). */
    void start (std::vector<std::shared_ptr<Analysable>> analysables, Ready ready);

    [[nodiscard]] bool isWaiting() const noexcept { return onReady != nullptr; }

private:
    void timerCallback() override;
    /** Drops what needs no more waiting; true while something still does. */
    bool stillWaiting();
    void finish();

    std::vector<std::weak_ptr<Analysable>> waitingFor;
    juce::StringArray notProcessedAgain;
    Ready onReady;

    JUCE_DECLARE_NON_COPYABLE (FullProcessingWait)
};
