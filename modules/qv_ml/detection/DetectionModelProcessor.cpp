/*
 * Turns a block of audio into a lane of class labels. setup installs a back-end, and the inference
 * calls throw std::runtime_error without one. runInference copies the audio, resamples the copy
 * and hands channel 0 to runInferenceOnResampled, where a caller that already has samples at the
 * config's rate can enter directly. The back-end's classes and confidences then go to
 * buildLabelLane, which reads label names and frame length from the stored config.
 */
#include "DetectionModelProcessor.h"

#include "DetectionModelBackendOnnx.h"
#include "Resample16k.h"
#include "../runtime/ModelExceptions.h"

#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

#include <chrono>
#include <stdexcept>

namespace qv_ml
{
DetectionModelProcessor::DetectionModelProcessor() = default;
DetectionModelProcessor::~DetectionModelProcessor() = default;

void DetectionModelProcessor::setBackendForTesting (std::unique_ptr<DetectionModelBackend> newBackend)
{
    backend = std::move (newBackend);
}

juce::String DetectionModelProcessor::getBackendName() const
{
    return backend != nullptr ? backend->getBackendName() : juce::String();
}

void DetectionModelProcessor::setup (const DetectionModelConfig& newConfig)
{
    // Throws before anything is changed, so a refused config leaves the earlier config and
    // back-end in place.
    newConfig.validate();
    const auto start = std::chrono::steady_clock::now();
    config = newConfig;
    createBackend();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    qv_util::logDebug ("Detection Model setup completed in " + juce::String ((juce::int64) ms) + " ms");
}

void DetectionModelProcessor::createBackend()
{
    // The old back-end is released before the new one loads, so the two are not held at the same
    // time. The new one is installed only after its setup returns; when that throws, backend stays
    // null and the inference calls refuse to run.
    backend.reset();
    auto candidate = std::make_unique<DetectionModelBackendOnnx>();

    try
    {
        candidate->setup (config);
    }
    catch (const QuorvaneModelLoadException&)
    {
        // Already the type that setup reports, so it goes on without being logged or wrapped here.
        throw;
    }
    catch (const std::exception& e)
    {
        qv_util::logError ("DetectionModelProcessor: Failed to initialize backend: " + juce::String (e.what()));
        throw QuorvaneModelLoadException (config.modelPath, e.what());
    }

    backend = std::move (candidate);
    qv_util::logInfo ("DetectionModelProcessor: Using backend: " + getBackendName());
}

void DetectionModelProcessor::resampleTo16k (juce::AudioBuffer<float>& buffer, std::vector<float>& out, double sampleRate) const
{
    Resample16kForm form;
    form.targetRate = config.sampleRate;
    form.exactLength = true;
    form.checkChannelsFirst = false;
    resampleTo16kInPlace (buffer, out, sampleRate, form);
}

std::shared_ptr<qv_sedtools::LabelLane> DetectionModelProcessor::runInference (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (backend == nullptr)
        throw std::runtime_error ("DetectionModelProcessor: the detection model is not set up");

    // makeCopyOf: a juce copy of a buffer that refers to samples it does not own (a message's
    // buffer) shares them, and the resampling below works in place.
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (buffer);
    std::vector<float> samples;
    resampleTo16k (copy, samples, sampleRate);
    qv_util::logDebug ("Resampled audio to " + juce::String ((juce::uint64) samples.size()) + " samples at 16kHz");
    return runInferenceOnResampled (samples);
}

std::shared_ptr<qv_sedtools::LabelLane> DetectionModelProcessor::runInferenceOnResampled (const std::vector<float>& samples)
{
    // Checked here too because this method can be called without runInference.
    if (backend == nullptr)
        throw std::runtime_error ("DetectionModelProcessor: the detection model is not set up");

    juce::Array<float> confidences;
    juce::Array<int> classes;
    const auto start = std::chrono::steady_clock::now();

    try
    {
        classes = backend->runInference (samples, confidences);
    }
    catch (const std::exception& e)
    {
        qv_util::logError ("DetectionModelProcessor: Inference failed: " + juce::String (e.what()));
        throw;
    }

    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    qv_util::logInfo ("DetectionModelProcessor::runInference: " + juce::String (classes.size()) + " frames from "
                      + juce::String ((double) samples.size() / config.sampleRate, 2) + " s in " + juce::String ((juce::int64) ms) + " ms ("
                      + getBackendName() + ")");

    return buildLabelLane (classes, confidences);
}

std::shared_ptr<qv_sedtools::LabelLane> DetectionModelProcessor::buildLabelLane (const juce::Array<int>& classes,
                                                                                const juce::Array<float>& confidences) const
{
    auto lane = qv_sedtools::LabelLane::create ("detection_results");
    // Confidences are used only when there is one for each class entry; otherwise the labels carry
    // none.
    const bool useConfidence = classes.size() == confidences.size() && classes.size() != 0;

    for (int i = 0; i < classes.size(); ++i)
    {
        // Only the first frame of a run adds a label. With the default config, classes 0, 0, 2 and
        // confidences 0.8, 0.6, 0.9 give Gate at 0.0 s with 0.7 and Breath at 0.04 s with 0.9.
        if (i > 0 && classes[i] == classes[i - 1])
            continue;

        const int c = classes[i];
        // An index outside labelNames still gets a label: class 7 becomes "category7" with the
        // default names.
        const auto name = c >= 0 && c < config.labelNames.size() ? config.labelNames[c] : "category" + juce::String (c);
        std::optional<float> confidence;

        if (useConfidence)
        {
            // j stops one past the run's last frame, so j - i is the run's length and is at least
            // 1 in the division below.
            int j = i + 1;
            while (j < classes.size() && classes[j] == c)
                ++j;

            double sum = 0.0;
            for (int k = i; k < j; ++k)
                sum += confidences[k];

            confidence = (float) (sum / (j - i));
        }

        lane->addLabel (qv_sedtools::Label (name, i * config.frameDurationSeconds, false, confidence));
    }

    return lane;
}
} // namespace qv_ml
