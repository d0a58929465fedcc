#pragma once

#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace bq2::editor
{
/** What the analysis status box shows. The texts are resolved when the state is built. */
struct AnalysisBoxState
{
    enum Kind : int
    {
        kindNone = 0,
        kindWaiting = 1,
        kindRunning = 2,
        kindFailed = 4,
        kindComplete = 5
    };

    int kind = kindNone;
    int tone = 0; ///< fill colour: 1 running, 2 waiting, 3 failed, 4 complete
    double progress = 0.0;
    juce::String title;
    juce::String detail;
    bool idle = false;
    bool failed = false;
    bool attention = false;
    juce::String help;
    juce::String details; ///< the error or warning behind the state, without file paths
    bool running = false;

    bool operator== (const AnalysisBoxState&) const = default;
};

AnalysisBoxState buildAnalysisBoxState (const AnalysisManager::Status& status, std::optional<double> timeLeft);
juce::String timeLeftText (double seconds);

/** Turns the scheduler's status into box states, steadies the time-left figure and says
    what a screen reader should announce. Lives in the editor, between refreshes. */
class AnalysisStatusTracker
{
public:
    struct Update
    {
        AnalysisBoxState state;
        juce::String announcement;
    };

    Update update (const AnalysisManager::Status& status, double nowMs);

private:
    double timeLeft = 0.0;
    bool timeLeftValid = false;
    double lastRefresh = 0.0;
    int lastFailedCount = 0;
    bool lastRunning = false;
};

/** The strip that draws a box state; in its wide form a click starts a small jumping game. */
class AnalysisBoxComponent : public juce::Component,
                             public juce::SettableTooltipClient,
                             private juce::Timer
{
public:
    AnalysisBoxComponent();

    void setState (const AnalysisBoxState& newState);
    const AnalysisBoxState& getState() const noexcept { return state; }
    void setWide (bool shouldBeWide);
    bool isWide() const noexcept { return wide; }
    bool isPlaying() const noexcept { return playing; }
    int getScore() const noexcept { return score; }

    juce::String getTooltip() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** One frame of the game (the timer's step; tests call it directly). */
    void stepGame();

    struct TextLayout
    {
        juce::Rectangle<float> title, detail;
        bool twoLines = false;
        bool truncated = false;
        float fontHeight = 12.0f;
    };
    TextLayout layoutTexts() const;

private:
    void timerCallback() override { stepGame(); }
    void updateHelpText();
    float barWidth() const;

    AnalysisBoxState state;
    bool wide = false;
    bool playing = false;
    float height = 0.0f, velocity = 0.0f, obstacleX = 0.0f;
    int score = 0;
};
} // namespace bq2::editor
