#pragma once

#include "EnvelopeAnalyzerProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_gui
{
/** Draws the levels of an audio-side processor as a history that scrolls right to left: each
    new value becomes one column of an off-screen image, so a repaint only blits.
    [message thread] */
class EnvelopeAnalyzerComponentBase : public juce::Component,
                                      private juce::Timer
{
public:
    enum ColourIds
    {
        backgroundColourId = 3532
    };

    static constexpr int historyWidth = EnvelopeValueRing::capacity;

    EnvelopeAnalyzerComponentBase();
    ~EnvelopeAnalyzerComponentBase() override;

    /** Not owned; nullptr detaches. The processor learns the component's width as its number of values. */
    void setProcessor (EnvelopeAnalyzerProcessorBase* processor);
    [[nodiscard]] EnvelopeAnalyzerProcessorBase* getProcessor() const noexcept { return processor; }

    /** Stops (or restarts) taking new values and repainting. */
    void setFrozen (bool frozen);
    [[nodiscard]] bool isFrozen() const noexcept { return ! isTimerRunning(); }
    /** The level a height stands for: the top is the range's end, the bottom its start. */
    [[nodiscard]] float yToLevel (int y) const;
    [[nodiscard]] int getReadPosition() const noexcept { return readPosition; }
    [[nodiscard]] const juce::Image& getHistoryImage() const noexcept { return history; }

    /** Draws every value that arrived since the last call. */
    virtual void drawNewValues();
    virtual void rebuildBackground();

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** Height of a 0..1 value in the component, from the top. */
    [[nodiscard]] int valueToY (float value) const;
    void advanceReadPosition();
    [[nodiscard]] juce::Image& getHistory() noexcept { return history; }

private:
    void timerCallback() override;

    EnvelopeAnalyzerProcessorBase* processor = nullptr;
    int readPosition = 0;
    juce::Image history;
    juce::Image background;
};

/** Two histories drawn over each other (for example input and output), from rings 0 and 1 of
    its processor: the first as a grey area, the second as an area whose colour goes from
    green to red with its level. */
class DualEnvelopeAnalyzerComponent : public EnvelopeAnalyzerComponentBase
{
public:
    enum ColourIds
    {
        firstFillColourId = 64949723,
        firstLineColourId = 64949724,
        secondHighColourId = 64949725,
        secondLowColourId = 64949726
    };

    struct Heights
    {
        int first = 0, second = 0;
    };

    DualEnvelopeAnalyzerComponent();

    /** The pair of heights drawn at column x of the visible width. */
    [[nodiscard]] Heights getHeightsAt (int x) const;

    void drawNewValues() override;
    virtual void drawColumn (juce::Graphics& g, int x, Heights previous, Heights current);

protected:
    [[nodiscard]] Heights heightsAtRingIndex (int index) const;

    float lineThickness = 1.0f;
    float gradientPosition = 0.5f;

private:
    Heights previousHeights;
};

/** The dual history as two plain lines. */
class DEACNeutral : public DualEnvelopeAnalyzerComponent
{
public:
    enum ColourIds
    {
        firstNeutralLineColourId = 5321267,
        secondNeutralLineColourId = 5321268
    };

    DEACNeutral();

    void drawColumn (juce::Graphics& g, int x, Heights previous, Heights current) override;
};
} // namespace qv_gui
