#pragma once

#include "BandwidthExtensionConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace qv_ml
{
class GenericModel;

/** Restores the low end (20-300 Hz, lows model) and the highs above a cut-off (neural codec,
    highs model, level cap and expander) of a block. Works on a mono mix at 44100 Hz and adds
    the same difference signal to every channel. Once set up, process may run on several
    threads at once: the models take turns, the signal processing runs side by side.
    [worker thread] */
class BandwidthExtensionProcessor
{
public:
    static constexpr int defaultCodecWindow = 1411584;
    static constexpr int lowsWindow = 882000;
    static constexpr int highsWindow = 264600;
    static constexpr int crossFade = 44100;

    BandwidthExtensionProcessor();
    ~BandwidthExtensionProcessor();

    /** Validates, copies the config and loads the models. Throws on failure; models loaded
        before the failure stay, and the processor is then unfit for process. */
    void setup (const BandwidthExtensionConfig& config);

    /** Adds the extension in place. Model and stage failures throw. Returns false, with the
        buffer unchanged and an error logged, when the extension came out non-finite. */
    [[nodiscard]] bool process (juce::AudioBuffer<float>& buffer, double sampleRate);

    /** Frees the transforms that the calls so far kept for reuse (shared by every processor):
        the steps after this one can then use their memory. */
    void releaseWorkingMemory();

    /** The cut-off of the latest chain that finished deciding it. */
    [[nodiscard]] std::optional<float> getLastCutoff() const noexcept
    {
        const float hz = cutoff.load();
        return std::isnan (hz) ? std::nullopt : std::optional<float> (hz);
    }

    [[nodiscard]] int getCodecWindow() const noexcept { return codecWindow; }
    [[nodiscard]] int getChunkFrames() const noexcept { return chunkFrames; }
    [[nodiscard]] int getCoreFrames() const noexcept { return coreFrames; }
    [[nodiscard]] const std::vector<float>& getLowsMask() const noexcept { return lowsMask; }

    /** The whole extension of a mono 44100 Hz signal. */
    std::vector<float> runChain (const std::vector<float>& x);

private:
    std::vector<float> runLows (const std::vector<float>& x);
    std::vector<float> runCodec (const std::vector<float>& x);
    std::vector<float> runCodecWindow (const std::vector<float>& window);
    std::vector<float> runHighs (const std::vector<float>& signal, float fc);
    void check (const char* name, const std::vector<float>& in, const std::vector<float>& out) const;
    void loadInto (std::unique_ptr<GenericModel>& slot, const juce::String& path, bool onGpu, const char* dimension, int64_t size);

    BandwidthExtensionConfig config;
    std::unique_ptr<GenericModel> lowsModel, encoderModel, quantiserModel, mapperModel, decoderModel, highsModel;
    std::vector<float> lowsMask;
    int32_t codecWindow = 0, chunkFrames = 0, coreFrames = 0;
    std::atomic<float> cutoff { std::numeric_limits<float>::quiet_NaN() }; // NaN: none
};
} // namespace qv_ml
