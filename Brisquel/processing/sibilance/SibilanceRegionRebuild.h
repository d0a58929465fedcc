#pragma once

#include "SibilanceDetection.h"

#include <Brisquel/processing/context/ChunkContext.h>

/** Spectral methods: the processing buffer's mean absolute level over the range (seconds
    from the chunk start) is below about -50 dB. */
[[nodiscard]] bool isTooQuietForSibilance (ChunkContext& context, juce::Range<double> range, int method);

/** Replaces the chunk's detected, unedited sibilants in the snapshot's regions by those of a
    new detection, placed over voice only (at least 40 ms each); every other region and every
    sibilant the user added or edited keeps its time. */
void rebuildSibilanceRegions (ChunkContext& context, const SibilanceDetection& detection);
