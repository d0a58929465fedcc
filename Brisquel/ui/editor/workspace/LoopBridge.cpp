/*
 * Reads and switches the playback loop for whichever mode the processor runs in. In standalone
 * mode the loop belongs to a StandaloneController found in the processor's model tree; otherwise
 * it is read from the play head state and ARA tempo entries, and switched through the host's ARA
 * playback controller. The functions keep no state and look the controllers up anew on each call.
 * True from a request means that it was handed over, so the outcome shows in a later read.
 */
#include "LoopBridge.h"

#include <Brisquel/ara/LyrAraController.h>
#include <Brisquel/processor/ModelTypes.h>
#include <Brisquel/processor/instance/InstanceController.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_gui/timeline/TimelineBarRequestHandler.h>

namespace bq2::editor
{
namespace
{
    // Tries the processor itself first, then its descendants, and keeps the first match; null when
    // there is none.
    StandaloneController* findStandaloneController (PluginModelObject& processor)
    {
        if (auto* own = dynamic_cast<StandaloneController*> (&processor))
            return own;
        StandaloneController* found = nullptr;
        processor.visitDescendants ([&found] (PluginModelObject* node)
                                    {
                                        if (found == nullptr)
                                            found = dynamic_cast<StandaloneController*> (node);
                                    });
        return found;
    }

    LyrAraController* findAraController (PluginModelObject& processor)
    {
        const auto instance = processor.getInstanceController();
        return instance != nullptr ? instance->getAraController() : nullptr;
    }
} // namespace

LoopInfo readLoop (PluginModelObject& processor)
{
    LoopInfo info;
    if (processor.getPluginMode() == pluginModeStandalone)
    {
        if (auto* controller = findStandaloneController (processor))
        {
            info.enabled = controller->isLoopEnabled();
            info.start = controller->getLoopStart();
            // An end before the start is raised to it, so 8 to 5 reads as 8 to 8 and the range
            // never runs backwards.
            info.end = std::max (controller->getLoopEnd(), info.start);
            info.hasRange = true;
        }
        return info;
    }

    if (auto* playHead = processor.getPlayHeadState())
    {
        // These positions stay in quarter notes; quarterToSeconds needs the tempo entries gathered
        // below to convert them.
        info.hostLoopKnown = playHead->hasLoopPoints.load();
        info.hostLoopEnabled = playHead->isLooping.load();
        info.hostLoopStart = playHead->loopStartPpq.load();
        info.hostLoopEnd = playHead->loopEndPpq.load();
    }
    if (auto* ara = findAraController (processor))
        for (const auto& entry : ara->readHostTempoEntries())
            info.tempoEntries.emplace_back (entry.timePosition, entry.quarterPosition);
    return info;
}

bool requestLoop (PluginModelObject& processor, bool enabled, double start, double end)
{
    auto* handler = processor.getPlaybackRequestHandler();
    if (handler == nullptr || ! handler->canRequestLoopRegion())
        return false;
    qv_gui::TimelineBarLoopRegion region { true, enabled, start, end };
    handler->requestLoopRegion (region, false);
    return true;
}

bool setLoopEnabled (PluginModelObject& processor, bool enabled)
{
    if (processor.getPluginMode() == pluginModeStandalone)
    {
        auto* controller = findStandaloneController (processor);
        if (controller == nullptr)
            return false;
        // toggleLoop only flips the state, so this comparison is what turns it into a set.
        if (enabled != controller->isLoopEnabled())
            controller->toggleLoop();
        return true;
    }

    auto* ara = findAraController (processor);
    auto* host = ara != nullptr ? ara->getHostPlaybackController() : nullptr;
    if (host == nullptr)
        return false;
    host->requestEnableCycle (enabled);
    return true;
}
} // namespace bq2::editor
