#include "WorkerProgram.h"

int main (int argc, char** argv)
{
    return runInferenceUtility (argc, argv);
}
