#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace qv_dsp
{
struct PlayHeadState;
}

/** What the processor drives of the controller of its mode (standalone, transfer,
    AudioSuite): preparation on the message thread, block rendering on the audio thread.
    The processor hands controllers over to the audio thread without a lock. */
class ProcessorController
{
public:
    virtual ~ProcessorController() = default;

    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;

    /** Renders one block in place. `playHead` is the processor's play-head state, never
        null. [audio thread] Must not allocate, lock or log. */
    virtual void process (juce::AudioBuffer<float>& buffer,
                          const std::shared_ptr<qv_dsp::PlayHeadState>& playHead,
                          bool isRealtime) noexcept = 0;
};
