#pragma once

#include "PeakBytes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qv_dsp
{
class LowResStft;
}

/** Compact display data of a chunk, built in the background so the timeline can draw any
    zoom level without reading audio: peak bytes and their pyramid (PeakBytes.h), per-frame
    spectrogram summaries and version numbers that only grow. */

/** One byte per group of 32 samples: the group's peak over all channels. */
std::vector<uint8_t> computePeakBytes (const juce::AudioBuffer<float>& audio);

/** Per frame, the sum over the bands of 10^(dB / 10). */
std::shared_ptr<std::vector<double>> computeFrameEnergies (const qv_dsp::LowResStft& stft);
/** Per frame, the loudest band, never below -100 dB. */
std::shared_ptr<std::vector<float>> computeFrameMaxLevels (const qv_dsp::LowResStft& stft);

/** A new process-wide version number; the first is 1, so 0 means "never built". */
juce::uint64 nextDisplayDataVersion();

/** 0 for a missing file, else a number that changes with its modification time and size. */
juce::int64 fileSignature (const juce::File& file);

/** The mean of all channels of some audio, for the spectrum views. */
struct SpectrumAudio
{
    double sampleRate = 0.0;
    std::vector<float> samples;
};

/** Where the timeline's spectrogram renderer asks a chunk for audio or a spectrogram;
    `kind` is a ChunkAudioKind. Called from background render jobs. */
class SpectrumSource
{
public:
    virtual ~SpectrumSource() = default;
    virtual std::shared_ptr<qv_dsp::LowResStft> getLowResStft (int kind) = 0;
    virtual std::shared_ptr<SpectrumAudio> getSpectrumAudio (int kind);
};

class AnalysableChunk;
/** A source that holds the chunk weakly and answers null once it is gone. */
std::shared_ptr<SpectrumSource> makeSpectrumSource (const std::shared_ptr<AnalysableChunk>& chunk);
