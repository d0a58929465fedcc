#include "ModelRuntime.h"
#include "CpuAffinity.h"
#include "../crypto/ModelEncryption.h"

#include <juce_cryptography/juce_cryptography.h>
#include <qv_util/qv_util.h>

namespace qv_ml
{
namespace
{
    // Fetched during static initialisation, and again on demand in case a back-end is built
    // from another static initialiser first.
    const bool apiFetchedAtStart = []
    {
        ensureOrtApi();
        return true;
    }();

    /** The sessions of the process take their tensors from one arena instead of one each. The
        steps of a block run one after another, and each session's arena kept what its runs
        needed at most (the separation's tens of megabytes) idle beside the next step's: one
        arena lends the same memory to every step. The environment kept here holds the
        registration for as long as the process runs, and to its very end: the runtime's
        environment is one for the process, and its threads still read it while the process's
        statics are destroyed, so it is never let go. Where registering fails, each session
        keeps an arena of its own. */
    void shareOneCpuArena()
    {
        static const bool shared = []
        {
            try
            {
                static auto* const keeper = new Ort::Env (ortLoggingLevelFromLogLevel(), "shared-arena");
                const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
                const Ort::ArenaCfg defaults (0, -1, -1, -1);
                keeper->CreateAndRegisterAllocator (memory, defaults);
                return true;
            }
            catch (const Ort::Exception& e)
            {
                qv_util::logWarning ("ModelRuntime::shareOneCpuArena - sessions keep arenas of their own: " + juce::String (e.what()));
                return false;
            }
        }();
        juce::ignoreUnused (shared);
    }
} // namespace

void ensureOrtApi()
{
    static const bool fetched = []
    {
        const auto* api = OrtGetApiBase()->GetApi (ortApiVersion);
        jassert (api != nullptr); // the runtime library predates API version 18
        Ort::InitApi (api);
        return api != nullptr;
    }();
    juce::ignoreUnused (fetched, apiFetchedAtStart);
}

OrtLoggingLevel ortLoggingLevelFromLogLevel()
{
    switch (qv_util::readLogLevelFromEnvironment())
    {
        case 0:  return ORT_LOGGING_LEVEL_VERBOSE;
        case 1:  return ORT_LOGGING_LEVEL_INFO;
        case 2:
        case 3:  return ORT_LOGGING_LEVEL_WARNING;
        case 4:  return ORT_LOGGING_LEVEL_ERROR;
        default: return ORT_LOGGING_LEVEL_FATAL;
    }
}

Ort::SessionOptions createSessionOptions (DeviceSelection selection)
{
    ensureOrtApi();
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel (ORT_ENABLE_ALL);
    // Every session has its own pool of threads; idle ones that spin between runs take the
    // cores from the worker's signal processing and from the host's audio.
    options.AddConfigEntry ("session.intra_op.allow_spinning", "0");
    // Without a count the runtime makes one thread per core of the machine and pins each to
    // its core, ignoring a narrower affinity of the process (a cpuset, taskset): its threads
    // then crowd onto cores the process may not use. An explicit count leaves the threads
    // unpinned, inside the process's affinity. Runs are sequential, so the inter-op pool
    // would only hold an idle thread.
    options.SetIntraOpNumThreads (inferenceThreadCount());
    options.SetInterOpNumThreads (1);
    // Tensors come from the arena that every session shares (see shareOneCpuArena).
    options.AddConfigEntry ("session.use_env_allocators", "1");

    if (! selection.useGpu)
    {
        qv_util::logInfo ("createSessionOptions: Using CPU inference");
        return options;
    }

    if (selection.deviceIndex >= 0)
    {
        appendDirectMLDevice (options, selection.deviceIndex);
        return options;
    }

    const auto best = findBestDirectMLAdapter();

    if (best.dedicatedVideoMemory > 0)
    {
        qv_util::logInfo ("DemucsBackendOnnx: Best device index: " + juce::String (best.index) + " (VRAM: "
                          + juce::String ((juce::uint64) (best.dedicatedVideoMemory >> 20)) + " MB)");
        appendDirectMLDevice (options, best.index);
    }
    else
    {
        // No adapter is ever reported on this platform, so the line names no GPU runtime.
        qv_util::logInfo ("DemucsBackendOnnx: No suitable graphics adapter found, falling back to CPU");
    }

    options.DisableMemPattern();
    options.SetExecutionMode (ORT_SEQUENTIAL);
    return options;
}

void appendDirectMLDevice (Ort::SessionOptions&, int deviceIndex)
{
    qv_util::logInfo ("DemucsBackendOnnx: Using DirectML device " + juce::String (deviceIndex));
    // No DirectML execution provider exists on this platform: the append fails as it would
    // with an adapter index that the provider rejects.
    const Ort::Exception failure ("DirectML execution provider is not available on this platform",
                                  ORT_NOT_IMPLEMENTED);
    qv_util::logError ("DemucsBackendOnnx: Failed to add DirectML device: " + juce::String (failure.what()));
    throw failure;
}

AdapterChoice findBestDirectMLAdapter()
{
    return {}; // no graphics adapter is reported on this platform
}

VideoMemoryInfo queryVideoMemoryInfo (int)
{
    return {};
}

std::optional<uint64_t> getDedicatedVideoMemoryUsage (const std::wstring&)
{
    return std::nullopt;
}

std::optional<uint64_t> getFreeVideoMemoryMB()
{
    if (findBestDirectMLAdapter().index < 0)
        return std::nullopt;

    const auto info = queryVideoMemoryInfo (-1);

    if (info.budget == 0)
        return std::nullopt;

    const auto free = info.budget > info.currentUsage ? info.budget - info.currentUsage : 0;
    return free >> 20;
}

std::unique_ptr<Ort::Session> loadEncryptedONNXModel (const juce::String& path,
                                                      Ort::Env& env,
                                                      const Ort::SessionOptions& options)
{
    try
    {
        ensureOrtApi();
        shareOneCpuArena();

        if (isEncryptedModelFile (path))
        {
            qv_util::logInfo ("loadEncryptedONNXModel: Loading encrypted ONNX model: " + path);
            qv_util::logInfo ("loadEncryptedONNXModel: Starting decryption process...");
            auto plain = ModelEncryption::decryptFile (path);
            qv_util::logInfo ("loadEncryptedONNXModel: Decryption process completed, data size: "
                              + juce::String ((juce::uint64) plain.getSize()));

            if (plain.isEmpty())
            {
                qv_util::logError ("loadEncryptedONNXModel: Failed to decrypt model");
                return {};
            }

            auto session = std::make_unique<Ort::Session> (env, plain.getData(), plain.getSize(), options);
            qv_util::logInfo ("loadEncryptedONNXModel: Successfully loaded encrypted ONNX model from memory");
            plain.fillWith (0);
            return session;
        }

        qv_util::logInfo ("loadEncryptedONNXModel: Loading plain ONNX model: " + path);

        // From bytes rather than from the path: the runtime would pick its own format for a
        // file named "*.ort" and refuse an ONNX model stored under that name.
        const juce::File file (qv_util::folders::isFullPathFromOutside (path) ? juce::File (path)
                                                                 : juce::File::getCurrentWorkingDirectory().getChildFile (path));
        juce::MemoryBlock bytes;

        if (! file.existsAsFile() || ! file.loadFileAsData (bytes) || bytes.isEmpty())
            throw std::runtime_error ("Load model from " + path.toStdString() + " failed: file missing, empty or unreadable");

        return std::make_unique<Ort::Session> (env, bytes.getData(), bytes.getSize(), options);
    }
    catch (const std::exception& e)
    {
        qv_util::logError ("loadEncryptedONNXModel: Failed to load ONNX model: " + juce::String (e.what()));
    }

    return {};
}

std::string shapeToString (const std::vector<int64_t>& shape)
{
    std::string text;

    for (size_t i = 0; i < shape.size(); ++i)
    {
        if (i > 0)
            text += "x";

        text += std::to_string (shape[i]);
    }

    return text;
}

namespace
{
    int32_t elementCountWrapping (const std::vector<int64_t>& shape)
    {
        // Signed 32-bit with wrap-around, done in unsigned arithmetic to stay defined.
        uint32_t count = 1;

        for (auto d : shape)
            count *= (uint32_t) (int32_t) d;

        return (int32_t) count;
    }

