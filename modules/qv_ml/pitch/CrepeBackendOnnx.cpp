/*
 * Runs pitch inference in two stages: setup opens one ONNX Runtime session, and runInference sends
 * it frames in batches. Neither lets a std::exception out of its try block: setup records the
 * message in loadFailure and leaves initialised false, while runInference logs it and returns an
 * empty vector. The initialised flag guards the session, so setup has to succeed before
 * runInference does any work. Batches run side by side on one session and share the result vector,
 * each writing a range of its own.
 */
#include "CrepeBackendOnnx.h"

#include "../runtime/ModelRuntime.h"

#include <qv_util/misc/ParallelFor.h>
#include <qv_util/qv_util.h>

#include <chrono>
#include <stdexcept>

namespace qv_ml
{
CrepeBackendOnnx::CrepeBackendOnnx()
{
    // The Ort wrapper classes call through the API table that this fetches, so it comes before the
    // environment is made.
    ensureOrtApi();
    environment = std::make_unique<Ort::Env> (ortLoggingLevelFromLogLevel(), "CrepeBackendOnnx");
}

CrepeBackendOnnx::~CrepeBackendOnnx()
{
    // The session was created within the environment and must go first.
    session.reset();
    environment.reset();
}

void CrepeBackendOnnx::setup (const juce::String& modelPath)
{
    // A message from an earlier attempt would otherwise make a later successful load look failed.
    loadFailure.clear();

    try
    {
        const auto adapter = findBestDirectMLAdapter();
        usingGpu = adapter.index >= 0;

        DeviceSelection device;
        device.deviceIndex = adapter.index;
        // Set even when no adapter was found: with a negative index createSessionOptions searches
        // once more and then falls back to the CPU.
        device.useGpu = true;
        auto options = createSessionOptions (device);
        auto loaded = loadEncryptedONNXModel (modelPath, *environment, options);

        // The loader logs its own exceptions and returns null, so null is turned back into a throw
        // here and ends in the same catch block as other failures.
        if (loaded == nullptr)
        {
            qv_util::logError (appendOrtVersion ("CrepeBackendOnnx: Failed to load model through encrypted loader"));
            initialised = false;
            throw std::runtime_error ("Failed to load encrypted model");
        }

        // The member is replaced only after a successful load. After a failure it is the
        // initialised flag, not the pointer, that stops runInference.
        session = std::move (loaded);
        Ort::AllocatorWithDefaultOptions allocator;
        // The runtime's name buffer is freed at the end of this statement, so the text is copied
        // into a string whose c_str runInference can pass later.
        inputNames.emplace_back (session->GetInputNameAllocated (0, allocator).get());
        outputNames.emplace_back (session->GetOutputNameAllocated (0, allocator).get());
        initialised = true;

        qv_util::logInfo ("CrepeBackendOnnx: Model loaded successfully");
        qv_util::logInfo ("CrepeBackendOnnx: Input name: " + juce::String (inputNames.front()));
        qv_util::logInfo ("CrepeBackendOnnx: Output name: " + juce::String (outputNames.front()));
        qv_util::logInfo ("CrepeBackendOnnx::setup - memory usage: " + juce::String (qv_util::getProcessMemoryUsageMB()) + " MB");

        if (usingGpu)
        {
            const auto info = queryVideoMemoryInfo (-1);
            qv_util::logInfo ("CrepeBackendOnnx: VRAM after model load: " + juce::String ((juce::uint64) (info.currentUsage >> 20)) + " / "
                              + juce::String ((juce::uint64) (info.budget >> 20)) + " MB");
        }
    }
    catch (const std::exception& e)
    {
        qv_util::logError (appendOrtVersion ("CrepeBackendOnnx: Failed to load model: " + juce::String (e.what())));
        initialised = false;
        // CrepeProcessor::prepare reads this through getLoadFailure, its only sign of a failed
        // load since nothing is thrown from here.
        loadFailure = e.what();
    }
}

namespace
{
// Batches run at once: more only crowd the session's own threads.
constexpr int batchesAtOnce = 4;
} // namespace

// Returns bins values per frame in the order of the input, so frame k starts at k * bins. An empty
// vector means failure, or that there were no frames.
std::vector<float> CrepeBackendOnnx::runInference (const std::vector<std::vector<float>>& frames)
{
    if (! initialised)
    {
        qv_util::logError ("CrepeBackendOnnx: Backend not initialized");
        return {};
    }

    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [&start]
    { return (juce::int64) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count(); };

    try
    {
        const int N = (int) frames.size();
        qv_util::logDebug ("CrepeBackendOnnx: Processing " + juce::String (N) + " frames with batch size " + juce::String (batchSize));

        // Rounds up so that a partial batch counts: 600 frames give (600 + 255) / 256 = 3 batches,
        // of 256, 256 and 88.
        const int batches = (N + batchSize - 1) / batchSize;
        // Sized in full before the batches start, because they write into it concurrently and it
        // must not reallocate. The cast makes the product a size_t rather than an int.
        std::vector<float> result ((size_t) N * bins);
        std::vector<double> times ((size_t) batches);

        const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
        const char* inNames[] = { inputNames.front().c_str() };
        const char* outNames[] = { outputNames.front().c_str() };

        // A session may run on several threads at once: a few batches go side by side, each
        // into its own place in the result.
        qv_util::parallelFor (batches, batchesAtOnce,
                              [&] (int b)
                              {
                                  const int s = b * batchSize;
                                  // The last batch may be short: with 600 frames, batch 2 starts
                                  // at 512 and takes min (256, 88) = 88.
                                  const int count = std::min (batchSize, N - s);
                                  // Zero-filled, so a frame shorter than frameSize ends in
                                  // silence; a longer one is cut by the copy below.
                                  std::vector<float> batch ((size_t) count * frameSize, 0.0f);

                                  for (int k = 0; k < count; ++k)
                                  {
                                      const auto& frame = frames[(size_t) (s + k)];
                                      std::copy_n (frame.begin(), std::min (frame.size(), (size_t) frameSize),
                                                   batch.begin() + (ptrdiff_t) k * frameSize);
                                  }

                                  const auto t0 = juce::Time::getHighResolutionTicks();
                                  const int64_t shape[] = { count, frameSize };
                                  // The tensor refers to the batch's memory without copying it, so
                                  // batch has to stay alive and unresized until Run returns.
                                  auto input = Ort::Value::CreateTensor<float> (memory, batch.data(), batch.size(), shape, 2);
                                  auto outputs = session->Run (Ort::RunOptions { nullptr }, inNames, &input, 1, outNames, 1);

                                  const auto needed = (size_t) count * bins;
                                  const auto available = outputs[0].GetTensorTypeAndShapeInfo().GetElementCount();

                                  // The contract promises 360 values per frame; fewer would be read past the end.
                                  if (available < needed)
                                      throw std::runtime_error ("the model gave " + std::to_string (available) + " values for "
                                                                + std::to_string (count) + " frames");

                                  const auto* data = outputs[0].GetTensorData<float>();
                                  // The values belong to outputs and are copied out before it is
                                  // destroyed. Batch 2 writes from 512 * 360 = 184320, past the
                                  // end of batch 1's range, so no lock is needed.
                                  std::copy (data, data + needed, result.begin() + (ptrdiff_t) s * bins);

                                  times[(size_t) b] = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0) * 1000.0;
                                  qv_util::logTrace ("CrepeBackendOnnx: Batch " + juce::String (b + 1) + " (frames " + juce::String (s) + "-"
                                                     + juce::String (s + count - 1) + ") processed in " + juce::String (times[(size_t) b], 2)
                                                     + "ms");
                              });

        // With no frames there are no batches, and times[0] would not exist.
        if (! times.empty())
        {
            double lo = times[0], hi = times[0], total = 0.0;

            for (auto t : times)
            {
                lo = std::min (lo, t);
                hi = std::max (hi, t);
                // Batches overlap in time, so this sum can exceed the elapsed time logged below.
                total += t;
            }

            qv_util::logDebug ("CrepeBackendOnnx batch timing - Min: " + juce::String (lo, 2) + "ms, Max: " + juce::String (hi, 2)
                               + "ms, Avg: " + juce::String (total / (double) times.size(), 2) + "ms");
        }

        qv_util::logInfo ("CrepeBackendOnnx completed in " + juce::String (elapsedMs()) + "ms for " + juce::String (N)
                          + " frames (batch size: " + juce::String (batchSize) + ")");
        return result;
    }
    catch (const std::exception& e)
    {
        qv_util::logError (appendOrtVersion ("CrepeBackendOnnx: Inference failed after " + juce::String (elapsedMs()) + "ms: " + juce::String (e.what())));
        return {};
    }
}
} // namespace qv_ml
