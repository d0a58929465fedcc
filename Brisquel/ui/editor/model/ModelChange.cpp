/*
 * Combines change notices, so that several can be handled as one, and derives the analysis frame
 * step from a sample rate.
 */
#include "ViewModelBuild.h"

#include <algorithm>
#include <cmath>

namespace bq_ui
{
void ModelChange::merge (const ModelChange& other)
{
    valuesChanged = valuesChanged || other.valuesChanged;
    regionsChanged = regionsChanged || other.regionsChanged;
    contentChanged = contentChanged || other.contentChanged;
    for (const auto* object : other.changedObjects)
        if (std::find (changedObjects.begin(), changedObjects.end(), object) == changedObjects.end())
            changedObjects.push_back (object);
}

bool ModelChange::touches (std::initializer_list<const void*> objects) const
{
    // A content change counts as touching every object, whatever is listed.
    if (contentChanged)
        return true;
    return std::any_of (objects.begin(), objects.end(), [this] (const void* object)
                        { return std::find (changedObjects.begin(), changedObjects.end(), object) != changedObjects.end(); });
}

double frameStepSeconds (double sampleRate)
{
    if (! (sampleRate > 0.0))
        return 0.0;
    // Whole samples per frame: 0.01f is slightly below 0.01, so 48000 Hz gives 479 samples, not
    // 480.
    return std::trunc (sampleRate * static_cast<double> (0.01f)) / sampleRate;
}
} // namespace bq_ui
