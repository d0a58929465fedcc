// The model tree's selected section: read from the analyses the tree treats as active, so it
// lives with the analysis model rather than with the tree itself.
#include "Analysable.h"

#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/PluginModelObject.h>

const ParameterSection* PluginModelObject::getSelectedSection()
{
    const auto active = getActiveAnalysables();
    if (active.isEmpty() || active.getFirst() == nullptr)
        return nullptr;
    return ParameterSection::getByName (active.getFirst()->getParameterValue (bq_params::selectedSectionName).toString());
}
