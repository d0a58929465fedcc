// Compares two processed recordings sample by sample, to check that a change to the processing
// left its output as it was (within float rounding):
//
//   bq_output_compare BEFORE.wav AFTER.wav [--tolerance-db -90]
//
// Prints the sample counts, the largest difference and where it is, and that difference in dB
// of full scale; exits 1 when the files differ in channels, rate or length, or when the largest
// difference lies above the tolerance (-90 dBFS unless given), 2 when a file cannot be read.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s BEFORE.wav AFTER.wav [--tolerance-db DB]\n", argv[0]);
        return 2;
    }
    auto toleranceDb = -90.0;
    for (int i = 3; i + 1 < argc; ++i)
        if (std::string (argv[i]) == "--tolerance-db")
            toleranceDb = std::atof (argv[++i]);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> a (formats.createReaderFor (juce::File (juce::String (argv[1])))),
        b (formats.createReaderFor (juce::File (juce::String (argv[2]))));
    if (a == nullptr || b == nullptr)
    {
        std::fprintf (stderr, "Error: cannot read %s\n", a == nullptr ? argv[1] : argv[2]);
        return 2;
    }
    std::printf ("before: %lld samples x %u channels at %.0f Hz; after: %lld x %u at %.0f Hz\n", (long long) a->lengthInSamples,
                 a->numChannels, a->sampleRate, (long long) b->lengthInSamples, b->numChannels, b->sampleRate);
    if (a->numChannels != b->numChannels || a->sampleRate != b->sampleRate || a->lengthInSamples != b->lengthInSamples)
    {
        std::printf ("DIFFERENT: the files do not have the same shape\n");
        return 1;
    }

    const auto channels = (int) a->numChannels;
    constexpr int blockSize = 1 << 16;
    juce::AudioBuffer<float> blockA (channels, blockSize), blockB (channels, blockSize);
    double largest = 0.0, sumSquares = 0.0;
    long long largestAt = 0, differing = 0;
    for (juce::int64 done = 0; done < a->lengthInSamples; done += blockSize)
    {
        const auto n = (int) std::min<juce::int64> (blockSize, a->lengthInSamples - done);
        a->read (&blockA, 0, n, done, true, true);
        b->read (&blockB, 0, n, done, true, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const auto d = std::abs ((double) blockA.getSample (c, i) - (double) blockB.getSample (c, i));
                sumSquares += d * d;
                differing += d > 0.0 ? 1 : 0;
                if (d > largest)
                {
                    largest = d;
                    largestAt = done + i;
                }
            }
    }
    const auto total = (double) a->lengthInSamples * channels;
    const auto largestDb = largest > 0.0 ? 20.0 * std::log10 (largest) : -400.0;
    const auto rmsDb = sumSquares > 0.0 ? 10.0 * std::log10 (sumSquares / total) : -400.0;
    std::printf ("samples differing: %lld of %.0f; largest difference %.3g (%.1f dBFS) at sample %lld (%.3f s); rms %.1f dBFS\n",
                 differing, total, largest, largestDb, largestAt, (double) largestAt / a->sampleRate, rmsDb);
    const auto same = largestDb <= toleranceDb;
    std::printf ("%s (tolerance %.1f dBFS)\n", same ? "SAME" : "DIFFERENT", toleranceDb);
    return same ? 0 : 1;
}
