/*
 * Checks the free tensor functions of qv_ml for padding, real and complex layouts, channel
 * stacking, frame cropping and source selection. Inputs are mostly numbered by position, so a
 * swapped or shifted index shows up as a wrong value. Bad arguments must raise a particular
 * exception type, often with an exact message. Eigen tensors are column-major by default, so loops
 * over data() advance the first index fastest.
 */
#include <qv_ml/qv_ml.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
// Builds a two-row tensor whose second row is the first plus 100, so a mix-up between rows cannot
// go unnoticed.
Eigen::Tensor<float, 2> columns (const std::vector<float>& values)
{
    Eigen::Tensor<float, 2> t (2, (Eigen::Index) values.size());

    for (size_t i = 0; i < values.size(); ++i)
    {
        t (0, (Eigen::Index) i) = values[i];
        t (1, (Eigen::Index) i) = values[i] + 100.0f;
    }

    return t;
}

struct PadCase
{
    const char* name;
    std::vector<float> input;
    int left, right;
    std::vector<float> expected;
};

TEST (ReflectPadding, reflectsWithoutRepeatingTheEdgeAndBouncesForLongPads)
{
    // The reflection repeats every 2 * (length - 1) columns. For 1 2 3 with a left pad of 5 the
    // period is 4: output column 0 stands for position -5, which wraps to 3 and mirrors to 4 - 3 =
    // 1, the value 2.
    const PadCase cases[] = {
        { "abcd 2/2", { 1, 2, 3, 4 }, 2, 2, { 3, 2, 1, 2, 3, 4, 3, 2 } },
        { "abc 5/4", { 1, 2, 3 }, 5, 4, { 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3 } },
        { "no pads", { 1, 2 }, 0, 0, { 1, 2 } },
        { "two samples, long pads", { 1, 2 }, 3, 3, { 2, 1, 2, 1, 2, 1, 2, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = columns (c.input);
        // The caller sizes the output to left + input + right columns; reflectPadding() does not
        // resize it and refuses one that is too small.
        Eigen::Tensor<float, 2> out (2, (Eigen::Index) (c.left + (int) c.input.size() + c.right));
        qv_ml::reflectPadding (out, in, c.left, c.right);

        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ (out (0, (Eigen::Index) i), c.expected[i]) << "column " << i;
            EXPECT_EQ (out (1, (Eigen::Index) i), c.expected[i] + 100.0f) << "column " << i;
        }
    }
}

TEST (ReflectPadding, refusesBadInputWithoutWriting)
{
    struct Case
    {
        const char* name;
        // In the first three cases outColumns equals length + left + right, so the size of the
        // output cannot be what causes the refusal. The last case needs 4 + 2 + 2 = 8 columns and
        // offers 7.
        int length, left, right, outColumns;
        // A null message means that only the exception type is checked.
        const char* message;
    } cases[] = {
        { "one column, no pads", 1, 0, 0, 1, "reflectPadding requires input length > 1" },
        { "negative left", 4, -1, 0, 3, "reflectPadding requires non-negative pads" },
        { "negative right", 4, 0, -2, 2, "reflectPadding requires non-negative pads" },
        { "output too small", 4, 2, 2, 7, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = columns (std::vector<float> ((size_t) c.length, 1.0f));
        Eigen::Tensor<float, 2> out (2, c.outColumns);
        // The marker value shows that all checks come before the first write: every entry must
        // still hold it after the refusal.
        out.setConstant (-7.0f);

        try
        {
            qv_ml::reflectPadding (out, in, c.left, c.right);
            // ADD_FAILURE records the problem and carries on, so the marker check and the
            // remaining cases still run; FAIL would leave the test.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::invalid_argument& e)
        {
            if (c.message != nullptr)
                EXPECT_STREQ (e.what(), c.message);
        }

        for (Eigen::Index i = 0; i < out.size(); ++i)
            EXPECT_EQ (out.data()[i], -7.0f);
    }
}

TEST (TensorViews, complexAndRealViewsAreInversesAndKeepTheirIndices)
{
    Eigen::Tensor<float, 4> real (2, 3, 4, 2);
    for (Eigen::Index i = 0; i < real.size(); ++i)
        real.data()[i] = (float) i;

    const auto complex = qv_ml::viewAsComplex (real);
    // The strides of real are 1, 2, 6 and 24, so the two parts here are 23 and 47. They lie 24
    // entries apart, and merely reinterpreting the memory as complex numbers would give 46 and 47
    // instead.
    EXPECT_EQ (complex (1, 2, 3), std::complex<float> (real (1, 2, 3, 0), real (1, 2, 3, 1)));
    const auto back = qv_ml::viewAsReal (complex);
    for (Eigen::Index i = 0; i < real.size(); ++i)
        EXPECT_EQ (back.data()[i], real.data()[i]);

    Eigen::Tensor<float, 5> real5 (2, 2, 3, 2, 2);
    for (Eigen::Index i = 0; i < real5.size(); ++i)
        real5.data()[i] = (float) (i * 3);
    const auto back5 = qv_ml::viewAsReal (qv_ml::viewAsComplex (real5));
    for (Eigen::Index i = 0; i < real5.size(); ++i)
        EXPECT_EQ (back5.data()[i], real5.data()[i]);

    Eigen::Tensor<float, 4> wrong (2, 2, 2, 3);
    EXPECT_THROW (qv_ml::viewAsComplex (wrong), std::invalid_argument);
}

TEST (ChannelStacking, dropsTheNyquistBinAndRoundTripsTheRest)
{
    Eigen::Tensor<std::complex<float>, 3> spec (2, 2049, 259);
    // Opposite signs tell the real part from the imaginary one. The highest index, 2 * 2049 * 259
    // - 1 = 1061381, is below 2^24, so a float holds every value exactly.
    for (Eigen::Index i = 0; i < spec.size(); ++i)
        spec.data()[i] = { (float) i, (float) -i };

    const auto stacked = qv_ml::complexToChannelStacked (spec, true);
    ASSERT_EQ (stacked.dimension (0), 4);
    ASSERT_EQ (stacked.dimension (1), 2048);
    ASSERT_EQ (stacked.dimension (2), 259);
    // Output channel 2 * c holds the real part of channel c and 2 * c + 1 the imaginary part, so
    // channel 1 lands in 2 and 3.
    EXPECT_EQ (stacked (2, 5, 7), spec (1, 5, 7).real());
    EXPECT_EQ (stacked (3, 5, 7), spec (1, 5, 7).imag());

    const auto restored = qv_ml::channelStackedToComplex (stacked);
    ASSERT_EQ (restored.dimension (1), 2048);
    // The first and last kept bins and frames are enough to reveal a wrong stride or an offset of
    // one.
    for (Eigen::Index k : { 0, 258 })
        for (Eigen::Index j : { 0, 2047 })
            for (Eigen::Index i : { 0, 1 })
                EXPECT_EQ (restored (i, j, k), spec (i, j, k));

    // Dropping the last bin of a one-bin spectrum gives an empty dimension, not an error.
    Eigen::Tensor<std::complex<float>, 3> oneBin (1, 1, 2);
    EXPECT_EQ (qv_ml::complexToChannelStacked (oneBin, true).dimension (1), 0);
    EXPECT_EQ (qv_ml::complexToChannelStacked (oneBin, false).dimension (1), 1);

    Eigen::Tensor<float, 3> odd (3, 2, 2);
    EXPECT_THROW (qv_ml::channelStackedToComplex (odd), std::invalid_argument);
}

TEST (CropSpecFrames, takesTheHopsThatCoverTheSamples)
{
    Eigen::Tensor<std::complex<float>, 3> spec (1, 2, 261);
    for (Eigen::Index i = 0; i < spec.size(); ++i)
        spec.data()[i] = { (float) i, 0.0f };

    const auto cropped = qv_ml::cropSpecFramesLikePython (spec, 264600, 1024, 2);
    // 264600 / 1024 is 258.4, rounded up to 259 frames. From offset 2 they end at frame 260, the
    // last of the 261, which is why 260 frames are one too few in the cases below.
    ASSERT_EQ (cropped.dimension (2), 259);
    EXPECT_EQ (cropped (0, 1, 0), spec (0, 1, 2));
    EXPECT_EQ (cropped (0, 1, 258), spec (0, 1, 260));

    struct Case
    {
        const char* name;
        Eigen::Index frames;
        int samples, hop, offset;
        const char* message;
        // Tells which exception type is expected. Neither std::out_of_range nor
        // std::invalid_argument derives from the other, so each needs its own handler below.
        bool outOfRange;
    } cases[] = {
        { "one frame short", 260, 264600, 1024, 2, "cropSpecFramesLikePython: requested frame slice is out of range", true },
        { "no samples", 261, 0, 1024, 0, "original_num_samples must be > 0", false },
        { "no hop", 261, 10, 0, 0, "hop_length must be > 0", false },
        { "negative offset", 261, 10, 1024, -1, "frame_offset must be >= 0", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Eigen::Tensor<std::complex<float>, 3> s (1, 2, c.frames);
        try
        {
            qv_ml::cropSpecFramesLikePython (s, c.samples, c.hop, c.offset);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_TRUE (c.outOfRange);
            EXPECT_STREQ (e.what(), c.message);
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_FALSE (c.outOfRange);
            EXPECT_STREQ (e.what(), c.message);
        }
    }
}

TEST (SelectSourceSpectrum, picksOneEntryAndChecksTheLastDimensionFirst)
{
    Eigen::Tensor<float, 6> z (2, 3, 2, 4, 5, 2);
    for (Eigen::Index i = 0; i < z.size(); ++i)
        z.data()[i] = (float) i;

    const auto s = qv_ml::selectSourceSpectrum (z, 1, 2);
    EXPECT_EQ (s (1, 3, 4), std::complex<float> (z (1, 2, 1, 3, 4, 0), z (1, 2, 1, 3, 4, 1)));

    Eigen::Tensor<float, 6> wrongLast (1, 1, 1, 1, 1, 3);
    try
    {
        // Both indices are out of range too, so getting the message about the last dimension
        // proves that this check runs first.
        qv_ml::selectSourceSpectrum (wrongLast, 9, 9);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ (e.what(), "z_out last dimension must be 2 for [real, imag]");
    }

    // The first dimension has 2 entries and the second 3, so 2 and 3 are each one past the end; -1
    // must not wrap round to a valid index.
    EXPECT_THROW (qv_ml::selectSourceSpectrum (z, 2, 0), std::out_of_range);
    EXPECT_THROW (qv_ml::selectSourceSpectrum (z, -1, 0), std::out_of_range);
    EXPECT_THROW (qv_ml::selectSourceSpectrum (z, 0, 3), std::out_of_range);
}
} // namespace
