/*
 * Lets the user set the waveform's decibel range, the ruler's unit and whether the view follows
 * the playhead. Slider moves and the reset go through changeRange, which stores the range, updates
 * the controls and reports it. The setters go the other way: they store and show a value without
 * calling the panel's callbacks themselves. layout() computes the rows that paint() later draws
 * labels and the divider at, so it has to run again whenever a row appears or disappears.
 */
#include "ViewSettingsPanel.h"

#include <Brisquel/ui/theme/ColourRoles.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
using P = bq2::theme::Palette;
using bq2::text::TextId;

constexpr ViewRange defaultRange {};

// Builds a slider range in whole decibel steps; the callers pass the limits that depend on the
// opposite end of the waveform range.
bq2::widgets::ValueRange dbRange (double start, double end, double defaultValue)
{
    bq2::widgets::ValueRange r;
    r.start = start;
    r.end = end;
    r.interval = 1.0;
    r.skew = 1.0;
    r.defaultValue = defaultValue;
    return r;
}

// Keeps the bottom between -100 and 6 dB below the top. With top = -12, a wish of -10 becomes -18
// and a wish of -120 becomes -100.
float limitBottom (float bottom, float top)
{
    return bottom < -100.0f ? -100.0f : juce::jmin (bottom, top - 6.0f);
}
} // namespace

ViewSettingsPanel::ViewSettingsPanel()
    : topSlider (bq2::text::get (TextId::viewTop)), bottomSlider (bq2::text::get (TextId::viewBottom)),
      resetButton (bq2::text::get (TextId::viewReset), 3),
      followKeyHint (bq2::shortcuts::hintFor (bq2::shortcuts::Action::toggleFollowPlayhead, {})),
      followSwitch (bq2::text::get (TextId::viewFollowPlayhead)), timeFormatChoice (bq2::text::get (TextId::viewTimeline), 1)
{
    for (auto* s : { &topSlider, &bottomSlider })
        s->setFormatter ([] (double v) { return bq2::widgets::formatDb (v); });

    std::vector<bq2::widgets::ChoiceStrip::Item> items (2);
    items[0].label = bq2::text::get (TextId::viewSeconds);
    items[1].label = bq2::text::get (TextId::viewBars);
    timeFormatChoice.setItems (std::move (items));

    topSlider.onChange = [this] (double v)
    {
        // Works on a copy, because changeRange compares it with the stored range to tell whether
        // anything changed.
        ViewRange r = range;
        // The dragged end gives way and the bottom stays put. With the bottom at -30, a value of
        // -40 is raised to -24; values above 0 become 0.
        r.topDb = (float) v < r.bottomDb + 6.0f ? r.bottomDb + 6.0f : juce::jmin ((float) v, 0.0f);
        changeRange (r, false);
    };
    bottomSlider.onChange = [this] (double v)
    {
        ViewRange r = range;
        r.bottomDb = limitBottom ((float) v, r.topDb);
        changeRange (r, false);
    };
    resetButton.onClick = [this] { changeRange (defaultRange, true); };
    followSwitch.onChange = [this] (bool on)
    {
        followSwitch.setOn (on);
        if (onFollowPlayheadChanged)
            onFollowPlayheadChanged (on);
    };
    timeFormatChoice.onChange = [this] (int i)
    {
        const auto unit = i == 1 ? TimelineUnit::Bars : TimelineUnit::Seconds;
        // Choosing the unit already shown reports nothing.
        if (unit == timeFormat)
            return;
        timeFormat = unit;
        timeFormatChoice.setIndexSilently ((int) unit);
        if (onTimeFormatChanged)
            onTimeFormatChanged (unit);
    };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &topSlider, &bottomSlider, &resetButton, &followKeyHint,
                                                                          &followSwitch })
        addAndMakeVisible (c);
    // Added hidden, since layout() decides from timeFormatShown whether this row is visible.
    addChildComponent (timeFormatChoice);
    layout();
    updateSliders (false);
}

// The common way for changes made by the user. The range is stored before the sliders are updated
// because their limits are computed from it, and the callback comes last, when getRange() and the
// controls already agree.
void ViewSettingsPanel::changeRange (ViewRange r, bool animate)
{
    // Stops a move that ends on the same range after limiting, so listeners hear of real changes
    // only.
    if (r == range)
        return;
    range = r;
    updateSliders (animate);
    if (onWaveformRangeChanged)
        onWaveformRangeChanged (range);
}

void ViewSettingsPanel::setWaveformRange (ViewRange r)
{
    // The bottom is limited first because the top's lower limit depends on it. It may not exceed
    // -6, which leaves room for 6 dB below 0. For example -3 and -2 become -6 and 0, and -120 and
    // 5 become -100 and 0.
    range.bottomDb = r.bottomDb < -100.0f ? -100.0f : juce::jmin (r.bottomDb, -6.0f);
    range.topDb = r.topDb < range.bottomDb + 6.0f ? range.bottomDb + 6.0f : juce::jmin (r.topDb, 0.0f);
    updateSliders (false);
}

void ViewSettingsPanel::setFollowPlayhead (bool follow)
{
    followSwitch.setOn (follow);
}

