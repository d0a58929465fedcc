// The built Brisquel.vst3 played in real time while the host's play head leaves its straight
// path: round a loop over the clip, and back to before the clip after a click in the timeline.
// What the user hears is what the offline bounce has there, sample for sample, in every pass
// and at every block size the host may use.
#include "Vst3AraClipTest.h"

#include <thread>
#include <vector>

using namespace vst3_test;

namespace
{
/** The analysed clip, long enough that the plug-in cannot hold all of it in memory at once. */
class Vst3AraLoop : public AnalysedClipTest
{
protected:
    static constexpr double recording = 4.0, timeline = 5.0;
    double recordingSeconds() const override { return recording; }
};

constexpr double rate = 48000.0, bpm = 120.0;
constexpr int hostBlockSizes[] = { 1, 7, 512, 4096 };

/** A stretch of the timeline the host plays straight through, [from, to) in samples. */
struct Segment
{
    juce::int64 from = 0, to = 0;
    [[nodiscard]] int length() const { return (int) (to - from); }
};

/** The host's transport at a steady tempo: the play head in samples and quarter notes, and,
    while the host cycles, the loop, which a host tells in quarter notes. */
struct CyclePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto time = position.load();
        info.setIsPlaying (playing.load());
        info.setTimeInSamples (time);
        info.setBpm (bpm);
        info.setPpqPosition (quarters (time));
        if (loop.has_value())
        {
            info.setIsLooping (true);
            info.setLoopPoints (LoopPoints { quarters (loop->from), quarters (loop->to) });
        }
        return info;
    }

    static double quarters (juce::int64 samples) { return (double) samples / rate * bpm / 60.0; }

    std::optional<Segment> loop;
    std::atomic<juce::int64> position { 0 };
    std::atomic<bool> playing { false };
};

/** Plays the segments one after the other in real time, as a DAW does: its audio thread
    sends blocks at the pace of the audio clock (first, for a moment, stopped blocks with the
    play head parked at the first segment's start), the play head jumping from each segment's
    end to the next one's start, while its main thread idles with its model updates. */
juce::AudioBuffer<float> playInRealTime (juce::AudioPluginInstance& instance, TrackDocument& document, CyclePlayHead& playHead,
                                         int blockSize, const std::vector<Segment>& route)
{
    instance.setPlayHead (&playHead);
    instance.setNonRealtime (false);
    instance.prepareToPlay (rate, blockSize);

    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    int total = 0;
    for (const auto& segment : route)
        total += segment.length();
    juce::AudioBuffer<float> out (channels, total);
    std::atomic<bool> finished { false };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (channels, blockSize);
            juce::MidiBuffer midi;
            const auto paced = [began = juce::Time::getMillisecondCounterHiRes()] (juce::int64 samples)
            {
                const auto due = began + 1000.0 * (double) samples / rate;
                while (juce::Time::getMillisecondCounterHiRes() < due)
                    juce::Thread::sleep (1);
            };

            playHead.position = route.front().from;
            const auto parked = (juce::int64) (0.6 * rate);
            juce::int64 sent = 0;
            for (; sent < parked; sent += blockSize)
            {
                block.clear();
                instance.processBlock (block, midi);
                paced (sent + blockSize);
            }

            playHead.playing = true;
            int written = 0;
            for (const auto& segment : route)
            {
                for (auto p = segment.from; p < segment.to;)
                {
                    const auto n = (int) juce::jmin ((juce::int64) blockSize, segment.to - p);
                    block.setSize (channels, n, false, false, true);
                    block.clear();
                    playHead.position = p;
                    instance.processBlock (block, midi);
                    for (int c = 0; c < channels; ++c)
                        out.copyFrom (c, written, block, c, 0, n);
                    p += n;
                    written += n;
                    paced (sent + written);
                }
            }
            playHead.playing = false;
            finished = true;
        });

    while (! finished.load())
    {
        document.host->notifyModelUpdates();
        juce::Thread::sleep (20);
    }
    audio.join();
    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return out;
}

/** The last sample at which two renders of one length differ, or -1. */
int lastDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int last = -1;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = a.getNumSamples() - 1; i > last; --i)
            if (a.getSample (c, i) != b.getSample (c, i))
                last = i;
    return last;
}

/** Each segment's part of what was played against the bounce at that segment's place: empty
    when all agree, otherwise where the differences begin and end. */
std::string compareSegments (const juce::AudioBuffer<float>& played, const juce::AudioBuffer<float>& bounced,
                             const std::vector<Segment>& route)
{
    const auto part = [] (const juce::AudioBuffer<float>& buffer, int start, int length)
    {
        return juce::AudioBuffer<float> (const_cast<float* const*> (buffer.getArrayOfReadPointers()), buffer.getNumChannels(), start, length);
    };
    std::string differences;
    int offset = 0;
    for (size_t i = 0; i < route.size(); ++i)
    {
        const auto& segment = route[i];
        const auto heard = part (played, offset, segment.length());
        const auto expected = part (bounced, (int) segment.from, segment.length());
        if (const auto first = firstDifference (expected, heard); first >= 0)
            differences += " segment " + std::to_string (i) + " differs from " + juce::String (1000.0 * first / rate, 1).toStdString()
                           + " ms to " + juce::String (1000.0 * lastDifference (expected, heard) / rate, 1).toStdString() + " ms;";
        offset += segment.length();
    }
    return differences;
}
} // namespace

// The host cycles three times over three seconds in the middle of the clip: each pass plays
// the bounce's samples from the loop's first sample on.
TEST_F (Vst3AraLoop, everyPassRoundALoopPlaysWhatTheBounceHas)
{
    const auto bounced = bounce ({}, timeline);
    const Segment loop { (juce::int64) (0.5 * rate), (juce::int64) (3.5 * rate) };
    ASSERT_GT (bounced.getRMSLevel (0, (int) loop.from, (int) (0.1 * rate)), 0.05f) << "the loop starts in the clip's sound";

    for (const auto blockSize : hostBlockSizes)
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        CyclePlayHead playHead;
        playHead.loop = loop;
        const std::vector<Segment> passes { loop, loop, loop };
        EXPECT_EQ (compareSegments (playInRealTime (*instance, *document, playHead, blockSize, passes), bounced, passes), "");
    }
}

// The clip starts a second into the timeline. The host plays near its end, then the user
// clicks the play head back to the timeline's start and it plays on: the clip's start comes
// in exactly, though the plug-in last read a far part of the recording.
TEST_F (Vst3AraLoop, aJumpWhilePlayingFindsTheNextClipsStartReadAhead)
{
    {
        const auto guard = document->host->edit();
        document->host->updatePlaybackRegion (*region, { 0.0, recording, 1.0, recording });
    }
    document->idle (100);
    const auto bounced = bounce ({}, timeline);
    const Segment clipStart { (juce::int64) rate, (juce::int64) (1.1 * rate) };
    ASSERT_GT (bounced.getRMSLevel (0, (int) clipStart.from, clipStart.length()), 0.05f) << "the clip sounds from its start";

    for (const auto blockSize : hostBlockSizes)
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        CyclePlayHead playHead;
        const std::vector<Segment> route { { (juce::int64) (4.4 * rate), (juce::int64) (4.8 * rate) }, { 0, (juce::int64) (1.5 * rate) } };
        EXPECT_EQ (compareSegments (playInRealTime (*instance, *document, playHead, blockSize, route), bounced, route), "");
    }
}
