#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qv_util
{
/** Deeper than any XML or JSON the product writes itself (settings, presets, state, section
    and label-lane data go a handful of levels deep), far below what a recursive parser can
    take on a thread's stack. */
inline constexpr int maxOutsideNestingDepth = 64;

/** The deepest element nesting of the XML text when it is plain, well-formed XML of the kind
    the product writes, or nothing when it is not. Plain means: one root element, ASCII
    element and attribute names, quoted attribute values, entities of the forms &name;,
    &#digits; and &#xhex;, comments, CDATA sections, processing instructions outside the root
    element only, and no document type declaration. What a parser makes of anything else depends on how it
    recovers from errors (JUCE's resumes inside a broken tag and can nest far deeper than
    the markup shows), so a reader of outside XML refuses it. Stops as soon as the depth
    passes stopAbove and then answers stopAbove + 1, so that a hostile file costs one pass
    at most. */
std::optional<int> plainXmlNestingDepth (std::string_view text, int stopAbove = maxOutsideNestingDepth) noexcept;

/** The deepest nesting of arrays and objects in the JSON text, brackets inside strings
    (with their escapes) not counted. Strings may be quoted with ' as JUCE's parser allows.
    Stops as plainXmlNestingDepth does. */
int jsonNestingDepth (std::string_view text, int stopAbove = maxOutsideNestingDepth) noexcept;

/** False when a number of the JSON text (outside its strings) has more integer digits, or
    more exponent digits, than given; the digits after a decimal point are not limited. */
bool hasJsonNumbersWithin (std::string_view text, std::size_t maxIntegerDigits, std::size_t maxExponentDigits) noexcept;

inline bool isJsonWithinDepth (std::string_view text, int limit = maxOutsideNestingDepth) noexcept
{
    return jsonNestingDepth (text, limit) <= limit;
}
} // namespace qv_util
