#pragma once

#include <juce_core/juce_core.h>

class ParameterSection;

// The "Hear only" targets that "ListenModeActiveSection" can name besides a section name.
// Plain constants, so that parameter definitions built during static initialisation in
// other sources can use them safely.
namespace listen_targets
{
inline constexpr const char* pops = "Pops";
inline constexpr const char* tone = "Tone";
inline constexpr const char* breathsSibilantsPops = "BreathsSibilantsPops";
inline constexpr const char* level = "Level";
} // namespace listen_targets

/** The section names followed by "Pops", "Tone", "BreathsSibilantsPops", "Level". */
juce::StringArray getListenModeChoices();

/** What the listen mode singles out, parsed from the text of "ListenModeActiveSection".

    The empty text, an unknown text and "Dynamics" give an inactive record (everything is
    heard). Pure value type; safe on any thread once the sections exist.
*/
struct ListenMode
{
    bool active = false;
    juce::Array<const ParameterSection*> sections;
    bool pops = false;
    bool tone = false;
    /** The output is the difference between dry and processed audio; off for "Level" only. */
    bool hearDifference = true;

    static ListenMode fromText (const juce::String& text);

    /** True when inactive; for the Lowend section when pops or tone is set; for any other
        section when it is listed. */
    [[nodiscard]] bool covers (const ParameterSection* section) const;
};
