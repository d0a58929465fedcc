#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace qv_test
{
/** Runs the message loop until the condition holds or the time is up; false when it never held. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000);

/** Environment variables set for a while: each name gets back the value it had before the
    first set (or is unset again) when restore() runs or the object goes. */
class EnvironmentOverrides
{
public:
    EnvironmentOverrides() = default;
    ~EnvironmentOverrides();

    void set (const std::string& name, const juce::String& value);
    void restore();

private:
    std::map<std::string, std::optional<std::string>> previous;

    JUCE_DECLARE_NON_COPYABLE (EnvironmentOverrides)
};

/** One environment variable set for its lifetime, the old value restored afterwards. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const juce::String& value) { overrides.set (name, value); }

private:
    EnvironmentOverrides overrides;
};
} // namespace qv_test
