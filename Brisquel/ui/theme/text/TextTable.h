#pragma once

#include "TextId.h"

namespace bq2::text::detail
{
/** One row of the compiled-in table: both pointers reach read-only UTF-8 data that lives
    as long as the process. */
struct TextRow
{
    const char* key;
    const char* english;
};

extern const TextRow textTable[textIdCount];
} // namespace bq2::text::detail
