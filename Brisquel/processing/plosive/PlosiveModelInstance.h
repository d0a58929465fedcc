#pragma once

#include "PlosiveModel.h"

namespace plosive
{
/** The process-wide detection model, parsed once (thread-safe) from the embedded image
    "plosive_offline.krx"; a failed parse is logged and leaves a model that detects nothing. */
[[nodiscard]] const Model& getModel();

/** Parses an image into a fresh model, logging a failure as getModel does. */
[[nodiscard]] Model loadEmbeddedModel (const void* data, size_t size);
} // namespace plosive
