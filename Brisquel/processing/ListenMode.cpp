/*
 * Turns the text of the listen choice into a record of what is to be heard, and answers for a
 * given section whether it belongs to that choice. The fixed targets are compared first and
 * section names last, so a text that matches nothing leaves the default, inactive record.
 */
#include "ListenMode.h"

#include <Brisquel/parameters/ParameterSection.h>

namespace
{
const ParameterSection* sectionNamed (const char* name)
{
    return ParameterSection::getByName (name);
}
} // namespace

juce::StringArray getListenModeChoices()
{
    auto choices = ParameterSection::getNames();
    choices.addArray ({ listen_targets::pops, listen_targets::tone, listen_targets::breathsSibilantsPops,
                        listen_targets::level });
    return choices;
}

ListenMode ListenMode::fromText (const juce::String& text)
{
    ListenMode mode;

    if (text == listen_targets::pops)
    {
        mode.active = true;
        mode.pops = true;
    }
    else if (text == listen_targets::breathsSibilantsPops)
    {
        mode.active = true;
        mode.pops = true;
        mode.sections.add (sectionNamed ("Breath"));
        mode.sections.add (sectionNamed ("Sibilance"));
    }
    else if (text == listen_targets::tone)
    {
        mode.active = true;
        mode.tone = true;
    }
    else if (text == listen_targets::level)
    {
        mode.active = true;
        mode.hearDifference = false;
        mode.sections.add (sectionNamed ("Dynamics"));
    }
    else if (const auto* section = ParameterSection::getByName (text);
             section != nullptr && section->getName() != "Dynamics")
    {
        // Hearing the Dynamics section alone is what "Level" is for; its name alone means nothing.
        mode.active = true;
        mode.sections.add (section);
        // Lowend chosen by name means both of its halves, whereas "Pops" and "Tone" each switch on
        // one.
        mode.pops = mode.tone = section->getName() == "Lowend";
    }

    return mode;
}

bool ListenMode::covers (const ParameterSection* section) const
{
    if (! active)
        return true;
    // Lowend is judged by the flags because "Pops" and "Tone" set them without adding the section
    // to the list.
    if (section != nullptr && section->getName() == "Lowend")
        return pops || tone;
    return sections.contains (section);
}
