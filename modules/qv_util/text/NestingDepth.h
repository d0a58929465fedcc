#pragma once

#include <cstddef>
#include <string_view>

namespace qv_util
{
/** Deeper than any XML or JSON the product writes itself (settings, presets, state, section
    and label-lane data go a handful of levels deep), far below what a recursive parser can
    take on a thread's stack. */
inline constexpr int maxOutsideNestingDepth = 64;

/** The deepest element nesting of the XML text, counted without parsing it: comments,
    CDATA sections, processing instructions, declarations, quoted attribute values and the
    text between tags are skipped, and an element closed by "/>" adds no level. Stops as
    soon as the depth passes stopAbove and then answers stopAbove + 1, so that a hostile
    file costs one pass at most. Malformed text is left for the parser to refuse. */
int xmlNestingDepth (std::string_view text, int stopAbove = maxOutsideNestingDepth) noexcept;

/** The deepest nesting of arrays and objects in the JSON text, brackets inside strings
    (with their escapes) not counted. Stops as xmlNestingDepth does. */
int jsonNestingDepth (std::string_view text, int stopAbove = maxOutsideNestingDepth) noexcept;

inline bool isXmlWithinDepth (std::string_view text, int limit = maxOutsideNestingDepth) noexcept
{
    return xmlNestingDepth (text, limit) <= limit;
}

inline bool isJsonWithinDepth (std::string_view text, int limit = maxOutsideNestingDepth) noexcept
{
    return jsonNestingDepth (text, limit) <= limit;
}
} // namespace qv_util
