/*
 * Exercises the processor as a host would: it picks a mode from the wrapper, checks buses, renders
 * blocks, and saves and loads state. Most tests run a table of cases with a fresh processor per
 * row, so nothing carries over from one row to the next. Where rendering matters, the processor is
 * prepared first and may then be given a FakeController, whose mark in the buffer tells who
 * rendered the block. Blocks fed with 1.0 come back as the mark, as 0.0 for silence, or as 1.0
 * when the signal is let through. Node tests also put a Root or a fake into the model tree and
 * read what was announced to it.
 */
#include "AllocationCounter.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Set = juce::AudioChannelSet;

// A controller of a mode: a tree node that fills every block it renders with its mark.
class FakeController final : public ProcessorController, public PluginModelObject
{
public:
    // Starts as a root without a parent. A test that needs it in a tree attaches it with
    // setParent.
    explicit FakeController (float markToWrite) : PluginModelObject (nullptr), mark (markToWrite) {}

    void prepare (const juce::dsp::ProcessSpec& spec) override { prepared.push_back (spec); }
    void process (juce::AudioBuffer<float>& buffer, const std::shared_ptr<qv_dsp::PlayHeadState>& playHead,
                  bool isRealtime) noexcept override
    {
        // Overwrites the input instead of adding to it, so a single sample is enough to see that
        // this controller took the block.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), mark, buffer.getNumSamples());
        lastPlayHead = playHead.get();
        lastRealtime = isRealtime;
        ++blocks;
    }

    void transferStateChanged() override { ++transferAnnouncements; }
    void sampleRateChanged (double rate) override { announcedRate = rate; }

    const float mark;
    std::vector<juce::dsp::ProcessSpec> prepared;
    // Atomic because process runs on a second thread in the replacement test.
    std::atomic<int> blocks { 0 };
    // This and the flag below are plain fields written by process, so a test may read them only on
    // the thread that renders, or once that thread has been joined.
    qv_dsp::PlayHeadState* lastPlayHead = nullptr;
    bool lastRealtime = false;
    int transferAnnouncements = 0;
    double announcedRate = 0.0;
};

// A host transport that is always playing, at sample 4800 and 110 bpm. It reports no loop points
// and no time signature.
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setIsPlaying (true);
        p.setTimeInSamples (4800);
        p.setBpm (110.0);
        return p;
    }
};

// The top of a tree, counting the transfer announcements that reach it from a change made at a
// processor further down.
class Root final : public PluginModelObject
{
public:
    Root() : PluginModelObject (nullptr) {}
    void transferStateChanged() override { ++transferAnnouncements; }
    int transferAnnouncements = 0;
};

// Flushes first, so that messages still waiting to be written are counted too. A missing file
// reads as empty and gives 0. The search resumes one character after each hit. The log keeps
// growing during a test, so callers compare two counts instead of using one alone.
int countInLog (const juce::String& logName, const juce::String& text)
{
    qv_util::flushLog();
    const auto log = qv_util::getLogFolder().getChildFile (logName + ".log").loadFileAsString();
    int count = 0;
    for (auto pos = log.indexOf (text); pos >= 0; pos = log.indexOf (pos + 1, text))
        ++count;
    return count;
}

// Copies one byte of each int, the first in memory, which is the low byte on a little-endian
// machine. Values must therefore stay within 0 to 255.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock b;
    for (auto v : values)
        b.append (&v, 1);
    return b;
}

// Returns the last sample of the second channel, so a controller that stopped early or filled only
// the first channel would be noticed. The block has 64 samples, the size the calling tests prepare
// for.
float processOneBlock (AudioProcessor& p, float fill = 1.0f)
{
    juce::AudioBuffer<float> buffer (2, 64);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), fill, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return buffer.getSample (1, 63);
}
} // namespace

