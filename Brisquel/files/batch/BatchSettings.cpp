/*
 * Checks mode and text only, before a run starts; no folder is looked up.
 */
#include "BatchSettings.h"

namespace batch
{
bool BatchSettings::hasOutputFolder() const
{
    return outputFolderMode == 0 || outputFolder.isNotEmpty();
}

bool BatchSettings::hasSuffix() const
{
    return outputFolderMode == 1 || suffix.trim().isNotEmpty();
}
} // namespace batch
