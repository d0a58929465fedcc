#include "ThreadsEndedAtExit.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace qv_test
{
namespace
{
#if defined(__SANITIZE_ADDRESS__)
int countThreads()
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it ("/proc/self/task", error), end; ! error && it != end; it.increment (error))
        ++count;
    return error ? 0 : count;
}

void waitUntilAlone()
{
    // A thread still running at the end is left to the check, which stops it as it stops any.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (countThreads() > 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}
#endif
} // namespace

void waitForOtherThreadsAtExit()
{
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker registered its own exit handler before main; this one runs before it.
    std::atexit (waitUntilAlone);
#endif
}
} // namespace qv_test
