#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

/** Small ONNX models for the bandwidth extension's other codec forms and its failure paths,
    built here because no shipped model takes those forms. */
namespace qv_ml_test::models
{
using Dim = std::variant<int64_t, std::string>;

/** x [1, "samples"] -> y [1, "samples"]: the whole codec in one model. */
std::string oneModelCodec();
/** x [1, "samples"] -> y [1, 1024, "frames"] (each 512-sample frame in the first 512 rows). */
std::string latentEncoder();
/** x [1, 1024, "frames"] -> y [1, "samples"], the inverse of latentEncoder. */
std::string latentDecoder();
/** z [1, 1024, "frames"] -> zq = 0. */
std::string zeroQuantiser();
/** x [1, 882000] -> y = x * factor (a NaN factor makes every value NaN). */
std::string scaledLows (float factor);
} // namespace qv_ml_test::models
