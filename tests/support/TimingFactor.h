#pragma once

namespace qv_test
{
/** How many times slower this build runs the tests: 1 in an ordinary build, more in a
    sanitizer build (QV_SANITIZE). waitFor stretches its limit by it; a test that waits in
    another way takes its limit from scaledTimeoutMs. */
int timingFactor();

/** A time limit for a wait in a test, stretched by the build's timing factor. */
int scaledTimeoutMs (int timeoutMs);
} // namespace qv_test
