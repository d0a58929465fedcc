#pragma once

#include <exception>
#include <utility>

namespace qv_util
{
/** Logs an exception that a guarded callback threw ("<where> - <what>"). Never throws. */
void logCaughtException (const char* where, const char* what) noexcept;

/** Runs a callback of JUCE's message loop (a timer tick, an asynchronous call) and keeps what
    it throws inside it: in a plug-in an exception that escapes ends the message thread, and
    every later timer and message of the whole plug-in with it. What was caught is logged. */
template <typename Callback>
void runGuarded (const char* where, Callback&& callback) noexcept
{
    try
    {
        std::forward<Callback> (callback)();
    }
    catch (const std::exception& e)
    {
        logCaughtException (where, e.what());
    }
    catch (...)
    {
        logCaughtException (where, "an exception of unknown type");
    }
}
} // namespace qv_util
