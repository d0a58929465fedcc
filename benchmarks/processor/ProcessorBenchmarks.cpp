// A notification broadcast over a tree of 1,000 nodes, and the processor's block processing.
#include <Brisquel/processor/AudioProcessor.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
// A node whose handler does next to nothing, so the broadcast's time is that of walking the tree
// and making the virtual calls.
class CountingNode final : public PluginModelObject
{
public:
    explicit CountingNode (PluginModelObject* parent) : PluginModelObject (parent) {}
    void loopChanged() override { ++count; }
    int count = 0;
};

// A full tree of 1,000 nodes with the given fan-out: 10 gives four levels, 1000 a flat one.
void broadcastOverThousandNodes (benchmark::State& bm)
{
    const auto fanOut = (size_t) bm.range (0);
    // Declared before the nodes, so it outlives the children that point to it.
    CountingNode root (nullptr);
    std::vector<std::unique_ptr<CountingNode>> nodes;
    // Children are numbered level by level. With a fan-out of 10, nodes 0 to 9 hang from the root,
    // 10 to 19 from node 0 and 110 from node 10. The parent's index is always below i, so it
    // exists already, and unique_ptr keeps its address fixed while the vector grows.
    for (size_t i = 0; i < 999; ++i)
        nodes.push_back (std::make_unique<CountingNode> (i < fanOut ? &root : nodes[i / fanOut - 1].get()));
    for (auto _ : bm)
        root.broadcast ([] (PluginModelObject* node) { node->loopChanged(); });
    // 999 nodes and the root, so the item rate reads as nodes per second.
    bm.SetItemsProcessed (bm.iterations() * 1000);
}

// Applies one gain per block, which keeps the controller's own work small beside the cost of
// calling it.
class SilentController final : public ProcessorController
{
public:
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (juce::AudioBuffer<float>& buffer, const std::shared_ptr<qv_dsp::PlayHeadState>&, bool) noexcept override
    {
        buffer.applyGain (0.5f);
    }
};

// Reports a playing transport that stands still at one position, so every block gets the same host
// state.
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setIsPlaying (true);
        p.setTimeInSamples (123456);
        p.setBpm (120.0);
        return p;
    }
};

void processBlock (benchmark::State& bm)
{
    const auto withController = bm.range (0) != 0;
    AudioProcessor processor (HostWrapper::vst3);
    processor.prepareToPlay (48000.0, 512);
    if (withController)
        processor.setControllerOfMode (pluginModeTransfer, std::make_shared<SilentController>(), nullptr);
    HostPlayHead host;
    processor.setPlayHead (&host);

    juce::AudioBuffer<float> buffer (2, 512);
    // Halving zeros gives zeros, so the controller leaves the reused buffer unchanged from block
    // to block.
    buffer.clear();
    juce::MidiBuffer midi;
    for (auto _ : bm)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // The play head is declared after the processor and is destroyed first, so the processor must
    // let go of its pointer here.
    processor.setPlayHead (nullptr);
    // seconds of audio per second of processing
    bm.counters["realtime"] = benchmark::Counter ((double) bm.iterations() * 512.0 / 48000.0, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (broadcastOverThousandNodes)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMicrosecond);
// 0 runs the processor alone and 1 adds the controller; the difference is the controller path's
// cost.
BENCHMARK (processBlock)->Arg (0)->Arg (1);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce; // broadcasts need the message thread
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
