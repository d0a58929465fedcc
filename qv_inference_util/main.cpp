#include "WorkerProgram.h"

#include <qv_util/files/ProductFolders.h>

int main (int argc, char** argv)
{
    // Always the installation folder, never the folder the program was started from.
    return runInferenceUtility (argc, argv, qv_util::folders::getProgramDataFolder());
}
