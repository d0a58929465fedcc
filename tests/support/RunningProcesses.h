#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qv_test
{
/** A process on this machine, as /proc shows it to this user. */
struct RunningProcess
{
    int id = 0;
    int parentId = 0;
    juce::File program;      // empty when another user's
    juce::String commandLine;
    juce::File folder;       // its working folder; empty when another user's
};

/** The processes running now. */
std::vector<RunningProcess> runningProcesses();
} // namespace qv_test
