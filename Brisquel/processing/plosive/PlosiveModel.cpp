/*
 * Reads a binary model image into two tree ensembles and evaluates them. parseModel walks the
 * image front to back with one Cursor: header and config first, then readEnsemble for the
 * classifier and again for the regressor. Every index is checked while parsing, because predict
 * follows the nodes without bounds checks. The result is built in a local model and reaches the
 * caller only when all checks have passed.
 */
#include "PlosiveModel.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace plosive
{
namespace
{
// Little-endian reads over a byte range. A read that does not fit leaves the cursor where
// it is, yields 0 and marks the cursor as failed.
class Cursor
{
public:
    Cursor (const uint8_t* d, size_t n) : data (d), size (n) {}

    [[nodiscard]] size_t remaining() const noexcept { return size - position; }
    // The flag stays set through later reads, so a run of reads can be checked once at its end.
    [[nodiscard]] bool hasFailed() const noexcept { return failed; }
    void clearFailure() noexcept { failed = false; }

    template <typename T>
    T read()
    {
        if (remaining() < sizeof (T))
        {
            failed = true;
            return T {};
        }
        T value;
        // Copied rather than cast, because a field may lie at any address, for instance after a
        // name of odd length.
        std::memcpy (&value, data + position, sizeof (T));
        position += sizeof (T);
        return value;
    }

    bool readBytes (void* out, size_t n)
    {
        if (remaining() < n)
        {
            failed = true;
            return false;
        }
        std::memcpy (out, data + position, n);
        position += n;
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    bool failed = false;
};

static_assert (sizeof (float) == 4 && sizeof (double) == 8, "the image stores IEEE single and double values");

bool inRange (double value, double low, double high) { return ! std::isnan (value) && value >= low && value <= high; }

bool readEnsemble (Cursor& cursor, Ensemble& ensemble, int32_t featureCount)
{
    const auto treeCount = cursor.read<uint32_t>();
    const auto nodeCount = cursor.read<int32_t>();
    ensemble.baseScore = cursor.read<double>();

    if (cursor.hasFailed() || nodeCount < 1 || nodeCount > 10'000'000 || treeCount < 1
        || treeCount > static_cast<uint32_t> (nodeCount))
        return false;

    // Counts are checked against the bytes left before anything is allocated.
    const auto n = static_cast<size_t> (nodeCount);
    const auto t = static_cast<size_t> (treeCount);
    // Four bytes per root and 4 + 1 + 1 + 1 per node: 2 trees with 10 nodes need 78 bytes.
    if (cursor.remaining() < t * 4 + n * 7)
        return false;

    ensemble.roots.resize (t);
    for (auto& root : ensemble.roots)
    {
        root = cursor.read<int32_t>();
        if (root < 0 || root >= nodeCount)
            return false;
    }

    ensemble.nodes.resize (n);
    // The image stores the nodes by column, all values first, then all offsets, features and leaf
    // flags, so the order of these loops is part of the format.
    for (auto& node : ensemble.nodes)
        node.value = cursor.read<float>();
    for (auto& node : ensemble.nodes)
        node.rightOffset = cursor.read<uint8_t>();
    for (auto& node : ensemble.nodes)
        node.feature = cursor.read<uint8_t>();
    for (auto& node : ensemble.nodes)
        node.isLeaf = cursor.read<uint8_t>() != 0 ? 1 : 0;

    if (cursor.hasFailed())
        return false;

    for (size_t i = 0; i < n; ++i)
    {
        const auto& node = ensemble.nodes[i];
        if (node.isLeaf != 0)
            continue;
        // Both children must lie ahead of their parent and inside the array, so each walk in
        // predict moves forward and ends at a leaf. Node 3 with offset 4 has its low child at 4
        // and its high child at 7, which needs at least 8 nodes.
        if (node.rightOffset < 2 || i + node.rightOffset >= n || static_cast<int32_t> (node.feature) >= featureCount)
            return false;
    }

    return ensemble.nodes.back().isLeaf != 0;
}

bool fail (Model& model, std::string* error, const char* message)
{
    // Clears whatever the caller's model held; the false returned below lets a caller reject and
    // return in one statement.
    model = Model {};
    if (error != nullptr)
        *error = message;
    return false;
}
} // namespace

double Ensemble::predict (const float* features) const noexcept
{
    auto sum = 0.0;
    for (const auto root : roots)
    {
        auto index = static_cast<size_t> (root);
        while (nodes[index].isLeaf == 0)
        {
            const auto& node = nodes[index];
            // With a threshold of 0.5, a feature of 0.5 steps to the next node and 0.6 jumps by
            // rightOffset.
            index += node.value >= features[node.feature] ? 1u : static_cast<size_t> (node.rightOffset);
        }
        sum += static_cast<double> (nodes[index].value);
    }
    return sum + baseScore;
}

bool parseModel (Model& model, const void* data, size_t size, std::string* error)
{
    model = Model {};
    // Null data counts as an empty image and fails at the magic.
    Cursor cursor (static_cast<const uint8_t*> (data), data == nullptr ? 0 : size);

    char magic[4] {};
    if (! cursor.readBytes (magic, 4) || std::memcmp (magic, "KRX1", 4) != 0)
        return fail (model, error, "not a Dunmarrow model");

    const auto version = cursor.read<uint32_t>();
    if (cursor.hasFailed() || version < 2 || version > 4)
        return fail (model, error, "unsupported model version");

    const auto nameLength = cursor.read<uint32_t>();
    // Bounds the length before the name is allocated.
    if (cursor.hasFailed() || nameLength > 256)
        return fail (model, error, "bad model name");

    Model parsed;
    parsed.name.assign (nameLength, '\0');
    // A name cut short sets the cursor's failure flag, which is looked at after the config has
    // been read.
    if (nameLength > 0)
        cursor.readBytes (parsed.name.data(), nameLength);

    for (auto& value : parsed.config)
        value = cursor.read<int32_t>();
    parsed.config[7] = parsed.config[7] != 0 ? 1 : 0;
    parsed.mode = cursor.read<int32_t>();
    parsed.featureCount = cursor.read<int32_t>();
    // Fields that an older version lacks keep the defaults of Model, and these pass the range
    // checks below: a version 2 image gets configInt 6000.
    if (version >= 3)
        parsed.configInt = cursor.read<int32_t>();
    if (version >= 4)
    {
        parsed.configReal1 = cursor.read<double>();
        parsed.configReal2 = cursor.read<double>();
    }

    static constexpr std::array<uint32_t, 11> configLimits { 20, 40, 30, 120, 60, 7, 8, 0, 16, 16, 20 };
    auto configOk = ! cursor.hasFailed();
    // The unsigned cast lets one comparison reject negative values too, as -1 becomes 4294967295.
    // Element 7 is left out because it was already reduced to 0 or 1.
    for (size_t i = 0; i < parsed.config.size(); ++i)
        if (i != 7 && static_cast<uint32_t> (parsed.config[i]) > configLimits[i])
            configOk = false;
    const auto configInt = static_cast<uint32_t> (parsed.configInt);
    configOk = configOk && static_cast<uint32_t> (parsed.mode) <= 2 && configInt >= 200 && configInt <= 7000
               && inRange (parsed.configReal1, 0.001, 0.1) && inRange (parsed.configReal2, 0.001, 0.1);
    // The feature count has to be settled here, since readEnsemble checks each node's feature
    // against it.
    if (! configOk || parsed.featureCount < 1 || parsed.featureCount > 512)
        return fail (model, error, "bad model config");

    if (! readEnsemble (cursor, parsed.classifier, parsed.featureCount)
        || ! readEnsemble (cursor, parsed.regressor, parsed.featureCount))
        return fail (model, error, "bad model ensemble");

    model = std::move (parsed);
    return true;
}

bool loadModelFile (Model& model, const std::string& path, std::string* error)
{
    std::ifstream file (path, std::ios::binary);
    if (! file)
    {
        if (error != nullptr)
            *error = "cannot open " + path;
        return false;
    }

    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration. An empty file gives no bytes and fails in parseModel, which resets the model,
    // unlike a file that cannot be opened.
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    return parseModel (model, bytes.data(), bytes.size(), error);
}
} // namespace plosive
