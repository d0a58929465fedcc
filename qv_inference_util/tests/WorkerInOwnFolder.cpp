// The worker as the product builds it, serving from the folder that the test names in
// QV_TEST_WORKER_FOLDER instead of the installation folder: its shutdown signal file is its
// own, so neither another worker of the same build nor a running program ever sees it.
#include <WorkerProgram.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    const auto* named = std::getenv ("QV_TEST_WORKER_FOLDER");
    const auto path = named != nullptr ? juce::String::fromUTF8 (named) : juce::String();
    return runInferenceUtility (argc, argv, juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
}
