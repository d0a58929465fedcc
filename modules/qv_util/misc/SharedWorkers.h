#pragma once

namespace qv_util
{
/** The threads of the process that parallel loops lend work to: at most one fewer than the
    processors this process may run on (so that with the caller every allowed processor can
    be busy), started when work is lent and none is free, and ended after a few seconds
    without work, so that a process at rest keeps none of them. Nobody waits for a
    worker: a caller that lends work runs the same work itself and, when it is done, takes
    back what no worker has picked up yet, so nested loops and loops from several threads
    never wait for one another. [any thread] */
namespace sharedWorkers
{
    /** The processors this process may run on (its CPU affinity), at least 1. */
    [[nodiscard]] int getAllowedProcessorCount() noexcept;

    /** Runs work (context) on the calling thread and on up to helpers workers at once, and
        returns when every run that started has returned. work must share its items between
        its runs itself (a common atomic index): a helper may start late or never. Never
        throws; work must not throw either. */
    void run (int helpers, void (*work) (void*) noexcept, void* context) noexcept;
} // namespace sharedWorkers
} // namespace qv_util
