// The entry of one libFuzzer target; QV_FUZZ_READER names the reader it runs.
#include "readers/FuzzReaders.h"

#include <juce_events/juce_events.h>
#include <qv_util/misc/BackgroundQueue.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const qv_fuzz::Reader* reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // A HOME of its own: the readers' product folders never touch the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("qv_fuzz_home")
                          .getNonexistentChildFile ("home", {}, false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Never shut down: the process ends with the fuzzer's exit, and JUCE's shutdown at that
    // point races the static objects it uses.
    static const auto* const initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
    reader = qv_fuzz::findReader (QV_FUZZ_READER);
    if (reader == nullptr)
    {
        std::fprintf (stderr, "No reader named %s\n", QV_FUZZ_READER);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    reader->read (data, size);
    // The input's background work (a removal, a write) ends with it: the leak check that may
    // follow would take a job still running for a leak, and an input's fault for the next's.
    qv_util::BackgroundQueue::waitUntilAllDone();
    return 0;
}
