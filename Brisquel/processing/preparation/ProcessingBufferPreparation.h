#pragma once

#include <Brisquel/processing/context/ChunkContext.h>
#include <qv_util/audio/PagedAudioBuffer.h>

#include <vector>

/** Builds the processing source (the cleaned voice with the noise mixed back when Clean is
    heard, else the dry audio, plus the recovered highs), removes sub-audio bias and copies it
    into the snapshot's buffer, which starts silent. The recovered low end goes to
    lowEndBuffer, to be added after the low-end resonance step. */
void prepareProcessingBuffer (ChunkContext& context, juce::AudioBuffer<float>& lowEndBuffer);

/** The source described above, on a page block; `out` stays empty when the cleaned voice
    cannot be read. */
void buildProcessingSource (ChunkContext& context, qv_util::PagedAudioBuffer& out, juce::AudioBuffer<float>& lowEndBuffer);

/** Removes DC and content below 20 Hz when its RMS is at least -70 dB; needs more than one
    sample. Once shouldStop (may be empty) says yes during the filter, the buffer is left as
    it was. */
void removeSubAudioBias (juce::AudioBuffer<float>& buffer, double sampleRate, const std::function<bool()>& shouldStop = {});

/** Copies the common channels and samples into the snapshot's buffer; reports when there are none. */
void copyBufferToProcessing (ChunkContext& context, const juce::AudioBuffer<float>& source);

/** Adds and empties lowEndBuffer, recording the level change. */
void addRecoveredLowEnd (ChunkContext& context, juce::AudioBuffer<float>& lowEndBuffer);

/** Per-sample noise gain (dB) from the noise edits, empty without edits. */
[[nodiscard]] std::vector<float> getNoiseGainCurveDb (const ChunkContext& context, float noiseGainDb, int numSamples);
/** Per-sample strength factor (0..2) from the strength edits, empty without edits. */
[[nodiscard]] std::vector<float> getStrengthCurve (const ChunkContext& context, int numSamples);

/** Second-order Butterworth low-pass run forward and backward (zero phase). */
void applyZeroPhaseLowPass (juce::AudioBuffer<float>& buffer, double sampleRate, float cutoffHz);
