#pragma once

#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/editor/model/ViewModelBuild.h>

#include <map>

namespace model_test
{
/** A parameter getter that answers the defaults except for the values set. */
struct Parameters
{
    std::map<const AnalysableParameter*, juce::var> values;

    Parameters& set (const AnalysableParameter& parameter, juce::var value)
    {
        values[&parameter] = std::move (value);
        return *this;
    }

    bq_ui::ModelSources::Getter getter() const
    {
        return [v = values] (const AnalysableParameter& parameter)
        {
            const auto it = v.find (&parameter);
            return it != v.end() ? it->second : parameter.getDefaultValue();
        };
    }
};

inline SectionRegionList::NodePtr node (const ParameterSection& section, double start, double end)
{
    return SectionRegionList::makeNode (SectionRegion (&section), { start, end });
}

/** A lane of Dynamics over [0, length] with the nodes laid over it. */
inline SectionRegionList laneOf (double length, std::vector<SectionRegionList::NodePtr> nodes)
{
    SectionRegionList lane;
    lane.insert (node (bq_sections::dynamics, 0.0, length));
    for (auto& n : nodes)
        lane.insert (std::move (n));
    return lane;
}
} // namespace model_test
