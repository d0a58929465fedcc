// The mouth-click clamp works in double precision: its scores and its repaired samples are
// those of a plain double-precision reference (direct DFT, windows sorted afresh), to the
// float rounding of the output.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
// The scores stay in double, one per frame and in dB, so they can be held to a tight tolerance.
// The audio is rounded to float once, when each finished sample is stored.
struct Reference
{
    std::vector<double> scores;
    juce::AudioBuffer<float> audio;
};

/** The clamp's steps written out plainly, for the default settings. */
Reference referenceClamp (const juce::AudioBuffer<float>& input, double rate)
{
    const qv_dsp::SpectralClampTiming timing (rate);
    const auto N = timing.fftSize, H = timing.hopSize, K = N / 2 + 1;
    const auto B = timing.detectionFramesBefore, A = timing.detectionFramesAfter;
    const auto P1 = timing.minProminenceDistance, P2 = timing.maxProminenceDistance;
    const auto C = input.getNumChannels(), S = input.getNumSamples();
    // Frame i starts at sample i H - (N - H), so the first frame holds just H real samples. With S
    // = 1920, N = 128 and H = 32 this gives (1920 + 96) / 32 + 1 = 64 frames, and every sample
    // lies under a full set of overlapping windows.
    const auto F = (S + N - H) / H + 1;
    const qv_dsp::SpectralClampParams params;
    const auto pi = juce::MathConstants<double>::pi;

    std::vector<double> w ((size_t) N), binHz ((size_t) K), ramp ((size_t) K);
    for (int j = 0; j < N; ++j)
        w[(size_t) j] = 0.5 - 0.5 * std::cos (2.0 * pi * j / N);
    // Both limits start at K, which means no bin qualifies. The loop below runs downwards, so the
    // last assignment leaves the lowest bin that passes. The max with 1 Hz keeps bin 0 out of log
    // (0).
    int kDet = K, kRamp = K;
    for (int k = K - 1; k >= 0; --k)
    {
        binHz[(size_t) k] = k * rate / N;
        ramp[(size_t) k] = std::clamp (std::log (std::max (1.0, binHz[(size_t) k]) / params.rampLoHz) / std::log (params.rampHiHz / params.rampLoHz), 0.0, 1.0);
        if (binHz[(size_t) k] >= params.detectionLoHz)
            kDet = k;
        if (ramp[(size_t) k] > 0.0)
            kRamp = k;
    }

    // A windowed DFT of one channel's frame, where samples before the start or past the end count
    // as zero. Reducing k j modulo N in integers keeps the angle within one turn, so large
    // products cost no precision.
    const auto spectrum = [&] (int c, int i)
    {
        std::vector<std::complex<double>> X ((size_t) K);
        for (int k = 0; k < K; ++k)
            for (int j = 0; j < N; ++j)
            {
                const auto s = i * H - (N - H) + j;
                if (s >= 0 && s < S)
                    X[(size_t) k] += (double) input.getSample (c, s) * w[(size_t) j] * std::polar (1.0, -2.0 * pi * (double) ((k * j) % N) / N);
            }
        return X;
    };
    // Power per bin and frame, taken from the loudest channel. All channels therefore share one
    // set of scores and one set of repair targets.
    std::vector<std::vector<double>> P ((size_t) K, std::vector<double> ((size_t) F, 0.0));
    for (int i = 0; i < F; ++i)
        for (int c = 0; c < C; ++c)
        {
            const auto X = spectrum (c, i);
            for (int k = 0; k < K; ++k)
                P[(size_t) k][(size_t) i] = std::max (P[(size_t) k][(size_t) i], std::norm (X[(size_t) k]));
        }
    // Frames past either end repeat the first or last frame, so a window has the same number of
    // entries everywhere.
    const auto at = [&] (int k, int j) { return P[(size_t) k][(size_t) std::clamp (j, 0, F - 1)]; };

    const auto settings = qv_dsp::getSpectralClampDetectionSettings (params.sensitivity);
    const auto W = B + A;
    // Index of the percentile in a sorted window that leaves out the frame itself. For example, 70
    // percent of 11 neighbours gives floor (7.7) = 7, the eighth smallest.
    const auto q = std::clamp ((int) std::floor (settings.percentile * W / 100.0), 0, W - 1);
    Reference result;
    result.scores.resize ((size_t) F);
    std::vector<bool> flagged ((size_t) F);
    for (int i = 0; i < F; ++i)
    {
        double background = 0.0, power = 0.0;
        for (int k = kDet; k < K; ++k)
        {
            std::vector<double> window;
            for (int j = i - B; j <= i + A; ++j)
                if (j != i)
                    window.push_back (at (k, j));
            std::sort (window.begin(), window.end());
            // The floor keeps the background above zero in digital silence. A silent frame then
            // scores 10 log10 (1.0e-30) = -300 dB instead of dividing zero by zero.
            background += std::max (1.0e-30, window[(size_t) q]);
            power += P[(size_t) k][(size_t) i];
        }
        result.scores[(size_t) i] = 10.0 * std::log10 (power / background + 1.0e-30);
        flagged[(size_t) i] = result.scores[(size_t) i] > settings.thresholdDb;
    }
    std::vector<bool> repair ((size_t) F);
    for (int i = 0; i < F; ++i)
    {
        if (! flagged[(size_t) i])
            continue;
        // A side with no frame in range keeps this very low value and so cannot veto the peak.
        // That lets a click close to either end still be repaired.
        double left = -1.0e9, right = -1.0e9;
        for (int d = P1; d <= P2; ++d)
        {
            if (i - d >= 0)
                left = std::max (left, result.scores[(size_t) (i - d)]);
            if (i + d < F)
                right = std::max (right, result.scores[(size_t) (i + d)]);
        }
        // A flagged frame is dropped only if both sides come within the prominence of it. With a
        // score of 20 and a prominence of 6, neighbours of 15 and 15 reject it, while 15 and 10
        // keep it.
        const auto t = result.scores[(size_t) i] - settings.prominenceDb;
        if (left > t && right > t)
            continue;
        for (int j = std::max (0, i - 4); j <= std::min (i + 10, F - 1); ++j)
            repair[(size_t) j] = true;
    }

    // Room for the last frame to be written whole: it starts at (F - 1) H, at most S + N - H, and
    // is N long. Sample s sits at index s + N - H.
    const auto padded = S + 2 * N - H;
    std::vector<double> wsum ((size_t) padded);
    // The window is applied once before the DFT and once after the inverse, hence its square.
    // Every frame is summed, repaired or not, because the division must not depend on which frames
    // were flagged.
    for (int i = 0; i < F; ++i)
        for (int j = 0; j < N; ++j)
            wsum[(size_t) (i * H + j)] += w[(size_t) j] * w[(size_t) j];
    const auto median = [] (std::vector<double> v)
    {
        // An even count gives the upper of the two middle values: six entries pick index 3, the
        // fourth smallest. The vector is passed by value, so sorting leaves the caller's order
        // alone.
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    };
    result.audio.makeCopyOf (input);
    for (int c = 0; c < C; ++c)
    {
        std::vector<double> acc ((size_t) padded);
        for (int i = 0; i < F; ++i)
        {
            if (! repair[(size_t) i])
                continue;
            const auto X = spectrum (c, i);
            std::vector<std::complex<double>> removed ((size_t) K);
            for (int k = kRamp; k < K; ++k)
            {
                std::vector<double> left, right;
                for (int j = i - B; j < i; ++j)
                    left.push_back (at (k, j));
                for (int j = i + 1; j <= i + A; ++j)
                    right.push_back (at (k, j));
                // The louder side sets the target, so a sound that starts or ends at this frame is
                // not pulled down to the quieter side.
                const auto target = std::max (1.0e-30, std::max (median (right), median (left)));
                // Log gain for the bin, capped at 0 so that it can only cut. The ratio is one of
                // powers, so the 0.5 turns it into amplitude. With a multiplier of 1.5, a target
                // of 1 and a bin power of 9, the ratio is 0.25 and the gain at full ramp is 0.5.
                const auto e = std::min (std::log (params.repairMultiplier * params.repairMultiplier * target
                                                   / std::max (1.0e-30, std::norm (X[(size_t) k]))), 0.0)
                               * 0.5 * ramp[(size_t) k];
                // What is taken away is collected, not what is kept. A sample that no repaired
                // frame reaches then has exactly zero subtracted and keeps its value.
                if (e < 0.0)
                    removed[(size_t) k] = X[(size_t) k] * (1.0 - std::exp (e));
            }
            for (int j = 0; j < N; ++j)
            {
                // The inverse of a real signal's half spectrum, normalised.
                auto x = removed[0].real() + removed[(size_t) N / 2].real() * (j % 2 == 0 ? 1.0 : -1.0);
                // Each of these bins also stands for its mirrored conjugate, so its real part
                // counts twice. Bins 0 and N / 2 have no mirror and were added once above.
                for (int k = 1; k < N / 2; ++k)
                    x += 2.0 * (removed[(size_t) k] * std::polar (1.0, 2.0 * pi * (double) ((k * j) % N) / N)).real();
                acc[(size_t) (i * H + j)] += x / N * w[(size_t) j];
            }
        }
        for (int s = 0; s < S; ++s)
            result.audio.setSample (c, s, (float) ((double) input.getSample (c, s) - acc[(size_t) (s + N - H)] / std::max (1.0e-12, wsum[(size_t) (s + N - H)])));
    }
    return result;
}

