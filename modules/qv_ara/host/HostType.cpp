/*
 * Works out which host the process runs in, asking an installed override first and JUCE's
 * detection otherwise; the two yes-or-no helpers go through the same path, so an override steers
 * them too.
 */
#include "HostType.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

namespace qv_ara
{
namespace
{
    std::mutex overrideMutex;
    std::function<HostKind()> hostKindOverride;

    HostKind detectHostKind()
    {
        const juce::PluginHostType host;

        if (host.isProTools())
            return HostKind::proTools;
        if (host.isReaper())
            return HostKind::reaper;
        // JUCE's Steinberg host types from Cubase 4 through the generic Nuendo entry.
        if (host.isCubase() || host.isNuendo())
            return HostKind::cubaseOrNuendo;
        return HostKind::other;
    }
} // namespace

HostKind getHostKind()
{
    {
        const std::lock_guard<std::mutex> guard (overrideMutex);
        // The override runs while overrideMutex is held, and that mutex is not recursive, so the
        // function must not call getHostKind or setHostKindOverride itself.
        if (hostKindOverride)
            return hostKindOverride();
    }
    return detectHostKind();
}

void setHostKindOverride (std::function<HostKind()> override)
{
    const std::lock_guard<std::mutex> guard (overrideMutex);
    hostKindOverride = std::move (override);
}

bool isProToolsOrReaper()
{
    const auto kind = getHostKind();
    return kind == HostKind::proTools || kind == HostKind::reaper;
}

bool isCubaseOrNuendo()
{
    return getHostKind() == HostKind::cubaseOrNuendo;
}
} // namespace qv_ara
