// The real-time paths of the compressor and the stretcher must not allocate: the counting
// operator new of CountingOperatorNew.h counts inside a guard on the current thread.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/CountingOperatorNew.h>
#include <support/TestAudio.h>

namespace
{
TEST (ProcessorRealTimePaths, compressorProcessAndRatioChangesDoNotAllocate)
{
    qv_dsp::SpectralCompressor compressor (12);
    compressor.ratio = 2.0f;
    compressor.prepare (48000.0, 128, 2);
    auto audio = qv_test::audio::noise (48000.0, 128 / 48000.0, 0.5f, 2);

    qv_test::ScopedNoAllocation guard;
    for (int block = 0; block < 400; ++block)
    {
        compressor.ratio = 1.0f + (float) (block % 7);
        compressor.process (audio, nullptr);
        compressor.processBypassed (audio);
    }
    EXPECT_EQ (guard.getCount(), 0u);
}

TEST (ProcessorRealTimePaths, stretcherProcessDoesNotAllocate)
{
    qv_dsp::TimeStretcher stretcher;
    stretcher.prepare (2, 48000.0);
    stretcher.setRandomSeed (1);
    const auto input = qv_test::audio::noise (48000.0, 0.1, 0.5f, 2);
    juce::AudioBuffer<float> output (2, 1024);

    qv_test::ScopedNoAllocation guard;
    for (const auto inputCount : { 512, 256, 1024, 1536, 0, 512 })
        for (int block = 0; block < 20; ++block)
            stretcher.process (input.getArrayOfReadPointers(), inputCount, output.getArrayOfWritePointers(), 512);
    EXPECT_EQ (guard.getCount(), 0u);
}
} // namespace
