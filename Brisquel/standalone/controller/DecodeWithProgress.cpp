#include "DecodeWithProgress.h"

#include <qv_util/gui/DisplayPresence.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace
{
class StepWithProgress : public juce::ThreadWithProgressWindow
{
public:
    StepWithProgress (const juce::String& title, const juce::String& status, std::function<void()> stepToRun)
        // No cancel button: a decode runs to its end, and a thread is never killed midway.
        : ThreadWithProgressWindow (title, true, false, -1),
          step (std::move (stepToRun))
    {
        setStatusMessage (status);
        setProgress (-1.0);
    }

    void run() override { step(); }

private:
    std::function<void()> step;
};
} // namespace

void runShowingProgress (const juce::String& title, const juce::String& status, std::function<void()> step)
{
    if (! qv_util::hasDisplay())
    {
        step();
        return;
    }

    // As runThread() waits, except that a quit asked meanwhile ends the loop (runThread would
    // spin in it, its timer no longer called).
    StepWithProgress progress (title, status, std::move (step));
    progress.launchThread();
    while (progress.isThreadRunning())
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (5))
            break;
    progress.stopThread (-1);
}
