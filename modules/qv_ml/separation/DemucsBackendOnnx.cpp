/*
 * Turns a stereo segment into its separated version: the audio is padded and transformed, the
 * model gets waveform and spectrum, and its two outputs are added after an inverse transform.
 * setup has to succeed first, as it chooses the device, loads the session and reads the tensor
 * names that each run binds by. runInference guards a run and moves a failed GPU run to the CPU,
 * while runBatch spreads CPU segments over threads. Those threads share the session and a limited
 * pool of workspaces, with one lock for the pool, one around the model run and one for GPU
 * batches.
 */
#include "DemucsBackendOnnx.h"

#include "../runtime/ModelRuntime.h"
#include <qv_util/misc/ParallelFor.h>
#include "../spectral/Stft.h"
#include "../spectral/TensorHelpers.h"

#include <qv_util/qv_util.h>

#include <cmath>
#include <stdexcept>

namespace qv_ml
{
// Scratch memory for one segment in work. The transforms are sized by the constructor, so a set
// fits only segments of that length; waveform and spectral get their size in the first run and
// keep their capacity for later ones.
struct DemucsBackendOnnx::Workspace
{
    explicit Workspace (int length)
        : segmentLength (length),
          segment (2, length),
          analysis (paddedLength (length), Stft::Spectrum::modelLayoutOnly),
          synthesis (paddedLength (length), Stft::Spectrum::modelLayoutOnly)
    {
    }

    int segmentLength;
    Eigen::Tensor<float, 2> segment;
    Stft analysis, synthesis;
    std::vector<float> waveform, spectral;
};

namespace
{
    // Reflected samples in front of the segment. The result is read back from this offset, so
    // padding and reading must use the same value.
    constexpr int padLeft = 1536;

    // The shift by 20 turns bytes into whole MB, e.g. 3221225472 becomes 3072.
    juce::String vramText()
    {
        const auto info = queryVideoMemoryInfo (-1);
        return juce::String ((juce::uint64) (info.currentUsage >> 20)) + " / " + juce::String ((juce::uint64) (info.budget >> 20)) + " MB";
    }

    // Each name is copied into a std::string, because the allocated one is freed when its holder
    // goes out of scope at the end of the pass.
    std::vector<std::string> readNames (Ort::Session& s, bool inputs)
    {
        Ort::AllocatorWithDefaultOptions allocator;
        std::vector<std::string> names;
        const auto count = inputs ? s.GetInputCount() : s.GetOutputCount();

        for (size_t i = 0; i < count; ++i)
        {
            auto name = inputs ? s.GetInputNameAllocated (i, allocator) : s.GetOutputNameAllocated (i, allocator);
            names.emplace_back (name.get());
        }

        return names;
    }

    // The pointers refer to the strings inside names, so they hold only while that vector lives
    // unchanged.
    std::vector<const char*> pointers (const std::vector<std::string>& names)
    {
        std::vector<const char*> result;
        result.reserve (names.size());

        for (auto& n : names)
            result.push_back (n.c_str());

        return result;
    }

