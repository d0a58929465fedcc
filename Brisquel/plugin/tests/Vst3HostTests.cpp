#include <Brisquel/processor/tests/AllocationCounter.h>

#include "Vst3BundleTest.h"

#include <benchmarks/support/PeakResident.h>
#include <tests/support/TimingFactor.h>
#include <tests/support/WireBytes.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
class Vst3Host : public vst3_test::Vst3BundleTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() override { return createPluginInstance (48000.0, 512); }

    // The part of the host's state that the plug-in's processor wrote.
    static juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock component;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* child = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (child->getAllSubText());
        return component;
    }

    static juce::MemoryBlock hostStateWithComponent (const juce::MemoryBlock& component)
    {
        juce::XmlElement xml ("VST3PluginState");
        xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }
};

bool startsWith (const juce::MemoryBlock& block, std::initializer_list<int> prefix)
{
    if (block.getSize() < prefix.size())
        return false;
    size_t i = 0;
    for (auto v : prefix)
        if ((juce::uint8) block[i++] != (juce::uint8) v)
            return false;
    return true;
}
} // namespace

TEST_F (Vst3Host, describesAStereoEffectFromTheMaker)
{
    const auto& d = *descriptions[0];
    EXPECT_EQ (d.name, "Brisquel");
    EXPECT_EQ (d.manufacturerName, "Quorvane");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (Vst3Host, exposesOneParameterBesideTheWrappersBypass)
{
    juce::StringArray names;
    for (auto* p : instance->getParameters())
        if (p != instance->getBypassParameter())
            names.add (p->getName (100));
    EXPECT_EQ (names, juce::StringArray ("State Change Dummy"));
}

TEST_F (Vst3Host, passesTheHostsSignalWhileArmedAndAllocatesNothingOfItsOwn)
{
    instance->setPlayConfigDetails (2, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::AudioBuffer<float> input (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);
    float peak = 0.0f;
    std::size_t allocations = 0;
    // The hosting side sizes its own channel maps during the first blocks; from then on
    // nothing on the audio path may allocate, the plug-in included.
    constexpr int warmUpBlocks = 2;
    for (int block = 0; block < 20 + warmUpBlocks; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        input.makeCopyOf (buffer, true);
        {
            const qv_test::ScopedNoAllocation guard;
            instance->processBlock (buffer, midi);
            if (block >= warmUpBlocks)
                allocations += guard.getCount();
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                peak = juce::jmax (peak, std::abs (buffer.getSample (c, i) - input.getSample (c, i)));
    }
    instance->releaseResources();

    // In transfer mode the armed recorder lets the host's signal through unchanged.
    EXPECT_EQ (peak, 0.0f);
    // JUCE 7.0.5's VST3 wrapper copies the input bus's channel map once per block (one small
    // vector); nothing else on the path may allocate. The processor's own zero is checked
    // without the wrapper in the processor tests.
    EXPECT_LE (allocations, 20u);
}

TEST_F (Vst3Host, stateBlobSurvivesTheHostAndBadBlobsAreHarmless)
{
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    const auto component = componentState (hostState);
    // version 2, then a PluginState holding the transfer mode
    EXPECT_TRUE (startsWith (component, { 2, 0, 0, 0, 0x08, 0x01 })) << component.toBase64Encoding();

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_TRUE (startsWith (componentState (again), { 2, 0, 0, 0, 0x08, 0x01 }));

    // Truncated, garbage and foreign blobs: nothing restored, nothing broken.
    const juce::MemoryBlock bad[] = {
        hostStateWithComponent (juce::MemoryBlock ("\x02\x00\x00\x00\xff\xff\xff", 7)),
        hostStateWithComponent (juce::MemoryBlock ("\x02\x00", 2)),
        hostStateWithComponent ({}),
        juce::MemoryBlock ("not a state at all", 18),
    };
    for (const auto& blob : bad)
    {
        restored->setStateInformation (blob.getData(), (int) blob.getSize());
        juce::MemoryBlock after;
        restored->getStateInformation (after);
        EXPECT_TRUE (startsWith (componentState (after), { 2, 0, 0, 0, 0x08, 0x01 }));
    }
}

// Only a transfer state was counted before its parse: one of the ARA mode, or of no mode, was
// parsed whole, a transfer part of any size included, and only then passed over for its mode
// (40 MB of twenty million empty chunks: 3.5 s and 1.15 GB on the host's thread). Every mode
// is counted first now; one without a transfer part to restore is not parsed at all.
TEST_F (Vst3Host, aStoredStateOfAnyModeHoldingMillionsOfEmptyChunksIsRefusedBeforeItIsBuilt)
{
    struct Case
    {
        const char* name;
        int mode;
    };
    const Case cases[] = {
        { "no mode", 0 }, { "transfer", 1 }, { "ARA", 2 }, { "standalone", 3 }, { "AudioSuite", 4 }, { "unknown", 9 },
    };

    using qv_test::wire::field;
    // Ten million empty chunks in the transfer state's analysis: 20 MB, over 500 MB once built.
    const auto transferPart = field ('\x12', field ('\x1a', qv_test::wire::emptyEntries ('\x42', 10000000)));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::string message;
        if (c.mode != 0)
            message = std::string (1, '\x08') + (char) c.mode;
        message += transferPart;
        juce::MemoryBlock component ("\x02\x00\x00\x00", 4);
        component.append (message.data(), message.size());
        auto hostState = hostStateWithComponent (component);
        component.reset();

        auto restored = createInstance();
        ASSERT_NE (restored, nullptr);
        qv_bench::resetPeakResident();
        const auto before = qv_bench::peakResidentMb();
        restored->setStateInformation (hostState.getData(), (int) hostState.getSize());
        const auto added = qv_bench::peakResidentMb() - before;
        hostState.reset();

        // What the host side and the wrapper copy of the 27 MB of text stays far below what the
        // parse builds. A sanitizer's build (a timing factor above 1) shadows each allocation and
        // holds freed memory for a while: its peak runs about twice as high, as the parse's would.
        const double mostAddedMb = qv_test::timingFactor() > 1 ? 600.0 : 250.0;
        EXPECT_LT (added, mostAddedMb) << "MB added to the peak";
        std::cout << "[ measured ] " << c.name << ": peak " << juce::roundToInt (added) << " MB above the instance" << std::endl;

        juce::MemoryBlock after;
        restored->getStateInformation (after);
        const auto stored = componentState (after);
        EXPECT_TRUE (startsWith (stored, { 2, 0, 0, 0, 0x08, 0x01 })) << stored.toBase64Encoding();
        EXPECT_LT (stored.getSize(), (size_t) 1000) << "nothing of the analysis is restored";
    }
}
