// The real-time paths of the compressor and the stretcher must not allocate: a counting
// operator new for this test program, counting only inside a guard on the current thread.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

struct ScopedNoAllocation
{
    ScopedNoAllocation() { allocations = 0; counting = true; }
    ~ScopedNoAllocation() { counting = false; }
    int count() const { return allocations; }
};
} // namespace

void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
TEST (ProcessorRealTimePaths, compressorProcessAndRatioChangesDoNotAllocate)
{
    qv_dsp::SpectralCompressor compressor (12);
    compressor.ratio = 2.0f;
    compressor.prepare (48000.0, 128, 2);
    auto audio = qv_test::audio::noise (48000.0, 128 / 48000.0, 0.5f, 2);

    ScopedNoAllocation guard;
    for (int block = 0; block < 400; ++block)
    {
        compressor.ratio = 1.0f + (float) (block % 7);
        compressor.process (audio, nullptr);
        compressor.processBypassed (audio);
    }
    EXPECT_EQ (guard.count(), 0);
}

TEST (ProcessorRealTimePaths, stretcherProcessDoesNotAllocate)
{
    qv_dsp::TimeStretcher stretcher;
    stretcher.prepare (2, 48000.0);
    stretcher.setRandomSeed (1);
    const auto input = qv_test::audio::noise (48000.0, 0.1, 0.5f, 2);
    juce::AudioBuffer<float> output (2, 1024);

    ScopedNoAllocation guard;
    for (const auto inputCount : { 512, 256, 1024, 1536, 0, 512 })
        for (int block = 0; block < 20; ++block)
            stretcher.process (input.getArrayOfReadPointers(), inputCount, output.getArrayOfWritePointers(), 512);
    EXPECT_EQ (guard.count(), 0);
}
} // namespace
