/*
 * Answers whether a step is heard from two values read through the caller's getter: the step's own
 * switch, which can only veto, and the parsed listen mode, which narrows the choice only while
 * active.
 */
#include "SectionAudibility.h"

#include <Brisquel/parameters/ProductParameters.h>

namespace
{
bool isOn (const AnalysableParameter& parameter, const ParameterGetter& getter)
{
    // An empty var converts to false, so a parameter without a value counts as switched off.
    return static_cast<bool> (getter (parameter));
}
} // namespace

ListenMode parseListenMode (const ParameterGetter& getter)
{
    return ListenMode::fromText (getter (bq_params::listenModeActiveSection).toString());
}

bool isPopsAudible (const ParameterGetter& getter)
{
    if (! isOn (bq_params::enablePops, getter))
        return false;
    const auto mode = parseListenMode (getter);
    return ! mode.active || mode.pops;
}

bool isLowendAudible (const ParameterGetter& getter)
{
    if (! isOn (*bq_sections::lowend.getEnableParameter(), getter))
        return false;
    const auto mode = parseListenMode (getter);
    return ! mode.active || mode.tone;
}

bool isSectionAudible (const ParameterSection& section, const ParameterGetter& getter)
{
    // The section must have an enable parameter, since the pointer is dereferenced unchecked.
    if (! isOn (*section.getEnableParameter(), getter))
        return false;
    const auto mode = parseListenMode (getter);
    if (! mode.active)
        return true;
    // The low end is judged by the tone flag alone; the mode's section list is not consulted for
    // it.
    if (&section == &bq_sections::lowend)
        return mode.tone;
    // Sections match by address, so a copy of a listed section would not be found.
    return mode.sections.contains (&section);
}
