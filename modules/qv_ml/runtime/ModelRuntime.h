#pragma once

#include <juce_core/juce_core.h>
#include <onnxruntime_cxx_api.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** The layer every model back-end shares: ONNX Runtime environments and session options,
    the (absent) GPU adapter queries, model loading from plain or enciphered files, and the
    texts built for logs. [worker thread: the worker's main thread]

    The ONNX Runtime API table (version 18) is fetched once, before the first use.
    This platform has no DirectML: no adapter is ever found, so every GPU request falls back
    to the CPU as on a machine without a suitable graphics card. */
namespace qv_ml
{
inline constexpr uint32_t ortApiVersion = 18;

/** Makes sure the process-wide API table is fetched; cheap after the first call. */
void ensureOrtApi();

struct DeviceSelection
{
    int32_t deviceIndex = -1; // -1: the adapter with the most dedicated video memory
    bool useGpu = false;
};

struct AdapterChoice
{
    uint64_t dedicatedVideoMemory = 0;
    int32_t index = -1;
};

struct VideoMemoryInfo
{
    uint64_t budget = 0;
    uint64_t currentUsage = 0;
};

/** Maps the process log level (QV_LOG_LEVEL) to ONNX Runtime's logging level. */
OrtLoggingLevel ortLoggingLevelFromLogLevel();

/** Builds session options for the CPU or for a DirectML adapter; throws Ort::Exception. */
Ort::SessionOptions createSessionOptions (DeviceSelection selection);

/** Appends the DirectML provider; here it always fails (logged, then Ort::Exception). */
void appendDirectMLDevice (Ort::SessionOptions& options, int deviceIndex);

AdapterChoice findBestDirectMLAdapter();
VideoMemoryInfo queryVideoMemoryInfo (int adapterIndex);
std::optional<uint64_t> getDedicatedVideoMemoryUsage (const std::wstring& luidPrefix);
std::optional<uint64_t> getFreeVideoMemoryMB();

/** Loads a plain or enciphered model into a session, always from bytes in memory so that
    ONNX Runtime never guesses the format from the file name. Empty on failure (logged);
    never throws. */
std::unique_ptr<Ort::Session> loadEncryptedONNXModel (const juce::String& path,
                                                      Ort::Env& env,
                                                      const Ort::SessionOptions& options);

/** Multi-line description of a session's inputs and outputs. */
juce::String describeModel (const Ort::Session& session);

/** Dimensions joined by "x", e.g. 1x2x44100; a dynamic dimension is -1; a scalar is "". */
std::string shapeToString (const std::vector<int64_t>& shape);

/** text + " (ONNX Runtime: <version>)". */
juce::String appendOrtVersion (const juce::String& text);

/** "qv_" + 16 hex digits of MD5(file stem + salt) + suffix. */
juce::String makeAnonymisedInstallId (const juce::String& source, const juce::String& suffix);
} // namespace qv_ml
