/*
 * Turns the status of the analysis into a small box with a progress bar, a title and a time left,
 * and paints it. The tracker is called with each status: it steadies the time estimate, has the
 * state built from it and returns a text to announce when something has changed. The component
 * keeps the last state it was given, and its layout, tooltip and painting are all derived from
 * that state and the size. In wide mode a click starts a small jumping game, which is drawn in
 * place of the status until it ends.
 */
#include "AnalysisBox.h"

#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <qv_instrumentation/qv_instrumentation.h>

#include <cmath>

namespace bq2::editor
{
namespace
{
    using text::TextId;

    const juce::Colour background (0xff1d1d1b), track (0xff383733), bright (0xfff2f1ec), alert (0xffef8371), quietFill (0xff6f6d66),
        quietText (0xffa4a198), activeText (0xffc6c3ba);

    juce::String failedTitle (int count)
    {
        return text::formatCount ({ TextId::analysisFailed_one, TextId::analysisFailed_other }, count);
    }

    juce::Font boxFont (float size)
    {
        return theme::font (size, 400, 0.03f);
    }

    // Rounds up, so that a rectangle of this width is not a fraction of a pixel too narrow for the
    // text.
    int widthOf (const juce::Font& font, const juce::String& s)
    {
        return (int) std::ceil (theme::textWidth (font, s));
    }
} // namespace

// Gets coarser as the time grows: no number below a minute, steps of ten seconds below three
// minutes, whole minutes from there on.
juce::String timeLeftText (double s)
{
    if (s < 60.0)
        return text::get (TextId::timeLessThanMinute);
    if (s < 180.0)
    {
        const int r = (int) std::nearbyint (s / 10.0) * 10; // the default rounding mode: half to even
        // r is a multiple of ten, so seconds below 2 means 0. 135 s gives 13.5, rounded to 14, and
        // so 2 minutes 20; 125 s gives 12.5, rounded to the even 12, and so just 2 minutes.
        const int minutes = r / 60, seconds = r - 60 * minutes;
        if (seconds < 2)
            return text::format (TextId::timeAboutMinutes, { { "minutes", juce::String (minutes) } });
        return text::format (TextId::timeAboutMinutesSeconds,
                             { { "minutes", juce::String (minutes) }, { "seconds", juce::String (seconds) } });
    }
    return text::format (TextId::timeAboutMinutes, { { "minutes", juce::String ((int) std::nearbyint (s / 60.0)) } });
}

// The order of the branches is the order of precedence. The time left is the steadied value from
// the tracker and not the one in the status.
AnalysisBoxState buildAnalysisBoxState (const AnalysisManager::Status& status, std::optional<double> timeLeft)
{
    const auto& summary = status.summary;
    const int failedCount = status.failedAnalysableCount;
    // Worker errors can carry the paths of the user's files and of the program's own
    // folders; the box shows what went wrong, not where.
    const auto errorText = qv_instrumentation::redactFilePaths (status.errorText);

    AnalysisBoxState s;
    // A failure takes over the box once nothing is running. During a run that is not stalled it
    // changes the title and details while the bar and the time keep going.
    if (failedCount >= 1 && ! summary.running)
    {
        s.kind = AnalysisBoxState::kindFailed;
        s.tone = 3;
        s.progress = 1.0;
        s.title = failedTitle (failedCount);
        s.failed = true;
        s.help = text::get (TextId::analysisFailedHint);
        s.details = errorText;
    }
    else if (summary.running && summary.stalled)
    {
        s.kind = AnalysisBoxState::kindWaiting;
        s.tone = 2;
        s.progress = summary.progress;
        s.title = text::formatCount ({ TextId::analysisBlocksWaiting_one, TextId::analysisBlocksWaiting_other },
                                     (int) summary.remainingChunks);
    }
    else if (summary.running)
    {
        s.kind = AnalysisBoxState::kindRunning;
        s.tone = 1;
        s.progress = summary.progress;
        s.running = true;
        if (failedCount < 1)
        {
            s.title = text::formatCount ({ TextId::analysisBlocksLeft_one, TextId::analysisBlocksLeft_other }, (int) summary.remainingChunks);
        }
        else
        {
            s.title = failedTitle (failedCount);
            s.failed = true;
            s.details = errorText;
        }
        // The estimating text stands in until both the status and the tracker have a time.
        s.detail = summary.secondsLeft.has_value() && timeLeft.has_value() ? timeLeftText (*timeLeft) : text::get (TextId::timeEstimating);
    }
    else if (summary.finished)
    {
        s.kind = AnalysisBoxState::kindComplete;
        s.tone = 4;
        s.progress = 1.0;
        s.title = text::get (TextId::analysisComplete);
        s.details = qv_instrumentation::redactFilePaths (status.warningText);
        // Warnings do not change the title; they show as a dot beside it and keep the box from
        // counting as idle.
        s.attention = s.details.isNotEmpty();
        s.idle = s.details.isEmpty();
    }
    else
    {
        s.title = text::get (TextId::analysisNone);
        s.idle = true;
    }
    return s;
}

// Call it with each status in turn, as it compares with the one before. The clock is in
// milliseconds and is used for differences alone.
AnalysisStatusTracker::Update AnalysisStatusTracker::update (const AnalysisManager::Status& status, double nowMs)
{
    const auto& summary = status.summary;
    if (! summary.running || ! summary.secondsLeft.has_value())
    {
        // Dropping the held time makes the next estimate show at once instead of after the rest of
        // the two seconds. While estimates keep coming, one at 0 ms is shown until 2000 ms, and
        // those in between are passed over.
        timeLeftValid = false;
    }
    else if (! timeLeftValid || nowMs - lastRefresh >= 2000.0)
    {
        timeLeft = *summary.secondsLeft;
        timeLeftValid = true;
        lastRefresh = nowMs;
    }

    Update result;
    result.state = buildAnalysisBoxState (status, timeLeftValid ? std::optional<double> (timeLeft) : std::nullopt);

    const int failedCount = status.failedAnalysableCount;
    // Announces changes and not states, so repeated calls with the same status stay silent. A
    // higher failure count goes before the end of a run. The count is stored even when it falls,
    // so going from 2 to 0 to 1 announces the new failure.
    if (failedCount > lastFailedCount)
        result.announcement = failedTitle (failedCount);
    else if (lastRunning && ! summary.running && failedCount == 0)
        result.announcement = text::get (TextId::analysisComplete);

    lastFailedCount = failedCount;
    lastRunning = summary.running;
    return result;
}

//==============================================================================
AnalysisBoxComponent::AnalysisBoxComponent()
{
    setState (buildAnalysisBoxState ({}, std::nullopt));
    updateHelpText();
}

void AnalysisBoxComponent::setState (const AnalysisBoxState& newState)
{
    // Must be compared before the assignment below. The texts for screen readers are set each
    // time, while a repaint is asked for just when something differs.
    const bool changed = ! (newState == state);
    state = newState;
    setTitle (state.title);
    setDescription (state.detail);
    updateHelpText();
    if (changed)
        repaint();
}

void AnalysisBoxComponent::setWide (bool shouldBeWide)
{
    if (wide == shouldBeWide)
        return;
    wide = shouldBeWide;
    // The game belongs to the wide box: mouseDown ignores clicks in the narrow one, so a running
    // game is ended here.
    if (! wide && playing)
    {
        stopTimer();
        playing = false;
    }
    repaint();
}

// 45 % of the width when wide, kept between 60 and 720: a box of 400 gives 180 and one of 100
// gives 60.
float AnalysisBoxComponent::barWidth() const
{
    return wide ? juce::jlimit (60.0f, 720.0f, 0.45f * (float) getWidth()) : 60.0f;
}

// Places the title and detail to the right of the bar, and is used by both paint and getTooltip so
// that they agree on what is cut off. A narrow box of 200 has 172 inside its margins of 14; the
// bar and its gap take 70, leaving 102 for text from x = 84. With no room left the rectangles stay
// empty and paint skips the texts.
AnalysisBoxComponent::TextLayout AnalysisBoxComponent::layoutTexts() const
{
    TextLayout out;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const float inner = getWidth() >= 29 ? w - 28.0f : 0.0f;
    const float used = juce::jmin (inner, barWidth() + 10.0f);
    const float textX = 14.0f + used;
    float textWidth = inner - used;
    if (textWidth <= 0.0f)
        return out;

    auto font = boxFont (12.0f);
    const int tw = widthOf (font, state.title);
    if (state.detail.isNotEmpty())
    {
        const float available = juce::jmax (textWidth - 10.0f, 0.0f);
        const int dw = widthOf (font, state.detail);
        // The 0.9 is the same limit paint gives to drawFittedText: text may be squeezed to 90 % of
        // its width. If both texts need more than that on one line, they go on two lines in the
        // smaller font.
        if (available < 0.9f * (float) (tw + dw))
        {
            const auto small = boxFont (11.0f);
            out.twoLines = true;
            out.fontHeight = 11.0f;
            const float t = juce::jmin (2.0f * std::ceil (small.getHeight()), h);
            const float top = (h - t) / 2.0f;
            const float half = juce::jmax (t / 2.0f, 0.0f);
            out.title = { textX, top, textWidth, half };
            out.detail = { textX, top + half, textWidth, half };
            out.truncated = textWidth < 0.9f * (float) widthOf (small, state.title)
                            || textWidth < 0.9f * (float) widthOf (small, state.detail);
            return out;
        }
        // Both texts are narrowed by the same ratio, and the 1 avoids dividing by zero for empty
        // ones. With 92 available, a title of 60 and a detail of 40 give a scale of 0.92, so the
        // detail gets 36 and the title 56, with the gap of 10 between them.
        const float scale = juce::jmin (available / (float) juce::jmax (tw + dw, 1), 1.0f);
        const float detailWidth = juce::jmin (std::floor ((float) dw * scale), textWidth);
        out.detail = { textX + textWidth - detailWidth, 0.0f, detailWidth, h };
        out.title = { textX, 0.0f, juce::jmax (juce::jmin (available - detailWidth, (float) tw), 0.0f), h };
        return out;
    }

    if (state.attention)
        textWidth -= 12.0f;
    out.title = { textX, 0.0f, juce::jmax (juce::jmin (textWidth, (float) tw), 0.0f), h };
    out.truncated = textWidth < 0.9f * (float) tw;
    return out;
}

// Picks the most useful text first: the hint for a failure, then details, then the full texts if
// they are cut off, and otherwise the percentage.
juce::String AnalysisBoxComponent::getTooltip()
{
    if (state.help.isNotEmpty())
        return state.details.isNotEmpty() ? text::format (text::TextId::analysisFailedHintDetails, { { "details", state.details } })
                                          : state.help;
    if (state.details.isNotEmpty())
        return state.details;
    if (layoutTexts().truncated)
        return state.detail.isEmpty() ? state.title
                                      : text::format (text::TextId::helpBarTitled, { { "title", state.title }, { "text", state.detail } });
    return text::format (text::TextId::analysisPercent,
                         { { "percent", widgets::formatPercent (juce::jlimit (0.0, 1.0, state.progress) * 100.0) } });
}

void AnalysisBoxComponent::updateHelpText()
{
    setHelpText (getTooltip());
}

void AnalysisBoxComponent::resized()
{
    // Whether the texts are cut off depends on the width, so the help text can change with it.
    updateHelpText();
}

std::unique_ptr<juce::AccessibilityHandler> AnalysisBoxComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

void AnalysisBoxComponent::mouseDown (const juce::MouseEvent&)
{
    if (! wide)
        return;
    if (! playing)
    {
        height = velocity = 0.0f;
        obstacleX = (float) getWidth();
        score = 0;
        playing = true;
        startTimerHz (60);
    }
    else if (height <= 0.0f)
    {
        velocity = 3.2f;
    }
}

void AnalysisBoxComponent::stepGame()
{
    // One step of the jump. The pull of 0.3 comes off before the move, so a start of 3.2 rises by
    // 2.9, then 2.6, peaks at 15.5 after ten steps and lands on the 21st.
    velocity -= 0.3f;
    height = juce::jmax (height + velocity, 0.0f);
    if (height <= 0.0f)
        velocity = 0.0f;
    obstacleX -= 4.0f + 0.2f * (float) score;
    // The obstacle is 6 wide, so below -6 it is fully out of sight. Each one passed adds 0.2
    // pixels per step to the speed of the next.
    if (obstacleX < -6.0f)
    {
        ++score;
        obstacleX = (float) getWidth();
    }
    // The player spans x from 48 to 56 and the obstacle is 6 wide and 10 high, the same numbers
    // paint draws; change them together.
    if (obstacleX < 56.0f && obstacleX + 6.0f > 48.0f && height < 10.0f)
    {
        stopTimer();
        playing = false;
    }
    repaint();
}

void AnalysisBoxComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (background);
    g.fillRoundedRectangle (bounds, 8.0f);
    const float inner = bounds.getWidth() - 28.0f;
    if (inner <= 0.0f)
        return;

