/*
 * Parses the image built into the program at the first getModel call and gives all callers the
 * same constant model.
 */
#include "PlosiveModelInstance.h"

#include <Brisquel/resources/ProductData.h>
#include <qv_util/qv_util.h>

namespace plosive
{
Model loadEmbeddedModel (const void* data, size_t size)
{
    Model model;
    std::string error;
    // After a failure the model holds its defaults and is still returned.
    if (! parseModel (model, data, size, &error))
        qv_util::logError ("plosive::getModel - failed to load the plosive model: " + juce::String (error));
    return model;
}

const Model& getModel()
{
    static const Model model = loadEmbeddedModel (ProductData::plosive_offline_krx,
                                                  static_cast<size_t> (ProductData::plosive_offline_krxSize));
    return model;
}
} // namespace plosive