TEST (SpectralClampPrecision, scoresAndRepairedSamplesAreThoseOfADoubleReference)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
    };
    // The rates reach both transform sizes, 128 and, at 96 kHz, 256. The stereo case also covers
    // the shared channel maximum, as each channel gets its own noise.
    const Case cases[] = { { "mono at 16 kHz", 16000.0, 1 }, { "stereo at 44.1 kHz", 44100.0, 2 }, { "mono at 96 kHz", 96000.0, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A loud low tone under quiet noise with two clicks: the clicks' frames are repaired,
        // and the quiet high bins sit far below the tone, where single precision loses them.
        std::mt19937 random (11u);
        std::uniform_real_distribution<float> noise (-1.0e-4f, 1.0e-4f);
        auto input = qv_test::audio::sine (c.rate, 0.12, 220.0, 0.9f, c.channels);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int s = 0; s < input.getNumSamples(); ++s)
                input.addSample (ch, s, noise (random));
        for (const auto position : { (int) (0.04 * c.rate), (int) (0.08 * c.rate) })
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < 24; ++i)
                    input.addSample (ch, position + i, 0.05f * (1.0f - (float) i / 24.0f));

        const auto result = qv_dsp::spectralClampRepair (input, c.rate, {});
        const auto reference = referenceClamp (input, c.rate);
        ASSERT_EQ (result.frameScoresDb.size(), reference.scores.size());
        int repaired = 0;
        for (const auto flag : result.repairFrames)
            repaired += flag;
        // Without a repaired frame the sample comparison below would merely compare the input with
        // itself.
        EXPECT_GT (repaired, 0);

        for (size_t i = 0; i < reference.scores.size(); ++i)
            ASSERT_NEAR (result.frameScoresDb[i], reference.scores[i], 1.0e-9) << "frame " << i;

        // Equal up to the last step of float rounding.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int s = 0; s < input.getNumSamples(); ++s)
            {
                const auto expected = reference.audio.getSample (ch, s);
                // The tolerance is the gap from the expected magnitude to the next float towards
                // 1, about 6.0e-8 at 0.5. This needs magnitudes below 1, where the step points
                // upwards; the input peaks near 0.95.
                ASSERT_LE (std::abs (result.audio->getSample (ch, s) - expected), std::nextafter (std::abs (expected), 1.0f) - std::abs (expected))
                    << "channel " << ch << " sample " << s;
            }
    }
}
} // namespace
