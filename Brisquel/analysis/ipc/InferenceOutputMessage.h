#pragma once

#include <Brisquel/analysis/ipc/IPCMessage.h>
#include <memory>

namespace qv_sedtools
{
class LabelLane;
}

/** The worker's answer, under the request's id. Payload after the base block: String error,
    String warning, bool hasLabels [+ String lane JSON on one line], int32 n + n floats of
    pitch, then the isolation buffer and the bandwidth buffer. */
class InferenceOutputMessage : public IPCMessage
{
public:
    static constexpr const char* typeName = "InferenceOutputMessage";

    InferenceOutputMessage (const juce::String& id,
                            double sampleRate,
                            const juce::String& error,
                            const juce::String& warning,
                            std::shared_ptr<qv_sedtools::LabelLane> labels,
                            const juce::Array<float>& pitch);

    juce::MemoryBlock toMemoryBlock() const override;

    /** What becomes of the audio files the answer names: a reader that has the main buffer
        (the request's audio sent back) already deletes its file unread, and one that drops
        the answer deletes them all unread. */
    enum class Buffers
    {
        load,
        discardMain,
        discardAll
    };

    /** Null when the payload is another type, or is cut short (logged). */
    static std::unique_ptr<InferenceOutputMessage> fromMemoryBlock (const juce::MemoryBlock& block,
                                                                    Buffers buffers = Buffers::load);

    juce::String toString() const;

    juce::String error;
    juce::String warning;
    std::shared_ptr<qv_sedtools::LabelLane> labels;
    juce::Array<float> pitch;
    juce::AudioBuffer<float> isolationBuffer;
    juce::AudioBuffer<float> bandwidthBuffer;

private:
    qv_util::PagedAudioBuffer isolationSamples, bandwidthSamples; // what the two refer to once read
};
