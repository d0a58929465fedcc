#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv_ml
{
struct GenericModelOptions
{
    bool useDirectML = false;
    /** DirectML failures move the model to the CPU (true) or raise GpuUnavailableException. */
    bool allowCpuFallback = true;
    /** Named free dimensions fixed when the model is loaded, e.g. "samples" or "frames". */
    std::map<std::string, int64_t> dimensionOverrides;
};

/** One float input tensor of a run; `data` is borrowed for the run, not copied. */
struct ModelInput
{
    std::string name;
    std::vector<int64_t> shape;
    const float* data = nullptr;
};

/** One model file that takes named float tensors and gives one named output back flat.
    [worker thread] */
class GenericModel
{
public:
    virtual ~GenericModel() = default;
    /** Fills result with every value of the output `outputName`; throws on failure. */
    virtual void run (std::vector<float>& result, const std::vector<ModelInput>& inputs, const std::string& outputName) = 0;
    virtual juce::String getBackendName() = 0;
    /** Dimensions as the runtime reports them (a free one is not positive); empty when unknown. */
    virtual std::vector<int64_t> inputShape (const std::string& name);
    virtual std::vector<int64_t> outputShape (const std::string& name);
};

/** Throws QuorvaneModelLoadException (path, "Model file not found") when nothing exists at
    the path; otherwise loads a GenericModelOnnx. */
std::unique_ptr<GenericModel> createGenericModel (const juce::String& path, const GenericModelOptions& options);
} // namespace qv_ml