TEST (AudioProcessor, modeFollowsTheWrapper)
{
    struct Case
    {
        const char* name;
        HostWrapper wrapper;
        int mode;
    };
    const Case cases[] = {
        { "VST3", HostWrapper::vst3, pluginModeTransfer },
        { "AAX real-time", HostWrapper::aax, pluginModeTransfer },
        { "undefined", HostWrapper::undefined, pluginModeTransfer },
        { "standalone", HostWrapper::standalone, pluginModeStandalone },
        { "AudioSuite", HostWrapper::audioSuite, pluginModeAudioSuite },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioProcessor p (c.wrapper);
        EXPECT_EQ (p.getPluginMode(), c.mode);
        // The standalone and AudioSuite modes make their controller (the node's parent) at
        // construction; the transfer controller comes with the first preparation.
        EXPECT_EQ (p.getParent() != nullptr, c.mode == pluginModeStandalone || c.mode == pluginModeAudioSuite);
    }

    // JUCE hands this type to the next processor constructed, which the default constructor turns
    // into a HostWrapper. It is set back to undefined straight afterwards, or processors made
    // later on this thread would come up as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    AudioProcessor fromJuce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (fromJuce.getHostWrapper(), HostWrapper::standalone);
    EXPECT_EQ (fromJuce.getPluginMode(), pluginModeStandalone);
}

TEST (AudioProcessor, oneHostParameterAndStereoBuses)
{
    AudioProcessor p (HostWrapper::vst3);
    const auto& parameters = p.getParameters();
    ASSERT_EQ (parameters.size(), 1);
    auto* dummy = dynamic_cast<juce::AudioParameterBool*> (parameters[0]);
    ASSERT_NE (dummy, nullptr);
    // Hosts find a parameter in saved sessions by its ID, so this string has to stay the same.
    EXPECT_EQ (dummy->getParameterID(), "stateChangeDummy");
    EXPECT_EQ (dummy->getName (100), "State Change Dummy");
    EXPECT_EQ (dummy->getVersionHint(), 1);
    EXPECT_FALSE (dummy->get());

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getChannelLayoutOfBus (true, 0), Set::stereo());
    EXPECT_EQ (p.getChannelLayoutOfBus (false, 0), Set::stereo());
    EXPECT_EQ (p.getName(), "Brisquel");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}

