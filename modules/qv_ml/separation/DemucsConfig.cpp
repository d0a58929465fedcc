/*
 * Refuses a configuration without a model path before anything is loaded; other fields are not
 * checked.
 */
#include "DemucsConfig.h"

#include <qv_util/qv_util.h>

#include <stdexcept>

namespace qv_ml
{
void DemucsConfig::validate() const
{
    if (modelPath.isEmpty())
    {
        qv_util::logError ("DemucsConfig: modelPath is empty");
        throw std::runtime_error ("DemucsConfig: modelPath must be specified");
    }
}
} // namespace qv_ml
