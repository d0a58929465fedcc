/*
 * Feeds display refreshes to a frame callback through a JUCE VBlankAttachment. Starting creates
 * the attachment if there is none; stopping silences frames at once through the running flag and
 * posts the attachment's removal to the message loop. vBlankOf wraps this in a factory, so no
 * source exists until the factory is called.
 */
#include "VBlankFrameSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bq2::motion
{
VBlankFrameSource::VBlankFrameSource (juce::Component* c, FrameCallback callback)
    : component (c), onFrame (std::move (callback))
{
}

VBlankFrameSource::~VBlankFrameSource()
{
    // Expires the token first, so a removal still queued finds it gone and leaves this object
    // alone.
    alive.reset();
    attachment.reset();
    onFrame = nullptr;
}

void VBlankFrameSource::setRunning (bool shouldRun)
{
    running = shouldRun;
    if (running)
    {
        if (attachment == nullptr && component != nullptr)
            attachment = std::make_unique<juce::VBlankAttachment> (component, [this]
                                                                   {
                                                                       // The attachment can still fire between a stop and
                                                                       // its deferred removal.
                                                                       if (running && onFrame)
                                                                           onFrame();
                                                                   });
        return;
    }

    // The attachment goes later, never from inside its own callback; a start that comes
    // before the deferred call keeps it.
    std::weak_ptr<int> token = alive;
    juce::MessageManager::callAsync ([this, token]
                                     {
                                         // The token is tested before running, which may belong to
                                         // a destroyed object.
                                         if (token.lock() != nullptr && ! running)
                                             attachment.reset();
                                     });
}

FrameSourceFactory vBlankOf (juce::Component* component)
{
    return [component] (FrameCallback onFrame) -> std::unique_ptr<FrameSource>
    { return std::make_unique<VBlankFrameSource> (component, std::move (onFrame)); };
}
} // namespace bq2::motion