void ViewSettingsPanel::setTimeFormat (TimelineUnit unit)
{
    timeFormat = unit;
    timeFormatChoice.setIndexSilently (unit == TimelineUnit::Bars ? 1 : 0);
}

void ViewSettingsPanel::setTimeFormatShown (bool shown)
{
    if (shown == timeFormatShown)
        return;
    timeFormatShown = shown;
    layout();
    repaint();
}

void ViewSettingsPanel::updateSliders (bool animate)
{
    // Each slider's limit follows the other's value, so both ranges are renewed on every change
    // and before the values are set. For a range of -40 to -10 the top slider runs from -34 to 0
    // and the bottom one from -100 to -16.
    topSlider.setRange (dbRange (range.bottomDb + 6.0, 0.0, 0.0));
    bottomSlider.setRange (dbRange (-100.0, range.topDb - 6.0, -60.0));
    if (animate)
    {
        topSlider.setValue (range.topDb);
        bottomSlider.setValue (range.bottomDb);
    }
    else
    {
        topSlider.setValueImmediately (range.topDb);
        bottomSlider.setValueImmediately (range.bottomDb);
    }
    // The button shares its corner with the word for the default range that paint() draws, so
    // exactly one of the two shows.
    resetButton.setVisible (! (range == defaultRange));
    repaint();
}

// Stacks the rows from the top down and ends by setting the panel's height. With a hint 30 high
// the sliders start at 60 and 106, the divider is at 156 and the next row at 169.
void ViewSettingsPanel::layout()
{
    const int w = panelWidth;
    const int resetW = resetButton.getPreferredWidth();
    resetButton.setBounds (w - resetW, 0, resetW, 14);

    juce::AttributedString s;
    const auto font = bq2::theme::font (11.0f, 400);
    s.append (bq2::text::get (TextId::viewRangeHint), font, P::textMuted);
    s.setLineSpacing (0.45f * font.getHeight());
    s.setJustification (juce::Justification::topLeft);
    hint.createLayout (s, (float) w);
    const int h = (int) std::ceil (hint.getHeight());
    hintArea = { 0, 22, w, h };

    topSlider.setBounds (0, h + 30, w, 38);
    bottomSlider.setBounds (0, topSlider.getBottom() + 8, w, 38);
    dividerY = bottomSlider.getBottom() + 12;
    timeFormatRowY = dividerY + 13;
    int y = timeFormatRowY;
    timeFormatChoice.setVisible (timeFormatShown);
    // The unit's row pushes the follow row down by its own height plus 12; when hidden, the follow
    // row takes its place and the panel is shorter.
    if (timeFormatShown)
    {
        const int ch = timeFormatChoice.getPreferredHeight();
        timeFormatChoice.setBounds (96, y, 140, ch);
        y += ch + 12;
    }
    followRowY = y;
    followSwitch.setBounds (w - 26, y, 26, 16);
    const int labelW = (int) std::ceil (bq2::theme::textWidth (bq2::theme::font (12.0f, 400), bq2::text::get (TextId::viewFollowPlayhead))) + 8;
    const int keyW = followKeyHint.getPreferredWidth(), keyH = 16;
    // Places the key cap right after the label, or further left if it would come closer than 8 to
    // the switch. For a cap 20 wide the limit is 210 - 20 - 8 = 182.
    followKeyHint.setBounds (juce::jmin (followSwitch.getX() - keyW - 8, labelW), y + (16 - keyH) / 2, keyW, keyH);
    setSize (w, y + 16);
}

void ViewSettingsPanel::paint (juce::Graphics& g)
{
    const auto faint = bq2::theme::readableFaintText (P::popover);
    bq2::widgets::drawText (g, bq2::text::get (TextId::viewWaveformRange).toUpperCase(), { 0.0f, 0.0f, (float) getWidth(), 14.0f },
                            bq2::theme::font (10.0f, 600, 0.1f), faint, juce::Justification::centredLeft);
    if (range == defaultRange)
        bq2::widgets::drawText (g, bq2::text::get (TextId::viewDefault), { 0.0f, 0.0f, (float) getWidth(), 14.0f },
                                bq2::theme::font (11.0f, 400), faint, juce::Justification::centredRight);
    hint.draw (g, hintArea.toFloat());
    g.setColour (P::lineStrong);
    g.fillRect (0, dividerY, getWidth(), 1);

    const auto label = bq2::theme::font (12.0f, 400);
    if (timeFormatShown)
        bq2::widgets::drawText (g, bq2::text::get (TextId::viewTimeline),
                                { 0.0f, (float) timeFormatRowY, (float) (timeFormatChoice.getX() - 8), (float) timeFormatChoice.getHeight() },
                                label, P::textSecondary, juce::Justification::centredLeft);
    // The label ends 8 before the key cap, so a cap that was moved left shortens the label and is
    // not drawn over.
    bq2::widgets::drawText (g, bq2::text::get (TextId::viewFollowPlayhead),
                            { 0.0f, (float) followRowY, (float) (followKeyHint.getX() - 8), 16.0f }, label, P::textSecondary,
                            juce::Justification::centredLeft);
}
} // namespace bq_ui::timeline
