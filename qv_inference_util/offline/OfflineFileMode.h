#pragma once

#include "../pipeline/BandwidthSettings.h"

#include <Brisquel/analysis/ipc/InferenceStep.h>
#include <juce_audio_basics/juce_audio_basics.h>

/** Runs the inference pipeline over a whole audio file, block by block, and saves the
    processed audio as "<name>_processed.wav" in the current working folder.
    Returns 0 when done, 1 when the file cannot be loaded, 2 when the result cannot be
    written; throws std::runtime_error with the pipeline's error text when a block fails. */
int runOfflineFileMode (const juce::String& path, const juce::Array<InferenceStep>& steps, const BandwidthSettings& settings,
                        double blockSeconds);

/** Writes the buffer as a 24-bit WAV file "<input name>_processed.wav" in the current working
    folder. Returns that file, or juce::File() when the write failed (an older file of that
    name is then left as it was, and does not count as the result). */
juce::File saveProcessedAudio (const juce::File& input, const juce::AudioBuffer<float>& buffer, double sampleRate);
