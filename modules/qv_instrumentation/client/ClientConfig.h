#pragma once

#include <juce_core/juce_core.h>

namespace qv_instrumentation
{
/** The client's settings, fixed at construction. */
struct ClientConfig
{
    juce::File spoolFile;            // empty: this process's default spool file
    int capacity = 512;              // most pending events; values under 2 count as 1
    int batchSize = 20;              // most events in one track request
    int idleWaitMs = 1000;           // the worker's wait when nothing is pending
    int initialRetryDelayMs = 1000;  // its wait while events are pending, after a success
    int maxRetryDelayMs = 300000;    // bound of the doubling retry delay
    bool startWorker = true;         // false: self-tests drive tick() themselves
};
} // namespace qv_instrumentation