    const float h = bounds.getHeight();
    if (playing)
    {
        const float ground = h - 6.0f;
        g.setColour (bright);
        g.fillRect (48.0f, ground - height - 8.0f, 8.0f, 8.0f);
        g.setColour (alert);
        g.fillRect (obstacleX, ground - 10.0f, 6.0f, 10.0f);
        g.setColour (track);
        g.fillRect (0.0f, ground, bounds.getWidth(), 1.0f);
        g.setColour (quietText);
        g.setFont (boxFont (12.0f));
        g.drawText (juce::String (score), juce::Rectangle<float> (14.0f, 0.0f, inner, h), juce::Justification::centredRight);
        return;
    }

    const float bar = barWidth();
    // A bar wider than the inner area is centred on it: with 40 inside and a bar of 60 it starts
    // at 14 - 10 = 4.
    const juce::Rectangle<float> trackArea (14.0f + (juce::jmin (inner, bar) - bar) / 2.0f, (h - 4.0f) / 2.0f, bar, 4.0f);
    g.setColour (track);
    g.fillRoundedRectangle (trackArea, 2.0f);
    const float fill = (float) juce::jlimit (0.0, 1.0, state.progress) * bar;
    if (fill > 0.0f)
    {
        g.setColour (state.tone == 1 ? bright : state.tone == 3 ? alert : quietFill);
        // The corner radius shrinks with a very short fill, so a fill of 1 pixel gets 0.5 instead
        // of 2.
        g.fillRoundedRectangle (trackArea.withWidth (fill), juce::jmin (fill / 2.0f, 2.0f));
    }

    const auto layout = layoutTexts();
    g.setFont (boxFont (layout.fontHeight));
    if (state.detail.isNotEmpty() && ! layout.detail.isEmpty())
    {
        g.setColour (bright);
        g.drawFittedText (state.detail, layout.detail.toNearestInt(),
                          layout.twoLines ? juce::Justification::centredLeft : juce::Justification::centredRight, 1, 0.9f);
    }
    // A failure keeps its colour even while the analysis is still running.
    g.setColour (state.failed ? alert : (state.idle || state.tone != 1) ? quietText : activeText);
    if (! layout.title.isEmpty())
        g.drawFittedText (state.title, layout.title.toNearestInt(), juce::Justification::centredLeft, 1, 0.9f);

    if (state.attention)
    {
        g.setColour (alert);
        g.fillEllipse (layout.title.getRight() + 6.0f, h / 2.0f - 3.0f, 6.0f, 6.0f);
    }
}
} // namespace bq2::editor
