#pragma once

#include <qv_util/qv_util.h>

#include <optional>

/** Settings of the Bandwidth step. Each override, when set, replaces one field of the
    bandwidth extension's config. */
struct BandwidthSettings
{
    juce::File modelFolder = qv_util::folders::getBandwidthExtensionModelFolder();
    std::optional<float> cutoffOverrideHz;
    /** Copied into useDirectML and verifyGpuOutput; false also skips every GPU check. */
    bool useGpu = true;
    std::optional<float> expanderDepthDbOverride;
    /** When set, the step also skips its video-memory checks. */
    std::optional<int> codecWindowSamplesOverride;
    std::optional<float> chunkSecondsOverride;
    std::optional<float> chunkContextSecondsOverride;
};
