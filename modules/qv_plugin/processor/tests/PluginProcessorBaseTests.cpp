/*
 * Drives PluginProcessorBase through the calls a host makes and checks what reaches the prepare()
 * and process() hooks. A recording subclass stores the arguments of those hooks and leaves the
 * audio untouched, so a change in the buffer is the work of the base class. The remaining tests
 * ask for the fixed answers and the supported bus layouts, with no audio involved.
 */
#include <qv_plugin/processor/PluginProcessorBase.h>

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Records what the hooks see.
class RecordingProcessor final : public qv_plugin::PluginProcessorBase
{
public:
    // An empty input set means no input bus at all.
    RecordingProcessor (const Set& input, const Set& output) : PluginProcessorBase (makeBuses (input, output)) {}

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    void prepare (juce::dsp::ProcessSpec& spec) override { prepared = spec; }
    void process (juce::dsp::AudioBlock<float> block, int numSamples, int numChannels, juce::MidiBuffer&, bool bypassed) override
    {
        // Flags are appended, one for each block, so a test can check their order. The other
        // fields keep only the latest block.
        bypassFlags.push_back (bypassed);
        seenSamples = numSamples;
        seenChannels = numChannels;
        // Kept apart from the numChannels argument, so that a test can check both counts.
        seenBlockChannels = (int) block.getNumChannels();
        // what process() sees of each channel's first sample
        firstSamples.clear();
        for (size_t c = 0; c < block.getNumChannels(); ++c)
            firstSamples.push_back (block.getSample ((int) c, 0));
    }

    // Starts with values that no test prepares with, so a prepare() that never ran cannot pass for
    // a correct one.
    juce::dsp::ProcessSpec prepared { -1.0, 99, 99 };
    std::vector<bool> bypassFlags;
    std::vector<float> firstSamples;
    int seenSamples = 0, seenChannels = 0, seenBlockChannels = 0;

private:
    // Static because it runs while the base class is being constructed, before this object's own
    // members exist.
    static BusesProperties makeBuses (const Set& input, const Set& output)
    {
        auto buses = BusesProperties().withOutput ("Output", output, true);
        return input.size() > 0 ? buses.withInput ("Input", input, true) : buses;
    }
};

} // namespace

TEST (PluginProcessorBase, fixedAnswersForAPluginWithoutMidiOrPrograms)
{
    RecordingProcessor p (Set::stereo(), Set::stereo());
    EXPECT_EQ (p.getName(), "Brisquel");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    // True even though the recorder's createEditor() returns nullptr.
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // There is one program, so -1 and 7 lie outside the range, yet they give the same name as 0.
    for (int index : { -1, 0, 7 })
        EXPECT_EQ (p.getProgramName (index), "default program");
}

TEST (PluginProcessorBase, busLayoutRule)
{
    struct Case
    {
        const char* name;
        Set input, output;
        // Tells a missing input bus from a bus with an empty channel set; adding the empty set
        // would still create a bus.
        bool hasInputBus;
        bool supported;
    };
    // Supported means mono to mono or stereo to stereo. Matching counts are not enough: quad to
    // quad and LCR to LCR are refused.
    const Case cases[] = {
        { "mono in, mono out", Set::mono(), Set::mono(), true, true },
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true, true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true, false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), true, false },
        { "no input", {}, Set::stereo(), false, false },
        { "quad out", Set::quadraphonic(), Set::quadraphonic(), true, false },
        { "LCR out", Set::createLCR(), Set::createLCR(), true, false },
    };
    // One stereo instance serves all cases, since the layout is only asked about and not applied.
    RecordingProcessor p (Set::stereo(), Set::stereo());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        if (c.hasInputBus)
            layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST (PluginProcessorBase, prepareSeesRateBlockSizeAndInputChannels)
{
    RecordingProcessor stereoProcessor (Set::stereo(), Set::stereo());
    stereoProcessor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (stereoProcessor.prepared.sampleRate, 48000.0);
    EXPECT_EQ (stereoProcessor.prepared.maximumBlockSize, 256u);
    EXPECT_EQ (stereoProcessor.prepared.numChannels, 2u);

    // The stereo output does not count: without an input bus the spec has 0 channels.
    RecordingProcessor noInput ({}, Set::stereo());
    noInput.prepareToPlay (44100.0, 64);
    EXPECT_EQ (noInput.prepared.numChannels, 0u);
}

TEST (PluginProcessorBase, outputsWithoutInputAreClearedBeforeProcess)
{
    // Two inputs and four outputs leave channels 2 and 3 without an input that feeds them.
    RecordingProcessor p (Set::stereo(), Set::quadraphonic());
    ASSERT_EQ (p.getTotalNumInputChannels(), 2);
    ASSERT_EQ (p.getTotalNumOutputChannels(), 4);

    juce::AudioBuffer<float> buffer (4, 32);
    // Channel c is filled with c + 1, giving 1, 2, 3, 4, so each channel can be recognised and the
    // extra ones start out non-zero.
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), (float) (c + 1), 32);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    // These samples were taken inside process(), which proves that the clearing came first. The
    // magnitudes below then cover all 32 samples of the extra channels.
    EXPECT_EQ (p.firstSamples, (std::vector<float> { 1.0f, 2.0f, 0.0f, 0.0f }));
    EXPECT_EQ (buffer.getMagnitude (2, 0, 32), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (3, 0, 32), 0.0f);
    EXPECT_EQ (p.seenSamples, 32);
    EXPECT_EQ (p.seenChannels, 4);
    EXPECT_EQ (p.seenBlockChannels, 4);
}

TEST (PluginProcessorBase, bypassFlagHoldsForTheBypassedBlockOnly)
{
    RecordingProcessor p (Set::stereo(), Set::stereo());
    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    p.processBlockBypassed (buffer, midi);
    p.processBlock (buffer, midi);
    // The closing false shows that the flag does not stick after a bypassed block.
    EXPECT_EQ (p.bypassFlags, (std::vector<bool> { false, true, false }));
}
