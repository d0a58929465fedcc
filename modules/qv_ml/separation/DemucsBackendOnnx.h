#pragma once

#include "DemucsBackend.h"

#include <onnxruntime_cxx_api.h>

#include <unsupported/Eigen/CXX11/Tensor>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace qv_ml
{
class Stft;

/** The separation model on ONNX Runtime: the segment goes in both as audio [2, L] and as its
    complex spectrum [2, 2049, F, 2]; the voice is the waveform output plus the inverse of the
    spectral output. Runs on DirectML when allowed, with enough video memory and (when asked)
    after a self-check against the CPU; otherwise, and for good after a DirectML failure, on the
    CPU. [worker thread] */
class DemucsBackendOnnx : public DemucsBackend
{
public:
    DemucsBackendOnnx();
    ~DemucsBackendOnnx() override;

    void setup (const DemucsConfig& config) override;
    std::vector<float> runInference (const std::vector<float>& segment) override;
    /** On the CPU the segments' transforms run on several threads, the model runs one at a
        time; the results are the same as one runInference after another. Batches may be run
        from several threads at once. */
    std::vector<std::vector<float>> runBatch (const std::vector<std::vector<float>>& segments) override;
    /** The spare workspaces, some 32 MB each, are kept only until this is called. */
    void releaseWorkingMemory() override;
    int getSegmentLength() override { return segmentSamples; }
    int getNumChannels() override { return config.numChannels; }
    int getNumSources() override { return config.numSources; }
    juce::String getBackendName() override;

    /** Padded length P and frame count F of the spectral input for a segment of L samples. */
    static int paddedLength (int segmentLength);
    static int spectralFrames (int segmentLength);

private:
    std::unique_ptr<Ort::Session> loadModel (bool forGpu);
    std::vector<float> runSpectralInference (Ort::Session& session, const std::vector<float>& segment);
    bool runDirectMLSelfCheck();
    bool hasEnoughVideoMemory();
    void fallBackToCpu (const juce::String& reason);

    DemucsConfig config;
    int segmentSamples = 0;
    std::unique_ptr<Ort::Env> env;
    std::unique_ptr<Ort::Session> session;
    std::vector<std::string> inputNames, outputNames;
    bool initialised = false;
    bool usingGpu = false;

    // Every segment has the same length: the transforms and tensors are made once and reused,
    // one set for each segment in work at the same time. The model runs one segment at a time,
    // so only a few sets are lent at once (one in the model, others being transformed); a
    // segment beyond them waits for a set instead of holding one while it queues for the model.
    struct Workspace;
    static constexpr int workspacesInUseAtMost = 4;
    std::unique_ptr<Workspace> takeWorkspace (int segmentLength);
    void returnWorkspace (std::unique_ptr<Workspace> workspace);
    std::vector<std::unique_ptr<Workspace>> spareWorkspaces;
    int workspacesInUse = 0;
    std::condition_variable workspaceReturned;
    std::mutex workspaceLock, runLock, batchLock;
};
} // namespace qv_ml