TEST (AudioProcessor, busLayoutsPerMode)
{
    struct Case
    {
        const char* name;
        HostWrapper wrapper;
        Set input, output;
        bool supported;
    };
    // Input and output must be the same set: 1 to 2 is refused for VST3 and for AudioSuite alike.
    // Four equal channels are still refused in standalone, while AudioSuite accepts six discrete
    // ones.
    const Case cases[] = {
        { "mono", HostWrapper::vst3, Set::mono(), Set::mono(), true },
        { "stereo", HostWrapper::vst3, Set::stereo(), Set::stereo(), true },
        { "mono to stereo", HostWrapper::vst3, Set::mono(), Set::stereo(), false },
        { "standalone quad", HostWrapper::standalone, Set::quadraphonic(), Set::quadraphonic(), false },
        { "AudioSuite 2 to 2", HostWrapper::audioSuite, Set::stereo(), Set::stereo(), true },
        { "AudioSuite 1 to 2", HostWrapper::audioSuite, Set::mono(), Set::stereo(), false },
        { "AudioSuite 6 discrete", HostWrapper::audioSuite, Set::discreteChannels (6), Set::discreteChannels (6), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioProcessor p (c.wrapper);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // JUCE's check compares the number of buses before it asks the processor, so each layout
        // carries exactly one input and one output bus.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST (AudioProcessor, passesSilenceUntilItsControllerExists)
{
    for (auto wrapper : { HostWrapper::vst3, HostWrapper::standalone, HostWrapper::audioSuite })
    {
        SCOPED_TRACE ((int) wrapper);
        AudioProcessor p (wrapper);
        p.prepareToPlay (48000.0, 64);
        // Every mode has its controller once prepared. Without a file (standalone) or an
        // analysis pass (AudioSuite) it passes silence; the transfer controller records and
        // lets the host's signal through.
        EXPECT_TRUE (p.hasControllerOfMode (p.getPluginMode()));
        EXPECT_EQ (processOneBlock (p), wrapper == HostWrapper::vst3 ? 1.0f : 0.0f);

        // A single impulse in an otherwise silent buffer: it would be lost if bypass cleared the
        // block or let the controller render it.
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        buffer.setSample (0, 3, 1.0f);
        juce::MidiBuffer midi;
        p.processBlockBypassed (buffer, midi); // bypass leaves the host's audio alone
        EXPECT_EQ (buffer.getSample (0, 3), 1.0f);
    }
}

TEST (AudioProcessor, preparationSetsTheTreesSampleRateAndAnnouncesIt)
{
    AudioProcessor p (HostWrapper::vst3);
    FakeController below (0.0f); // any node under the processor hears the announcement
    // Attached before the preparation, because the rate is announced only to nodes already in the
    // tree.
    below.setParent (&p);
    EXPECT_EQ (p.getSampleRate(), 44100.0);

    p.prepareToPlay (48000.0, 128);
    EXPECT_EQ (p.getSampleRate(), 48000.0);
    EXPECT_EQ (below.getSampleRate(), 48000.0);
    // The query above is answered by walking up the tree. This field starts at 0.0 and changes
    // only through sampleRateChanged, so it proves that the announcement was sent.
    EXPECT_EQ (below.announcedRate, 48000.0);
    EXPECT_EQ (p.getProcessSpec().maximumBlockSize, 128u);
    EXPECT_EQ (p.getProcessSpec().numChannels, 2u);
    // transfer mode answers with its own play-head state
    EXPECT_EQ (p.getPlayHeadState(), p.getOwnPlayHeadState().get());
}

TEST (AudioProcessor, controllerOfTheModeTakesTheBlocksAndTheNode)
{
    Root root;
    auto controller = std::make_shared<FakeController> (0.5f);
    // The controller joins the root first, so that the announcement made when it is installed has
    // a path up to the counter.
    controller->setParent (&root);

    AudioProcessor p (HostWrapper::vst3);
    p.prepareToPlay (44100.0, 64);
    // Takes the place of the controller that preparation made. The second argument receives the
    // blocks, the third is the node that becomes the processor's parent.
    p.setControllerOfMode (pluginModeTransfer, controller, controller.get());

    EXPECT_EQ (p.getParent(), controller.get());
    ASSERT_EQ (controller->prepared.size(), 1u); // prepared at once: the processor was prepared
    EXPECT_EQ (controller->prepared[0].sampleRate, 44100.0);
    EXPECT_EQ (root.transferAnnouncements, 1);

    FakePlayHead host;
    p.setPlayHead (&host);
    // The block goes in as 1.0 and comes back as 0.5, the fake's mark.
    EXPECT_EQ (processOneBlock (p), 0.5f);
    EXPECT_EQ (controller->lastPlayHead, p.getOwnPlayHeadState().get());
    EXPECT_TRUE (controller->lastRealtime);
    p.setNonRealtime (true);
    processOneBlock (p);
    EXPECT_FALSE (controller->lastRealtime);

    // the processor refreshed its play-head state from the host's play head
    const auto& state = *p.getOwnPlayHeadState();
    EXPECT_TRUE (state.isPlaying);
    EXPECT_EQ (state.getTimeInSamples(), std::optional<juce::int64> (4800));
    EXPECT_EQ (state.bpm.load(), 110.0);
    // Releasing stops the transport flag but keeps the last tempo, 110, in the play-head state.
    p.releaseResources();
    EXPECT_FALSE (state.isPlaying);
    EXPECT_EQ (state.bpm.load(), 110.0);

    // Removal is announced as well, which takes the root's count from 1 to 2. With no controller
    // left the processor writes silence: the 1.0 fed in comes back as 0.0, not passed through.
    p.setControllerOfMode (pluginModeTransfer, nullptr, nullptr);
    EXPECT_FALSE (p.hasControllerOfMode (pluginModeTransfer));
    EXPECT_EQ (root.transferAnnouncements, 2);
    EXPECT_EQ (processOneBlock (p), 0.0f);
    // The fake play head is declared after the processor and so destroyed before it. Detaching it
    // keeps the processor from holding a dangling pointer.
    p.setPlayHead (nullptr);
}

TEST (AudioProcessor, controllersAreReplacedWhileTheAudioThreadRuns)
{
    AudioProcessor p (HostWrapper::standalone);
    p.prepareToPlay (48000.0, 64);

    std::atomic<bool> stop { false };
    // The audio thread only counts what it finds odd, and the test checks the sum after the join.
    std::atomic<int> unexpected { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! stop)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            const auto v = buffer.getSample (0, 0);
            // The buffer is cleared before each block, so 0.0 means silence or no controller, and
            // 1.0 and 2.0 are the marks of the two kinds of fake. Any other value cannot come from
            // a whole controller.
            if (v != 0.0f && v != 1.0f && v != 2.0f)
                ++unexpected;
        }
    });

    // Cycles through none, mark 1 and mark 2: i = 3 removes the controller, 4 installs 1.0, 5
    // installs 2.0. The test keeps no reference to the fakes, so a replaced one may be due for
    // destruction while a block is still running in it, and the processor has to keep it alive
    // until that block ends.
    for (int i = 0; i < 2000; ++i)
        p.setControllerOfMode (pluginModeStandalone, i % 3 == 0 ? nullptr : std::make_shared<FakeController> ((float) (i % 3)), nullptr);
    p.setControllerOfMode (pluginModeStandalone, nullptr, nullptr);
    // The thread uses the processor and both atomics by reference, so it must be stopped and
    // joined before they go out of scope.
    stop = true;
    audio.join();
    EXPECT_EQ (unexpected.load(), 0);
}

