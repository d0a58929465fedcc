#pragma once

#include <functional>

namespace qv_ara
{
/** The hosts whose ARA behaviour the layer works around. */
enum class HostKind
{
    other,
    proTools,
    reaper,
    cubaseOrNuendo
};

/** The host this process runs in, from JUCE's host detection unless a test has set an
    override. [any thread] */
[[nodiscard]] HostKind getHostKind();

/** Makes getHostKind answer through the given function; an empty function restores JUCE's
    detection. For tests. [message thread, before any ARA object exists] */
void setHostKindOverride (std::function<HostKind()> override);

/** Pro Tools or REAPER: hosts that call model-update brackets very often and expect reads
    to wait for their data. */
[[nodiscard]] bool isProToolsOrReaper();

/** One of Steinberg's Cubase or Nuendo hosts. */
[[nodiscard]] bool isCubaseOrNuendo();
} // namespace qv_ara
