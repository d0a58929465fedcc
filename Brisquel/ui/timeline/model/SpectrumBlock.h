#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class SpectrumSource;
namespace qv_dsp
{
class LowResStft;
}

namespace bq_ui::timeline
{
/** One spectrum picture request: a time range of one chunk's audio, the identities of its
    three audios (input, output, isolated voice; 0 when absent), where to get what is missing,
    and the coarse spectrograms once they are known. Copies share every pointer. */
struct SpectrumBlock
{
    double start = 0.0; ///< seconds of the recording
    double end = 0.0;
    double dataStart = 0.0;      ///< time of the audio's first sample
    double firstFrameTime = 0.0; ///< centre of coarse frame 0
    double hop = 0.0;            ///< seconds between coarse frames

    /** Content identities: a fresh value whenever the content is stored, so never reused. */
    juce::uint64 inputId = 0, outputId = 0, voiceId = 0;
    std::shared_ptr<SpectrumSource> source;
    std::shared_ptr<const qv_dsp::LowResStft> inputSpectrum, outputSpectrum, voiceSpectrum;

    juce::uint64 identity (int index) const { return index == 0 ? inputId : index == 1 ? outputId : index == 2 ? voiceId : 0; }
    const std::shared_ptr<const qv_dsp::LowResStft>& spectrum (int index) const
    {
        return index == 1 ? outputSpectrum : index == 2 ? voiceSpectrum : inputSpectrum;
    }
    std::shared_ptr<const qv_dsp::LowResStft>& spectrum (int index)
    {
        return index == 1 ? outputSpectrum : index == 2 ? voiceSpectrum : inputSpectrum;
    }
};
} // namespace bq_ui::timeline
