#include <qv_dsp/playback/PlayHeadState.h>

#include <gtest/gtest.h>

using Position = juce::AudioPlayHead::PositionInfo;

TEST (PlayHeadState, startsUnknownWithFourFour)
{
    qv_dsp::PlayHeadState s;
    EXPECT_FALSE (s.isPlaying);
    EXPECT_FALSE (s.isLooping);
    EXPECT_FALSE (s.hasLoopPoints);
    EXPECT_FALSE (s.getTimeInSamples().has_value());
    EXPECT_EQ (s.bpm.load(), 0.0);
    EXPECT_EQ (s.timeSignature.load(), (qv_dsp::PlayHeadState::TimeSignature { 4, 4 }));
}

TEST (PlayHeadState, updateFromHostPositions)
{
    Position full;
    full.setIsPlaying (true);
    full.setIsLooping (true);
    full.setTimeInSamples (96000);
    full.setBpm (90.0);
    full.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 8 });
    full.setLoopPoints (juce::AudioPlayHead::LoopPoints { 4.0, 12.0 });

    Position bare; // a host that reports nothing but the transport flags
    bare.setIsPlaying (false);

    qv_dsp::PlayHeadState s;
    s.update (full);
    EXPECT_TRUE (s.isPlaying);
    EXPECT_TRUE (s.isLooping);
    EXPECT_EQ (s.getTimeInSamples(), std::optional<juce::int64> (96000));
    EXPECT_EQ (s.bpm.load(), 90.0);
    EXPECT_EQ (s.timeSignature.load(), (qv_dsp::PlayHeadState::TimeSignature { 3, 8 }));
    EXPECT_TRUE (s.hasLoopPoints);
    EXPECT_DOUBLE_EQ (s.getLoopStartSeconds(), 4.0 * 60.0 / 90.0);
    EXPECT_DOUBLE_EQ (s.getLoopEndSeconds(), 12.0 * 60.0 / 90.0);

    // Missing tempo and signature fall back; missing loop points clear the flag but keep
    // the stored points.
    s.update (bare);
    EXPECT_FALSE (s.isPlaying);
    EXPECT_FALSE (s.isLooping);
    EXPECT_FALSE (s.getTimeInSamples().has_value());
    EXPECT_EQ (s.bpm.load(), 0.0);
    EXPECT_EQ (s.timeSignature.load(), (qv_dsp::PlayHeadState::TimeSignature { 4, 4 }));
    EXPECT_FALSE (s.hasLoopPoints);
    EXPECT_EQ (s.loopStartPpq.load(), 4.0);
    EXPECT_EQ (s.loopEndPpq.load(), 12.0);
}

TEST (PlayHeadState, noPositionClearsFlagsButKeepsTempoAndLoop)
{
    Position p;
    p.setIsPlaying (true);
    p.setIsLooping (true);
    p.setTimeInSamples (0); // zero is a known time, not an absent one
    p.setBpm (120.0);
    p.setLoopPoints (juce::AudioPlayHead::LoopPoints { 1.0, 2.0 });

    qv_dsp::PlayHeadState s;
    s.update (p);
    EXPECT_EQ (s.getTimeInSamples(), std::optional<juce::int64> (0));

    s.update (juce::nullopt);
    EXPECT_FALSE (s.isPlaying);
    EXPECT_FALSE (s.isLooping);
    EXPECT_FALSE (s.hasLoopPoints);
    EXPECT_FALSE (s.getTimeInSamples().has_value());
    EXPECT_EQ (s.bpm.load(), 120.0);
    EXPECT_EQ (s.loopStartPpq.load(), 1.0);
    EXPECT_EQ (s.loopEndPpq.load(), 2.0);
}

TEST (PlayHeadState, quarterNoteConversions)
{
    EXPECT_DOUBLE_EQ (qv_dsp::secondsToPpq (30.0, 120.0), 60.0);
    EXPECT_DOUBLE_EQ (qv_dsp::ppqToSeconds (60.0, 120.0), 30.0);
    // the standalone transport's fixed 100 bpm makes the round trip exact
    EXPECT_EQ (qv_dsp::ppqToSeconds (qv_dsp::secondsToPpq (12.34, 100.0), 100.0), 12.34);

    // a host without a usable tempo: no infinity or NaN reaches the loop points
    for (const auto bpm : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_EQ (qv_dsp::ppqToSeconds (8.0, bpm), 0.0) << bpm;
}
