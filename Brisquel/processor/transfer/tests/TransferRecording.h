#pragma once

#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/transfer/TransferController.h>

#include <juce_audio_processors/juce_audio_processors.h>

/** A host that lets the processor record its input in transfer mode, for the tests and the
    benchmarks of the stored transfer state. */
namespace transfer_recording
{
inline constexpr int blockSize = 512;

/** The host's transport as the processor sees it. */
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (time);
        info.setIsPlaying (playing);
        return info;
    }
    juce::int64 time = 0;
    bool playing = false;
};

/** Plays `samples` of a constant stereo input from host time `from` on. */
inline void playThrough (AudioProcessor& p, HostPlayHead& head, juce::int64 from, juce::int64 samples, float input)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    head.playing = true;
    for (juce::int64 t = from; t < from + samples; t += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), input, blockSize);
        head.time = t;
        p.processBlock (block, midi);
    }
}

/** Plays a second of input at 0.25 from 44100 on, stops the host and waits until the
    recording has ended. The processor must be prepared at 44.1 kHz in transfer mode. */
inline void recordASecondOfInput (AudioProcessor& p, HostPlayHead& head)
{
    playThrough (p, head, 44100, 44100, 0.25f);
    head.playing = false;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    block.clear();
    p.processBlock (block, midi); // the host has stopped
    auto transfer = p.getTransferController();
    for (int i = 0; i < 50 && transfer != nullptr && transfer->isRecording(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace transfer_recording
