#pragma once

#include <juce_core/juce_core.h>
#include <stdexcept>
#include <string>

namespace qv_ml
{
/** A GPU path that cannot be used: the caller releases its GPU models and goes on without them. */
class GpuUnavailableException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** A model that cannot be loaded; keeps the path so that the reply can name it. */
class QuorvaneModelLoadException : public std::runtime_error
{
public:
    QuorvaneModelLoadException (const juce::String& path, const std::string& message)
        : std::runtime_error (message), modelPath (path)
    {
    }

    juce::String modelPath;
};
} // namespace qv_ml
