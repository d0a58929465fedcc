// Writes the product's plosive model image: version 4, named "offline", default
// configuration, mode 0, 111 features per frame, and two small hand-set ensembles.
//
//   plosive_model_generator <output file>
//
// The trees read the frame features in the detector's layout:
//   0..44    band level minus the file's reference level, bands 0..4, nine windows each
//   45..53   rises of the low, total and 1-4 kHz levels, three windows each
//   54..59   onset contrast (five windows, 9-frame maximum)
//   60..65   low-frequency asymmetry (five windows, 9-frame maximum)
//   66..110  band level minus the band's median, bands 0..4, nine windows each
// Band windows: [-20,-12) [-12,-6) [-6,-2) [-2,0) [0,2) [2,6) [6,12) [12,20) [20,30) frames.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
namespace feature
{
constexpr int bandVsReference (int band, int window) { return band * 9 + window; }
constexpr int riseOfLowLevel (int window) { return 45 + window; }
constexpr int bandVsMedian (int band, int window) { return 66 + band * 9 + window; }
} // namespace feature

constexpr int nowWindow = 4;     // [0, 2)
constexpr int earlierWindow = 0; // [-20, -12)
constexpr int laterWindow = 8;   // [20, 30)

// A tree node as written: inner nodes send a frame to "low" when feature <= threshold.
struct Node
{
    bool leaf = true;
    float value = 0.0f; // threshold or output
    int feature = 0;
    std::unique_ptr<Node> low, high;
};

std::unique_ptr<Node> leaf (float output)
{
    auto n = std::make_unique<Node>();
    n->value = output;
    return n;
}

std::unique_ptr<Node> split (int feature, float threshold, std::unique_ptr<Node> low, std::unique_ptr<Node> high)
{
    auto n = std::make_unique<Node>();
    n->leaf = false;
    n->feature = feature;
    n->value = threshold;
    n->low = std::move (low);
    n->high = std::move (high);
    return n;
}

struct Flat
{
    float value;
    uint8_t rightOffset, feature, isLeaf;
};

// Depth first, the low child right after its parent, the high child at the given offset.
void flatten (const Node& node, std::vector<Flat>& out)
{
    const auto index = out.size();
    out.push_back ({ node.value, 0, static_cast<uint8_t> (node.feature), static_cast<uint8_t> (node.leaf ? 1 : 0) });
    if (node.leaf)
        return;
    flatten (*node.low, out);
    const auto offset = out.size() - index;
    if (offset > 255)
        throw std::runtime_error ("tree too deep for an 8-bit offset");
    out[index].rightOffset = static_cast<uint8_t> (offset);
    flatten (*node.high, out);
}

class Writer
{
public:
    template <typename T>
    void put (T value)
    {
        char bytes[sizeof (T)];
        std::memcpy (bytes, &value, sizeof (T)); // the build machine is little endian, as the format is
        data.insert (data.end(), bytes, bytes + sizeof (T));
    }
    void putBytes (const std::string& s) { data.insert (data.end(), s.begin(), s.end()); }

    void putEnsemble (const std::vector<std::unique_ptr<Node>>& trees, double baseScore)
    {
        std::vector<Flat> nodes;
        std::vector<int32_t> roots;
        for (const auto& tree : trees)
        {
            roots.push_back (static_cast<int32_t> (nodes.size()));
            flatten (*tree, nodes);
        }
        put (static_cast<uint32_t> (roots.size()));
        put (static_cast<int32_t> (nodes.size()));
        put (baseScore);
        for (auto r : roots)
            put (r);
        for (const auto& n : nodes)
            put (n.value);
        for (const auto& n : nodes)
            put (n.rightOffset);
        for (const auto& n : nodes)
            put (n.feature);
        for (const auto& n : nodes)
            put (n.isLeaf);
    }

    std::vector<char> data;
};

// Logit of a frame belonging to a pop. A pop is a short, strong low-band burst: band 0 far
// above its usual level now, but not 100 ms before or after (that would be hum or a held
// low note), loud against the recording's reference level, and with a rising low level.
std::vector<std::unique_ptr<Node>> classifierTrees()
{
    std::vector<std::unique_ptr<Node>> trees;
    trees.push_back (split (feature::bandVsMedian (0, nowWindow), 12.0f, leaf (-2.0f), leaf (3.0f)));
    trees.push_back (split (feature::bandVsMedian (0, earlierWindow), 8.0f, leaf (1.0f), leaf (-2.0f)));
    trees.push_back (split (feature::bandVsMedian (0, laterWindow), 8.0f, leaf (1.0f), leaf (-2.0f)));
    trees.push_back (split (feature::bandVsReference (0, nowWindow), -15.0f, leaf (-3.0f), leaf (2.0f)));
    trees.push_back (split (feature::riseOfLowLevel (1), 2.0f,
                            split (feature::riseOfLowLevel (0), 2.0f, leaf (0.0f), leaf (1.0f)),
                            leaf (1.0f)));
    return trees;
}

// Gain in dB of a frame: deeper the louder the burst stands against the reference level.
std::vector<std::unique_ptr<Node>> regressorTrees()
{
    std::vector<std::unique_ptr<Node>> trees;
    trees.push_back (split (feature::bandVsReference (0, nowWindow), -6.0f,
                            split (feature::bandVsReference (0, nowWindow), -12.0f, leaf (-7.0f), leaf (-10.0f)),
                            leaf (-14.0f)));
    return trees;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: plosive_model_generator <output file>\n";
        return 2;
    }

    Writer w;
    w.putBytes ("KRX1");
    w.put (static_cast<uint32_t> (4));
    const std::string name = "offline";
    w.put (static_cast<uint32_t> (name.size()));
    w.putBytes (name);
    for (const int32_t c : { 11, 12, 5, 30, 30, 7, 4, 0, 8, 8, 5 })
        w.put (c);
    w.put (static_cast<int32_t> (0));   // mode
    w.put (static_cast<int32_t> (111)); // features per frame
    w.put (static_cast<int32_t> (6000));
    w.put (0.015);
    w.put (0.04);
    w.putEnsemble (classifierTrees(), -5.0);
    w.putEnsemble (regressorTrees(), 0.0);

    std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);
    out.write (w.data.data(), static_cast<std::streamsize> (w.data.size()));
    if (! out)
    {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
