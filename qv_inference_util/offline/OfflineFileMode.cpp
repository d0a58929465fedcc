/*
 * Runs the inference steps on one audio file, whole or in consecutive blocks, and saves the
 * outcome as a WAV file. Each block passes through the same pipeline object, and its audio is laid
 * into file-length totals at the block's own position. After the loop one total is chosen for
 * saving, with bandwidth preferred to isolation.
 */
#include "OfflineFileMode.h"

#include "../pipeline/InferencePipeline.h"

#include <qv_dsp/qv_dsp.h>
#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

#include <stdexcept>

namespace
{
/** Copies source into total at start; total channel i takes source channel min (i, last). */
void addToTotal (juce::AudioBuffer<float>& total, const juce::AudioBuffer<float>& source, int fileLength, int start)
{
    if (total.getNumChannels() == 0)
    {
        // The first block fixes the channel count for the whole file. setSize leaves the samples
        // undefined, so clearing makes any stretch that a short block does not fill silent.
        total.setSize (source.getNumChannels(), fileLength);
        total.clear();
    }

    // Cuts off output that would run past the end of the file.
    const int count = juce::jmin (source.getNumSamples(), fileLength - start);

    for (int c = 0; c < total.getNumChannels(); ++c)
    {
        if (source.hasBeenCleared())
            total.clear (c, start, count);
        else
            total.copyFrom (c, start, source, juce::jmin (c, source.getNumChannels() - 1), 0, count);
    }
}
} // namespace

juce::File saveProcessedAudio (const juce::File& input, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // The result goes to the current directory, not beside the input: "in/take.flac" becomes
    // "take_processed.wav" there.
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (input.getFileNameWithoutExtension() + "_processed.wav");

    if (qv_dsp::saveAudioFile (target, buffer, sampleRate, {}, 24))
    {
        qv_util::logInfo ("Saved processed audio to: " + target.getFullPathName());
        return target;
    }

    qv_util::logError ("Error saving audio file: " + target.getFullPathName());
    return {};
}

// Returns 1 when the file cannot be loaded, 2 when the result cannot be saved and 0 otherwise; a
// pipeline error is thrown instead.
int runOfflineFileMode (const juce::String& path, const juce::Array<InferenceStep>& steps, const BandwidthSettings& settings,
                        double blockSeconds)
{
    const juce::File file (path);
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;

    if (! qv_dsp::loadAudioFile (file, audio, sampleRate, true))
        return 1;

    auto labels = qv_sedtools::LabelLane::create ("detection_results");
    juce::Array<float> pitch;
    InferencePipeline pipeline;
    pipeline.bandwidthSettings = settings;

    const int fileLength = audio.getNumSamples();
    // At 44100 Hz, 0.5 s gives 22050 samples, and zero or less means the whole file. The minimum
    // of 1 keeps the loop advancing when the product rounds down to 0.
    const int blockLength = blockSeconds > 0.0 ? juce::jmax (1, (int) (blockSeconds * sampleRate)) : fileLength;
    juce::AudioBuffer<float> isolationTotal, bandwidthTotal;

    for (int s = 0; s < fileLength; s += blockLength)
    {
        const int count = juce::jmin (fileLength - s, blockLength);
        juce::AudioBuffer<float> block (audio.getNumChannels(), count);

        for (int c = 0; c < audio.getNumChannels(); ++c)
            block.copyFrom (c, 0, audio, c, s, count);

        // Marks the block itself as cleared, so hasBeenCleared() holds for it as it does for the
        // source.
        if (audio.hasBeenCleared())
            block.clear();

        // Fresh for each block, so an empty buffer after the call means that this block got no
        // audio from that step.
        juce::AudioBuffer<float> isolation, bandwidth;
        juce::String error, warning;
        pipeline.runInferencePipeline (block, isolation, bandwidth, labels, pitch, sampleRate, steps, error, warning);

        if (error.isNotEmpty())
            throw std::runtime_error (error.toStdString());

        if (warning.isNotEmpty())
            qv_util::logWarning ("Block at " + juce::String ((double) s / sampleRate, 1) + " s: " + warning);

        // The only block is the whole file, so its buffers are taken over without copying.
        if (blockLength == fileLength)
        {
            isolationTotal = std::move (isolation);
            bandwidthTotal = std::move (bandwidth);
            break;
        }

        // A block without isolation output contributes its input, which leaves no gap in the
        // total.
        if (steps.contains (InferenceStep::Isolation))
            addToTotal (isolationTotal, isolation.getNumSamples() > 0 ? isolation : block, fileLength, s);

        // Falls back in turn from bandwidth to isolation to the untouched block.
        if (steps.contains (InferenceStep::Bandwidth))
            addToTotal (bandwidthTotal,
                        bandwidth.getNumSamples() > 0 ? bandwidth : (isolation.getNumSamples() > 0 ? isolation : block), fileLength, s);
    }

    if (steps.contains (InferenceStep::Pitch))
        qv_util::logInfo ("num pitches detected: " + juce::String (pitch.size()));

    if (steps.contains (InferenceStep::Isolation) || steps.contains (InferenceStep::Bandwidth))
    {
        const juce::AudioBuffer<float>* result = nullptr;

        if (steps.contains (InferenceStep::Bandwidth) && bandwidthTotal.getNumSamples() > 0)
            result = &bandwidthTotal;
        else if (steps.contains (InferenceStep::Isolation) && isolationTotal.getNumSamples() > 0)
            result = &isolationTotal;

        // A null result, as after an empty file, saves nothing and still ends with 0.
        if (result != nullptr && ! saveProcessedAudio (file, *result, sampleRate).existsAsFile())
            return 2;
    }

    return 0;
}