    size_t elementCount (const Ort::Value& value)
    {
        return value.GetTensorTypeAndShapeInfo().GetElementCount();
    }
} // namespace

DemucsBackendOnnx::DemucsBackendOnnx()
{
    // The API table has to be there before the first Ort object is made, which is the environment
    // below.
    ensureOrtApi();
    env = std::make_unique<Ort::Env> (ortLoggingLevelFromLogLevel(), "demucs-inference");
}

DemucsBackendOnnx::~DemucsBackendOnnx()
{
    // The session is released before the environment it was created in.
    spareWorkspaces.clear();
    session.reset();
    env.reset();
}

juce::String DemucsBackendOnnx::getBackendName()
{
    return usingGpu ? "ONNX Runtime (GPU)" : "ONNX Runtime (CPU)";
}

int DemucsBackendOnnx::paddedLength (int segmentLength)
{
    // Rounds up to whole hops, then adds padding on both sides: a segment one sample longer than k
    // hops becomes k + 1 hops plus 3072 samples.
    return (segmentLength + Stft::hopSize - 1) / Stft::hopSize * Stft::hopSize + 2 * padLeft;
}

int DemucsBackendOnnx::spectralFrames (int segmentLength)
{
    return paddedLength (segmentLength) / Stft::hopSize + 1;
}

// Tries the GPU if allowed, then the CPU, and reads the names from whichever session was loaded. A
// failed GPU attempt is only logged; a failed CPU load leaves as std::runtime_error, since there
// is nothing further to fall back to.
void DemucsBackendOnnx::setup (const DemucsConfig& newConfig)
{
    newConfig.validate();
    config = newConfig;
    // Samples per channel, e.g. 44100 * 6 = 264600.
    segmentSamples = config.sampleRate * config.segmentSeconds;

    qv_util::logInfo ("ONNX Runtime version: " + juce::String (Ort::GetVersionString()));
    qv_util::logInfo ("DemucsBackendOnnx: Loading Demucs model from: " + config.modelPath);

    // Stays false when the GPU is switched off, short of memory or fails to load; each of these
    // leads into the CPU branch below.
    bool onGpu = false;

    if (! config.useGpu)
    {
        qv_util::logInfo ("DemucsBackendOnnx: GPU disabled for this model, using the CPU");
    }
    else if (hasEnoughVideoMemory())
    {
        try
        {
            qv_util::logInfo ("DemucsBackendOnnx: Attempting GPU acceleration... (DirectML)");
            // The old session goes first, so that a repeated setup does not hold two models in
            // memory.
            session.reset();
            session = loadModel (true);
            usingGpu = true;
            onGpu = true;
            qv_util::logInfo ("DemucsBackendOnnx: Successfully initialized with DirectML GPU acceleration");
            qv_util::logInfo ("DemucsBackendOnnx: VRAM after model load: " + vramText());
        }
        catch (const std::exception& e)
        {
            // std::exception covers both Ort::Exception and the std::runtime_error of loadModel,
            // so neither of them ends setup here.
            qv_util::logWarning (appendOrtVersion ("DemucsBackendOnnx: DirectML initialization failed: " + juce::String (e.what())));
            qv_util::logInfo ("DemucsBackendOnnx: Falling back to optimized CPU execution...");
            usingGpu = false;
        }
    }

    if (! onGpu)
    {
        try
        {
            session.reset();
            session = loadModel (false);
            usingGpu = false;
            qv_util::logInfo ("DemucsBackendOnnx: Successfully initialized with optimized CPU execution");
        }
        catch (const Ort::Exception& e)
        {
            qv_util::logError (appendOrtVersion ("DemucsBackendOnnx: CPU initialization also failed: " + juce::String (e.what())));
            initialised = false;
            throw std::runtime_error (e.what());
        }
    }

    try
    {
        // The level is tested first so that the description is not built just to be dropped.
        if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
            qv_util::logDebug ("DemucsBackendOnnx: Model Information:\n" + describeModel (*session));

        auto inputs = readNames (*session, true);
        auto outputs = readNames (*session, false);
        inputNames.insert (inputNames.end(), inputs.begin(), inputs.end());
        outputNames.insert (outputNames.end(), outputs.begin(), outputs.end());
    }
    catch (const Ort::Exception& e)
    {
        initialised = false;
        qv_util::logError (appendOrtVersion ("DemucsBackendOnnx: Failed to extract model metadata: " + juce::String (e.what())), true);
    }

    // The model must take the waveform and the spectrum, and give both back.
    if (inputNames.size() < 2 || outputNames.size() < 2)
    {
        initialised = false;
        qv_util::logError ("DemucsBackendOnnx: the model needs two inputs and two outputs, it has "
                               + juce::String ((int) inputNames.size()) + " and " + juce::String ((int) outputNames.size()),
                           true);
    }

    qv_util::logInfo ("DemucsBackendOnnx: Model loaded successfully using " + getBackendName());
    qv_util::logInfo ("DemucsBackendOnnx: Process memory usage: " + juce::String (qv_util::getProcessMemoryUsageMB()));
    initialised = true;

    // Comes last because the check runs the model itself and needs the names and the segment
    // length set above.
    if (usingGpu && config.directMlSelfCheck && ! runDirectMLSelfCheck())
        fallBackToCpu ("DirectML output differs from the CPU");
}

// Returns a session or throws, never an empty pointer: the loader's empty result becomes
// std::runtime_error. On the GPU this is logged as a warning, since setup carries on with the CPU.
std::unique_ptr<Ort::Session> DemucsBackendOnnx::loadModel (bool forGpu)
{
    DeviceSelection device;
    device.useGpu = forGpu;
    device.deviceIndex = -1;
    auto options = createSessionOptions (device);

    // Replaces the optimisation level that createSessionOptions left, for the GPU session only;
    // the CPU session keeps its own.
    if (forGpu && ! config.optimiseGraphOnGpu)
        options.SetGraphOptimizationLevel (ORT_DISABLE_ALL);

    auto loaded = loadEncryptedONNXModel (config.modelPath, *env, options);

    if (loaded == nullptr)
    {
        if (forGpu)
        {
            qv_util::logWarning (appendOrtVersion ("DemucsBackendOnnx: Failed to load model through encrypted loader for GPU"));
            throw std::runtime_error ("Failed to load encrypted model for GPU");
        }

        qv_util::logError (appendOrtVersion ("DemucsBackendOnnx: Failed to load model through encrypted loader"));
        throw std::runtime_error ("Failed to load encrypted model");
    }

    return loaded;
}

bool DemucsBackendOnnx::hasEnoughVideoMemory()
{
    if (config.requiredVideoMemoryMb == 0)
        return true;

    // An unknown amount counts as 0, so once a requirement is set, a machine that cannot report
    // its free memory uses the CPU.
    const auto free = getFreeVideoMemoryMB().value_or (0);

    if (free < config.requiredVideoMemoryMb)
    {
        qv_util::logInfo ("DemucsBackendOnnx: " + juce::String ((juce::uint64) free) + " MB of video memory free, "
                          + juce::String ((juce::uint64) config.requiredVideoMemoryMb) + " MB needed - using the CPU");
        return false;
    }

    return true;
}

// Sends one synthetic segment through the GPU session and a temporary CPU session and compares the
// outputs. It passes when the error energy is below a ten-thousandth of the CPU output's energy:
// for an energy of 1, an error of 0.00005 is -43 dB and passes, 0.001 is -30 dB and fails. A
// std::exception on either side counts as a failed check.
bool DemucsBackendOnnx::runDirectMLSelfCheck()
{
    const auto count = (size_t) segmentSamples * (size_t) config.numChannels;
    std::vector<float> test (count);
    // The fixed seed gives the same noise in each run, so logged differences can be compared.
    juce::Random random (908);

    for (size_t k = 0; k < count; ++k)
    {
        // The modulo restarts the time for each channel: with 264600 samples per channel, k =
        // 264600 is t = 0 of channel 1. The channels thus share their tones and differ in the
        // noise.
        const double t = (double) (k % (size_t) segmentSamples) / config.sampleRate;
        const auto tones = (float) (0.03 * std::sin (juce::MathConstants<double>::twoPi * 540.0 * t)
                                    + 0.05 * std::sin (juce::MathConstants<double>::twoPi * 180.0 * t)
                                    + 0.02 * std::sin (juce::MathConstants<double>::twoPi * 1260.0 * t));
        // nextFloat lies in [0, 1), so the noise lies within 0.03 of zero and the whole signal
        // within 0.13.
        test[k] = tones + (2.0f * random.nextFloat() - 1.0f) * 0.03f;
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();

    try
    {
        const auto gpu = runSpectralInference (*session, test);
        auto cpuSession = loadModel (false);
        const auto cpu = runSpectralInference (*cpuSession, test);

        double energy = 0.0, error = 0.0;

        for (size_t i = 0; i < cpu.size(); ++i)
        {
            // Samples missing from a shorter GPU result count as zero and so add to the error.
            const float diff = (i < gpu.size() ? gpu[i] : 0.0f) - cpu[i];
            energy += (double) cpu[i] * cpu[i];
            error += (double) diff * diff;
        }

        // The floors keep the division and the logarithm away from zero; identical outputs with an
        // energy of 1 give -300 dB.
        const double diffDb = 10.0 * std::log10 (std::max (error, 1e-30) / std::max (energy, 1e-30));
        qv_util::logInfo ("DemucsBackendOnnx: DirectML self-check: output " + juce::String (diffDb, 1) + " dB from the CPU, took "
                          + juce::String (juce::Time::getMillisecondCounterHiRes() - start, 0) + " ms");
        cpuSession.reset();
        // A silent reference proves nothing and fails the check. A NaN in the GPU output makes
        // diffDb NaN, and the comparison is then false as well.
        return energy > 0.0 && diffDb < -40.0;
    }
    catch (const std::exception& e)
    {
        qv_util::logWarning (appendOrtVersion ("DemucsBackendOnnx: DirectML self-check failed: " + juce::String (e.what())));
        return false;
    }
}

// Replaces the session without taking a lock, so no other thread may be running a segment on it;
// within runBatch the batch lock sees to that. The tensor names are kept, because the same model
// file is loaded again.
void DemucsBackendOnnx::fallBackToCpu (const juce::String& reason)
{
    qv_util::logWarning ("DemucsBackendOnnx: " + reason + " - continuing on the CPU");
    // Released before loading, so that the GPU session's memory is not held beside the CPU copy.
    session.reset();

    DeviceSelection device;
    device.useGpu = false;
    auto options = createSessionOptions (device);
    auto loaded = loadEncryptedONNXModel (config.modelPath, *env, options);

    if (loaded == nullptr)
    {
        qv_util::logError (appendOrtVersion ("DemucsBackendOnnx: Failed to load model through encrypted loader"));
        throw std::runtime_error ("Failed to load encrypted model");
    }

    session = std::move (loaded);
    usingGpu = false;
}

// Checks the state and the input, then runs the segment. After an Ort::Exception on the GPU the
// same segment is run again on the CPU, so the caller still gets its result. Other exceptions,
// such as the one for wrong output shapes, go straight to the caller without a fallback.
std::vector<float> DemucsBackendOnnx::runInference (const std::vector<float>& segment)
{
    if (! initialised)
        qv_util::logError ("DemucsBackendOnnx: Cannot run inference - model not initialized", true);

    const auto expected = (size_t) segmentSamples * (size_t) config.numChannels;

    if (segment.size() != expected)
        qv_util::logError ("DemucsBackendOnnx: Invalid input size. Expected " + juce::String ((juce::uint64) expected) + " samples, got "
                               + juce::String ((juce::uint64) segment.size()),
                           true);

    // A fallback whose CPU reload failed leaves no session behind.
    if (session == nullptr)
        qv_util::logError ("DemucsBackendOnnx: Cannot run inference - no model session", true);

    if (usingGpu)
    {
        try
        {
            return runSpectralInference (*session, segment);
        }
        catch (const Ort::Exception& e)
        {
            qv_util::logError (appendOrtVersion ("DemucsBackendOnnx: DirectML inference failed: " + juce::String (e.what())));
            fallBackToCpu ("DirectML inference failed");
        }
    }

    try
    {
        return runSpectralInference (*session, segment);
    }
    catch (const Ort::Exception& e)
    {
        qv_util::logError (appendOrtVersion ("DemucsBackendOnnx: Inference failed: " + juce::String (e.what())), true);
    }

    return {};
}

std::unique_ptr<DemucsBackendOnnx::Workspace> DemucsBackendOnnx::takeWorkspace (int segmentLength)
{
    {
        std::unique_lock<std::mutex> lock (workspaceLock);
        // With four sets lent, a fifth caller sleeps here until one comes back. The count goes up
        // before a set is found or built, so sets still under construction are included in the
        // limit.
        workspaceReturned.wait (lock, [this] { return workspacesInUse < workspacesInUseAtMost; });
        ++workspacesInUse;

        // Spares made for another segment length are destroyed as they are met, so a changed
        // configuration clears them out of the pool.
        while (! spareWorkspaces.empty())
        {
            auto spare = std::move (spareWorkspaces.back());
            spareWorkspaces.pop_back();

            if (spare->segmentLength == segmentLength)
                return spare;
        }
    }

    // A new set is built outside the lock, so that other threads can return theirs meanwhile. If
    // building throws, the slot counted above must be given back; otherwise four such failures
    // would leave every later caller waiting for ever.
    try
    {
        return std::make_unique<Workspace> (segmentLength);
    }
    catch (...)
    {
        returnWorkspace (nullptr);
        throw;
    }
}

void DemucsBackendOnnx::returnWorkspace (std::unique_ptr<Workspace> spare)
{
    // A set for a 6 s segment holds some 32 MB: no more are kept than may be lent at once.
    {
        const std::lock_guard<std::mutex> lock (workspaceLock);
        --workspacesInUse;

        // A null pointer gives back only the slot; a set that is not kept is freed with the
        // parameter.
        if (spare != nullptr && spareWorkspaces.size() < (size_t) workspacesInUseAtMost)
            spareWorkspaces.push_back (std::move (spare));
    }

    // One freed slot serves one waiting thread, and notifying after the lock is released lets that
    // thread take it at once.
    workspaceReturned.notify_one();
}

void DemucsBackendOnnx::releaseWorkingMemory()
{
    // Declared before the lock and therefore destroyed after it: the memory is freed without
    // holding up other threads. Sets on loan are not touched and return to the pool later.
    std::vector<std::unique_ptr<Workspace>> released;
    const std::lock_guard<std::mutex> lock (workspaceLock);
    released.swap (spareWorkspaces);
}

std::vector<std::vector<float>> DemucsBackendOnnx::runBatch (const std::vector<std::vector<float>>& segments)
{
    // DirectML runs one segment at a time and may fall back to the CPU in the middle of a batch,
    // so its batches take turns as a whole. Once on the CPU a backend stays there.
    {
        const std::lock_guard<std::mutex> lock (batchLock);

        // A batch of one gains nothing from threads, so it takes this way on the CPU too.
        if (usingGpu || segments.size() < 2)
            return DemucsBackend::runBatch (segments);
    }

    // Sized in advance, so that each thread writes to its own element and needs no lock for it.
    std::vector<std::vector<float>> results (segments.size());
    // All segments may be started together; takeWorkspace then lets at most four of them work at a
    // time, and runLock lets one into the model.
    qv_util::parallelFor ((int) segments.size(), (int) segments.size(), [&] (int i) { results[(size_t) i] = runInference (segments[(size_t) i]); });
    return results;
}

// Works on the session it is given rather than on the member, so that the self-check can send its
// CPU reference through the same steps.
std::vector<float> DemucsBackendOnnx::runSpectralInference (Ort::Session& s, const std::vector<float>& segment)
{
    const int L = segmentSamples;
    const int P = paddedLength (L);
    const int F = spectralFrames (L);
    constexpr int B = Stft::bins;

    // The code below reads two channels whatever numChannels says. A configuration with one
    // channel passes the size check in runInference and is stopped here.
    if (segment.size() < (size_t) 2 * (size_t) L)
        throw std::invalid_argument ("DemucsBackendOnnx: segment shorter than two channels");

    // Gives the workspace back on every way out, exceptions included. Without it, four failed runs
    // would use up all the slots and the next would never get one.
    struct Lease
    {
        DemucsBackendOnnx& owner;
        std::unique_ptr<Workspace> workspace;
        ~Lease() { owner.returnWorkspace (std::move (workspace)); }
    } lease { *this, takeWorkspace (L) };

    auto& w = *lease.workspace;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < L; ++i)
            w.segment (c, i) = segment[(size_t) c * (size_t) L + (size_t) i];

    // The right side also takes the samples that round the length up to whole hops: if L is 100
    // short of a whole hop, 1536 samples go on the left and 1636 on the right.
    reflectPadding (w.analysis.signal, w.segment, padLeft, padLeft + (P - 2 * padLeft - L));

    // The transform writes its spectrum straight in the model's layout: row-major
    // [2, 2049, F, 2] (channel, bin, frame, real and imaginary part).
    auto& waveform = w.waveform;
    auto& spectral = w.spectral;
    waveform.assign (segment.begin(), segment.begin() + 2 * (ptrdiff_t) L);
    // Sized first, because the transform writes through the bare pointer. With 2049 bins, two
    // channels and two parts per value, each frame takes 8196 floats.
    spectral.resize ((size_t) (2 * B * F * 2));
    w.analysis.forwardInto (spectral.data());

    qv_util::logDebug ("DemucsBackendOnnx: STFT complete - spec shape: (2, " + juce::String (B) + ", " + juce::String (F) + ", 2)");
    qv_util::logDebug ("DemucsBackendOnnx: Eigen -> ONNX conversion complete - x_in shape: [2, " + juce::String (L)
                       + "], xt_in shape: [2, " + juce::String (B) + ", " + juce::String (F) + ", 2]");

    const auto memory = Ort::MemoryInfo::CreateCpu (OrtArenaAllocator, OrtMemTypeDefault);
    const int64_t waveShape[] = { 2, L };
    const int64_t specShape[] = { 2, B, F, 2 };
    std::vector<Ort::Value> inputs;
    // These tensors only refer to the workspace's vectors, which must neither be resized nor given
    // back until the run is over.
    inputs.push_back (Ort::Value::CreateTensor<float> (memory, waveform.data(), waveform.size(), waveShape, 2));
    inputs.push_back (Ort::Value::CreateTensor<float> (memory, spectral.data(), spectral.size(), specShape, 4));

    qv_util::logDebug ("DemucsBackendOnnx: Running model inference...");
    // During the self-check usingGpu is already true while the CPU session runs; comparing the
    // addresses keeps the video memory lines out of that run.
    const bool logVram = usingGpu && &s == session.get();

    if (logVram)
        qv_util::logInfo ("DemucsBackendOnnx: VRAM before inference: " + vramText());

    const auto inNames = pointers (inputNames);
    const auto outNames = pointers (outputNames);
    // One model run at a time: the model's own threads use the cores, and its working memory is
    // needed only once while the segments' transforms go on around it. Only as many inputs as
    // are bound; the model's first two are the waveform and spectrum.
    std::unique_lock<std::mutex> running (runLock);
    auto outputs = s.Run (Ort::RunOptions { nullptr }, inNames.data(), inputs.data(), juce::jmin (inputs.size(), inNames.size()),
                          outNames.data(), outNames.size());
    // Released right after the run, so that the next segment can enter the model while this one is
    // transformed back.
    running.unlock();

    if (logVram)
        qv_util::logInfo ("DemucsBackendOnnx: VRAM after inference: " + vramText());

    qv_util::logDebug ("DemucsBackendOnnx: Inference complete");

    // The outputs are read below through bare pointers, so their sizes are checked first: with L =
    // 264600 the waveform needs at least 529200 elements.
    if (outputs.size() < 2 || elementCount (outputs[0]) < (size_t) (2 * L) || elementCount (outputs[1]) < spectral.size())
        throw std::runtime_error ("DemucsBackendOnnx: the model's outputs do not have the shapes [2, " + std::to_string (L)
                                  + "] and [2, 2049, " + std::to_string (F) + ", 2]");

    const auto* wave = outputs[0].GetTensorData<float>();
    const auto* spec = outputs[1].GetTensorData<float>();

    // The spectrum output has the input's layout and goes straight back into the transform.
    auto& synthesis = w.synthesis;
    synthesis.inverseFrom (spec);

    // Room for all sources, but for at least two channels. Only the first two are filled below;
    // further ones stay at zero.
    std::vector<float> result (std::max ((size_t) config.numSources * (size_t) config.numChannels, (size_t) 2) * (size_t) L, 0.0f);

    // The inverse transform still carries the padding, so its sample padLeft + i belongs to sample
    // i of the waveform output.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < L; ++i)
            result[(size_t) (c * L + i)] = wave[(size_t) (c * L + i)] + synthesis.signal (c, padLeft + i);

    return result;
}
} // namespace qv_ml