    template <typename GetName, typename GetInfo>
    void describeTensors (juce::String& text, size_t count, const char* heading, GetName&& getName, GetInfo&& getInfo)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const auto name = getName (i);
            const auto shape = getInfo (i);
            text << "  " << heading << " " << (int) i << " - Name: \"" << juce::String (name.get()) << "\", Shape: ["
                 << shapeToString (shape) << "], Elements: " << elementCountWrapping (shape) << "\n";
        }
    }
} // namespace

juce::String describeModel (const Ort::Session& session)
{
    Ort::AllocatorWithDefaultOptions allocator;
    juce::String text;
    const auto inputs = session.GetInputCount();
    const auto outputs = session.GetOutputCount();

    text << "Model has " << (int) inputs << " input(s)\n";
    describeTensors (
        text, inputs, "Input", [&] (size_t i) { return session.GetInputNameAllocated (i, allocator); },
        [&] (size_t i) { return session.GetInputTypeInfo (i).GetTensorTypeAndShapeInfo().GetShape(); });

    text << "Model has " << (int) outputs << " output(s)\n";
    describeTensors (
        text, outputs, "Output", [&] (size_t i) { return session.GetOutputNameAllocated (i, allocator); },
        [&] (size_t i) { return session.GetOutputTypeInfo (i).GetTensorTypeAndShapeInfo().GetShape(); });

    return text;
}

juce::String appendOrtVersion (const juce::String& text)
{
    ensureOrtApi();
    return text + " (ONNX Runtime: " + juce::String (Ort::GetVersionString()) + ")";
}

juce::String makeAnonymisedInstallId (const juce::String& source, const juce::String& suffix)
{
    static constexpr const char* salt = "KB_PEPR_7391";
    auto name = source.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);

    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);

    const auto digest = juce::MD5 ((name + salt).toUTF8()).toHexString();
    return "qv_" + digest.substring (0, 16) + suffix;
}
} // namespace qv_ml