TEST (AudioProcessor, processBlockAllocatesNothingInAnyMode)
{
    struct Case
    {
        const char* name;
        HostWrapper wrapper;
        bool withController;
    };
    // Rows with false keep the controller that the preparation itself made, so they measure the
    // real one instead of a fake.
    const Case cases[] = {
        { "transfer without controller", HostWrapper::vst3, false },
        { "transfer", HostWrapper::vst3, true },
        { "standalone without controller", HostWrapper::standalone, false },
        { "standalone", HostWrapper::standalone, true },
        { "AudioSuite", HostWrapper::audioSuite, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioProcessor p (c.wrapper);
        p.prepareToPlay (48000.0, 256);
        if (c.withController)
            p.setControllerOfMode (p.getPluginMode(), std::make_shared<FakeController> (1.0f), nullptr);
        FakePlayHead host;
        p.setPlayHead (&host);

        // Buffers, controller and play head are all set up before the guard starts, since making
        // them may allocate.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        std::size_t allocations = 0;
        {
            // Covers the ten blocks and nothing else. The count is copied out while the guard
            // still exists and checked after its scope, so that allocations made by the test
            // framework are not included.
            const qv_test::ScopedNoAllocation guard;
            for (int i = 0; i < 10; ++i)
                p.processBlock (buffer, midi);
            allocations = guard.getCount();
        }
        EXPECT_EQ (allocations, 0u);
        p.setPlayHead (nullptr);
    }
}

TEST (AudioProcessor, stateBlobCarriesTheMode)
{
    struct Case
    {
        const char* name;
        HostWrapper wrapper;
        juce::MemoryBlock expected;
    };
    // The expected blobs differ only in their last byte, which follows the mode.
    const Case cases[] = {
        { "standalone", HostWrapper::standalone, bytes ({ 2, 0, 0, 0, 0x08, 0x03 }) },
        { "transfer without controller", HostWrapper::vst3, bytes ({ 2, 0, 0, 0, 0x08, 0x01 }) },
        { "AudioSuite", HostWrapper::audioSuite, bytes ({ 2, 0, 0, 0, 0x08, 0x04 }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioProcessor p (c.wrapper);
        // Starts with eight bytes of old content. The result must be exactly the six expected
        // bytes, so the processor has to replace what the host's block held, not append to it.
        juce::MemoryBlock state ("previous", 8);
        p.getStateInformation (state);
        EXPECT_EQ (state, c.expected);
    }
}

TEST (AudioProcessor, badStateBlobsAreLoggedAndChangeNothing)
{
    // Held for the whole test, so that the processor's messages go to the log that countInLog
    // reads.
    auto logger = qv_util::Logger::create ("ProcessorState");
    const juce::String parseError ("AudioProcessor::setStateInformation - Failed to parse protobuf state");

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        int parseErrors;
    };
    // Only the first two rows log an error: their version is complete but the message after it
    // cannot be parsed. The others are too short, empty, in the older layout or meant for another
    // mode, and are passed over without this error.
    const Case cases[] = {
        { "garbage after version 2", bytes ({ 2, 0, 0, 0, 0xff, 0xff, 0xff }), 1 },
        { "truncated message", bytes ({ 2, 0, 0, 0, 0x12, 0x7f, 0x08 }), 1 },
        { "three bytes", bytes ({ 2, 0, 0 }), 0 },
        { "version 2 alone: mode 0", bytes ({ 2, 0, 0, 0 }), 0 },
        { "standalone state", bytes ({ 2, 0, 0, 0, 0x08, 0x03 }), 0 },
        { "older layout, mode 2", bytes ({ 1, 0, 0, 0, 2, 0, 0, 0 }), 0 },
        { "empty", {}, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the processor, so it outlives its child. Being the parent it also serves
        // as a probe: installing a controller's node would replace it.
        Root root;
        AudioProcessor p (HostWrapper::vst3);
        p.setParent (&root);
        // Earlier rows have written to the same log, so only the difference across this one call
        // counts.
        const auto before = countInLog ("ProcessorState", parseError);

        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());

        EXPECT_EQ (countInLog ("ProcessorState", parseError) - before, c.parseErrors);
        EXPECT_EQ (p.getParent(), &root);
        EXPECT_FALSE (p.hasControllerOfMode (pluginModeTransfer));
        // Saving again must give the same bytes as a fresh transfer processor, whatever the
        // rejected blob contained.
        juce::MemoryBlock state;
        p.getStateInformation (state);
        EXPECT_EQ (state, bytes ({ 2, 0, 0, 0, 0x08, 0x01 }));
    }
    {
        AudioProcessor p (HostWrapper::vst3);
        p.setStateInformation (nullptr, 100); // a host handing no data never crashes
        EXPECT_FALSE (p.hasControllerOfMode (pluginModeTransfer));
    }
}

TEST (AudioProcessor, userChangesFlipTheStateChangeParameterInTransferMode)
{
    struct Case
    {
        const char* name;
        bool withTransferController;
        std::function<void (AudioProcessor&)> notify;
        bool flips;
    };
    const auto userChange = [] (AudioProcessor& p) { p.parameterChanged (nullptr, bq_params::bypass, true, ParameterChangeSource::user); };
    // The parameter flips for a finished user change and for new analysis results. Loaded values,
    // the intermediate steps of a drag and other manager changes leave it alone, as does a user
    // change while no transfer controller exists.
    const Case cases[] = {
        { "user change", true, userChange, true },
        { "loaded value", true, [] (AudioProcessor& p) { p.parameterChanged (nullptr, bq_params::bypass, true, ParameterChangeSource::loaded); }, false },
        { "drag", true, [] (AudioProcessor& p) { p.parameterChanged (nullptr, bq_params::bypass, true, ParameterChangeSource::intermediate); }, false },
        { "new results", true, [] (AudioProcessor& p) { p.analysisManagerStateChanged (nullptr, true); }, true },
        { "other manager change", true, [] (AudioProcessor& p) { p.analysisManagerStateChanged (nullptr, false); }, false },
        { "no transfer controller", false, userChange, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioProcessor p (HostWrapper::vst3);
        // The processor is never prepared here, so a row with false really has no transfer
        // controller.
        if (c.withTransferController)
            p.setControllerOfMode (pluginModeTransfer, std::make_shared<FakeController> (0.0f), nullptr);
        auto* dummy = p.getStateChangeParameter();
        c.notify (p);
        // The parameter starts as false. A flipping row goes to true and, with the second call,
        // back to false; the other rows stay at false both times.
        EXPECT_EQ (dummy->get(), c.flips);
        c.notify (p);
        EXPECT_FALSE (dummy->get()); // a second flip goes back
    }
}
