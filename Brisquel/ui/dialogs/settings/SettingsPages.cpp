/*
 * Draws and lays out the Cache, Help and Audio pages, each a stack of three titled blocks with a
 * control and an optional hint. A page's refresh reads the model and fills the controls; a
 * control's callback writes to the model, and on the Help and Audio pages it refreshes afterwards
 * so that the page shows what was really taken. Height runs the other way: the dialog asks
 * heightForWidth, sizes the page, and resized spreads the blocks. Select indexes refer to the
 * option lists kept from the latest refresh, so items and lists must be replaced together.
 */
#include "SettingsPages.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <algorithm>

namespace bq2::dialogs
{
using text::TextId;
using theme::Palette;

namespace
{
constexpr int titleHeight = 14;
// Measured from the block's top: the title's 14 px and a gap of 8.
constexpr int controlTop = 22;
constexpr int blockGap = 22;
// Hints wrap at this width even on a wider page, which keeps the lines readable.
constexpr int maxHintWidth = 400;
constexpr int selectHeight = 28;

juce::Font titleFont()
{
    return theme::font (11.0f, 400, 0.1f);
}

juce::Font hintFont()
{
    return theme::font (12.0f, 400);
}

juce::TextLayout hintLayout (const juce::String& hint, int width)
{
    juce::AttributedString s;
    s.setLineSpacing (hintFont().getHeight() * 0.5f);
    s.append (hint, hintFont(), Palette::textFaint);
    juce::TextLayout layout;
    // The lower bound of 1 keeps the layout valid when a page is measured before it has a width.
    layout.createLayout (s, (float) juce::jmax (1, juce::jmin (width, maxHintWidth)));
    return layout;
}

/** The three blocks top to bottom, each as high as it needs, 22 px apart. */
void layoutBlocks (juce::Component& page, std::initializer_list<SettingsBlock*> blocks)
{
    int y = 0;
    // The room left shrinks with each block and gap, so on a page that is too short the last
    // blocks are cut and do not reach past its end. With 100 px and blocks wanting 60, 50 and 40,
    // the heights become 60, 18 and 0, with gaps of 22, 0 and 0.
    int room = page.getHeight();
    for (auto* block : blocks)
    {
        const int h = juce::jmin (room, block->heightForWidth (page.getWidth()));
        block->setBounds (0, y, page.getWidth(), h);
        const int gap = juce::jmin (room - h, blockGap);
        y += h + gap;
        room -= h + gap;
    }
}

int blocksHeight (int width, std::initializer_list<const SettingsBlock*> blocks)
{
    // Two gaps stand for exactly three blocks; a page with another number needs a different sum
    // here. Blocks of 50, 74 and 50 give 218, the height at which layoutBlocks cuts nothing.
    int total = 2 * blockGap;
    for (auto* block : blocks)
        total += block->heightForWidth (width);
    return total;
}

void fitSelect (widgets::Select& select)
{
    // The width only grows: a select keeps the size it was given or had before if its items need
    // less, so it does not jump when they change. An empty one is disabled, as there is nothing to
    // choose.
    select.setSize (juce::jmax (select.getPreferredWidth(), select.getWidth()), selectHeight);
    select.setEnabled (! select.getItems().isEmpty());
}

void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float size, juce::Colour colour)
{
    widgets::drawText (g, text, area.toFloat(), theme::font (size, 400), colour, juce::Justification::centredLeft);
}
} // namespace

// The block shows the control but does not own it, and it uses the control's own height for its
// layout.
SettingsBlock::SettingsBlock (const juce::String& t, juce::Component* c, const juce::String& h)
    : title (t), hint (h), control (c)
{
    // Clicks pass through the block's empty parts but still reach the control inside it.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (control);
}

// Only a repaint follows. A hint that changes the block's height needs the page to be sized again
// by its owner, as AudioPage::refresh does.
void SettingsBlock::setHint (const juce::String& newHint)
{
    if (hint == newHint)
        return;
    hint = newHint;
    repaint();
}

int SettingsBlock::heightForWidth (int width) const
{
    int h = control->getHeight() + controlTop;
    // The text height is rounded up so that the last line is not clipped. A control of 28 with a
    // hint 30.2 high gives 28 + 22 + 31 + 8 = 89.
    if (hint.isNotEmpty())
        h += (int) std::ceil (hintLayout (hint, width).getHeight()) + 8;
    return h;
}

void SettingsBlock::paint (juce::Graphics& g)
{
    widgets::drawText (g, title.toUpperCase(), { 0.0f, 0.0f, (float) getWidth(), (float) titleHeight }, titleFont(),
                       Palette::textMuted, juce::Justification::centredLeft);
    if (hint.isEmpty())
        return;
    // The same sum as in heightForWidth, and the two must change together. Under a control of 28
    // the hint starts at 58.
    const auto top = (float) (control->getHeight() + controlTop + 8);
    hintLayout (hint, getWidth()).draw (g, { 0.0f, top, (float) juce::jmin (getWidth(), maxHintWidth),
                                             juce::jmax (0.0f, (float) getHeight() - top) });
}

void SettingsBlock::resized()
{
    // The control is only moved, never resized, so it has to set its own size before the block is
    // measured.
    control->setTopLeftPosition (0, controlTop);
}

juce::String sampleRateText (int rate)
{
    return text::format (TextId::audioSampleRateValue, { { "rate", juce::String (rate) } });
}

juce::String bufferSizeText (int samples, double rate)
{
    const double r = rate > 0.0 ? rate : 48000.0;
    return text::format (TextId::audioBufferSizeValue,
                         { { "samples", juce::String (samples) },
                           { "milliseconds", widgets::formatFixed (samples * 1000.0 / r, 1) } });
}

// Zero and negative values both read as keeping forever.
juce::String daysText (int days)
{
    if (days > 0)
        return text::formatCount ({ TextId::cacheDays_one, TextId::cacheDays_other }, days);
    return text::get (TextId::cacheForever);
}

juce::String hiddenTipsText (const HelpState& state)
{
    // The count also includes a hidden help bar, so it can be 1 with no tip seen.
    if (state.hiddenCount != 0)
        return text::formatCount ({ TextId::helpTipsHidden_one, TextId::helpTipsHidden_other }, state.hiddenCount);
    return text::get (TextId::helpTipsAllShowing);
}

// Makes sure the current value can be chosen even if it is no preset, and puts 0, keeping forever,
// last. Presets 1, 3, 7, 14, 30 with a current 5 give 1, 3, 5, 7, 14, 30, 0; with -2 they give 1,
// 3, 7, 14, 30, 0.
std::vector<int> dayOptions (const std::vector<int>& presets, int current)
{
    auto options = presets;
    options.push_back (juce::jmax (current, 0));
    // Zero is taken out before sorting, as it would otherwise come first.
    options.erase (std::remove (options.begin(), options.end(), 0), options.end());
    std::sort (options.begin(), options.end());
    // std::unique drops only neighbouring duplicates, so this relies on the sort above.
    options.erase (std::unique (options.begin(), options.end()), options.end());
    options.push_back (0);
    return options;
}

//==============================================================================
CachePage::SizeRow::SizeRow() : button (text::get (TextId::clear), 0)
{
    addAndMakeVisible (button);
    // The button gets its size before the row does, because the row's resized places it by its
    // width.
    button.setSize (button.getPreferredWidth(), 30);
    setSize (juce::jmax (button.getWidth() + 80, 160), 30);
}

void CachePage::SizeRow::paint (juce::Graphics& g)
{
    // The text ends 8 px before the button, and the lower bound prevents a negative width on a
    // narrow row.
    drawLine (g, text, { 0, 0, juce::jmax (0, button.getX() - 8), getHeight() }, 13.0f, Palette::text);
}

void CachePage::SizeRow::resized()
{
    button.setTopLeftPosition (getWidth() - button.getWidth(), 0);
}

CachePage::CachePage (CacheSettingsModel m)
    : model (std::move (m)),
      aiSelect (text::get (TextId::cacheKeepAi)),
      audioSelect (text::get (TextId::cacheKeepAudio)),
      sizeBlock (text::get (TextId::cacheSize), &sizeRow, text::get (TextId::cacheHint)),
      aiBlock (text::get (TextId::cacheKeepAi), &aiSelect, text::get (TextId::cacheKeepAiHint)),
      audioBlock (text::get (TextId::cacheKeepAudio), &audioSelect, text::get (TextId::cacheKeepAudioHint))
{
    aiSelect.setDescription (text::get (TextId::cacheKeepAiHint));
    audioSelect.setDescription (text::get (TextId::cacheKeepAudioHint));
    sizeRow.button.onClick = [this] { clear(); };
    aiSelect.onChange = [this] (int i)
    {
        // The index is looked up in the list that filled the select. The range check also covers
        // an index of -1.
        if (model.setAiResultsDays && juce::isPositiveAndBelow (i, (int) aiOptions.size()))
            model.setAiResultsDays (aiOptions[(size_t) i]);
    };
    audioSelect.onChange = [this] (int i)
    {
        if (model.setProcessedAudioDays && juce::isPositiveAndBelow (i, (int) audioOptions.size()))
            model.setProcessedAudioDays (audioOptions[(size_t) i]);
    };
    for (auto* block : { &sizeBlock, &aiBlock, &audioBlock })
        addAndMakeVisible (block);
    // Comes last because it fills the selects and the size row that were set up above.
    refresh();
}

// Starts one clearing at a time. The page shows the clearing text until the model reports back,
// then reads the new size.
void CachePage::clear()
{
    if (! model.clearCache || clearing)
        return;
    // Set before the refresh, which turns it into the clearing text and a disabled button.
    clearing = true;
    refresh();
    // Clearing ends later, when the page may already be deleted; the safe pointer is null then and
    // the callback does nothing.
    model.clearCache ([safe = juce::Component::SafePointer<CachePage> (this)]
                      {
                          if (safe == nullptr)
                              return;
                          safe->clearing = false;
                          safe->refresh();
                      });
}

void CachePage::refresh()
{
    // Without a size callback the size counts as 0, which also disables the button.
    const long long size = model.getCacheSizeBytes ? model.getCacheSizeBytes() : 0;
    const auto sizeText = widgets::formatBytes (size);
    sizeRow.text = clearing ? text::get (TextId::cacheClearing) : sizeText;
    sizeRow.button.setEnabled (size > 0 && ! clearing);
    // The caption alone does not say what is cleared, so assistive technology gets a fuller title
    // and the size as description.
    sizeRow.button.setTitle (text::get (TextId::cacheClear));
    sizeRow.button.setDescription (sizeText);
    sizeRow.repaint();

    fillDaySelect (aiSelect, aiOptions, { 1, 3, 7, 14, 30 }, model.getAiResultsDays ? model.getAiResultsDays() : 0);
    fillDaySelect (audioSelect, audioOptions, { 14, 30, 60, 90, 180, 365 },
                   model.getProcessedAudioDays ? model.getProcessedAudioDays() : 0);
}

void CachePage::fillDaySelect (widgets::Select& select, std::vector<int>& options, const std::vector<int>& presets,
                               int current)
{
    // The options and the select's items are rebuilt in the same order, which keeps an index valid
    // for both.
    options = dayOptions (presets, current);
    juce::StringArray items;
    for (auto days : options)
        items.add (daysText (days));
    select.setItems (items);
    // The value is limited in the same way as in dayOptions, so the search always finds it: a
    // stored -1 becomes 0 and selects the last entry.
    const auto chosen = std::find (options.begin(), options.end(), juce::jmax (current, 0));
    select.setIndexSilently ((int) (chosen - options.begin()));
    select.setSize (juce::jmax (select.getPreferredWidth(), select.getWidth()), selectHeight);
}

int CachePage::heightForWidth (int width)
{
    // The same three blocks as in resized; a block missing here would leave too little height
    // there.
    return blocksHeight (width, { &sizeBlock, &aiBlock, &audioBlock });
}

void CachePage::resized()
{
    layoutBlocks (*this, { &sizeBlock, &aiBlock, &audioBlock });
}

//==============================================================================
HelpPage::SwitchRow::SwitchRow (const juce::String& title, juce::String on, juce::String off)
    : toggle (title), onText (std::move (on)), offText (std::move (off))
{
    addAndMakeVisible (toggle);
    // The toggle is sized first, since sizing the row centres it: (28 - 16) / 2 puts it at 6.
    toggle.setSize (26, 16);
    setSize (400, 28);
}

void HelpPage::SwitchRow::paint (juce::Graphics& g)
{
    const int x = toggle.getRight() + 10;
    // The text is picked from the toggle while painting, so the row needs a repaint whenever the
    // toggle changes; HelpPage::refresh gives it one.
    drawLine (g, toggle.isOn() ? onText : offText, { x, 0, juce::jmax (0, getWidth() - x), getHeight() }, 13.0f,
              Palette::text);
}

void HelpPage::SwitchRow::resized()
{
    toggle.setTopLeftPosition (0, (getHeight() - toggle.getHeight()) / 2);
}

HelpPage::TipsRow::TipsRow() : button (text::get (TextId::helpTipsShowAll), 0)
{
    addAndMakeVisible (button);
    button.setSize (button.getPreferredWidth(), 30);
    setSize (400, 30);
}

void HelpPage::TipsRow::paint (juce::Graphics& g)
{
    const int x = button.getRight() + 12;
    drawLine (g, text, { x, 0, juce::jmax (0, getWidth() - x), getHeight() }, 12.0f, Palette::textMuted);
}

void HelpPage::TipsRow::resized()
{
    button.setTopLeftPosition (0, 0);
}

HelpPage::HelpPage (HelpSettingsModel m)
    : model (std::move (m)),
      barRow (text::get (TextId::helpBarShow), text::get (TextId::helpBarShown), text::get (TextId::helpBarHidden)),
      motionRow (text::get (TextId::motionReduce), text::get (TextId::motionReduced), text::get (TextId::motionFull)),
      barBlock (text::get (TextId::helpBar), &barRow, text::get (TextId::helpBarHint)),
      tipsBlock (text::get (TextId::helpTips), &tipsRow, text::get (TextId::helpTipsHint)),
      motionBlock (text::get (TextId::motion), &motionRow, text::get (TextId::motionHint))
{
    barRow.toggle.setDescription (text::get (TextId::helpBarHint));
    tipsRow.button.setDescription (text::get (TextId::helpTipsHint));
    motionRow.toggle.setDescription (text::get (TextId::motionHint));
    // Reading the state back after the write keeps the toggle true to the model, also when no
    // setter is there. It updates the tips row too, as a hidden bar counts among the hidden tips.
    barRow.toggle.onChange = [this] (bool on)
    {
        if (model.setHelpBarShown)
            model.setHelpBarShown (on);
        refresh();
    };
    tipsRow.button.onClick = [this]
    {
        if (model.showAllTips)
            model.showAllTips();
        // Showing all tips may also bring back the help bar, so the whole page is read again and
        // not just this row.
        refresh();
    };
    motionRow.toggle.onChange = [this] (bool on)
    {
        if (model.setReduceMotion)
            model.setReduceMotion (on);
        refresh();
    };
    for (auto* block : { &barBlock, &tipsBlock, &motionBlock })
        addAndMakeVisible (block);
    refresh();
}

void HelpPage::refresh()
{
    // Without a state callback the defaults apply: bar shown, nothing hidden, full motion.
    state = model.getState ? model.getState() : HelpState {};
    barRow.toggle.setOn (state.helpBarShown);
    motionRow.toggle.setOn (state.reduceMotion);
    tipsRow.button.setEnabled (state.hiddenCount != 0);
    tipsRow.text = hiddenTipsText (state);
    // The rows draw their texts themselves, so changing the text or the toggle is not enough to
    // update them.
    for (auto* row : std::initializer_list<juce::Component*> { &barRow, &tipsRow, &motionRow })
        row->repaint();
}

int HelpPage::heightForWidth (int width)
{
    return blocksHeight (width, { &barBlock, &tipsBlock, &motionBlock });
}

void HelpPage::resized()
{
    layoutBlocks (*this, { &barBlock, &tipsBlock, &motionBlock });
}

//==============================================================================
AudioPage::AudioPage (AudioSettingsModel m)
    : model (std::move (m)),
      outputSelect (text::get (TextId::audioOutput)),
      rateSelect (text::get (TextId::audioSampleRate)),
      bufferSelect (text::get (TextId::audioBufferSize)),
      outputBlock (text::get (TextId::audioOutput), &outputSelect, text::get (TextId::audioOutputHint)),
      rateBlock (text::get (TextId::audioSampleRate), &rateSelect, {}),
      bufferBlock (text::get (TextId::audioBufferSize), &bufferSelect, {})
{
    // These starting widths act as minimums, because fitSelect does not make a select narrower.
    outputSelect.setSize (280, selectHeight);
    outputSelect.setDescription (text::get (TextId::audioOutputHint));
    bufferSelect.setSize (220, selectHeight);

    outputSelect.onChange = [this] (int i)
    {
        // The index belongs to the device list of the latest refresh, so the name is looked up
        // before the state is replaced below.
        if (model.setOutputDevice && juce::isPositiveAndBelow (i, state.outputDevices.size()))
            choose (outputBlock, [this, i] { return model.setOutputDevice (state.outputDevices[i]); });
        // Runs after a refusal as well, which puts the select back to the device that is really in
        // use.
        refresh();
    };
    rateSelect.onChange = [this] (int i)
    {
        if (model.setSampleRate && juce::isPositiveAndBelow (i, (int) state.sampleRates.size()))
            choose (rateBlock, [this, i] { return model.setSampleRate (state.sampleRates[(size_t) i]); });
        refresh();
    };
    bufferSelect.onChange = [this] (int i)
    {
        if (model.setBufferSize && juce::isPositiveAndBelow (i, (int) state.bufferSizes.size()))
            choose (bufferBlock, [this, i] { return model.setBufferSize (state.bufferSizes[(size_t) i]); });
        refresh();
    };
    for (auto* block : { &outputBlock, &rateBlock, &bufferBlock })
        addAndMakeVisible (block);
    refresh();
}

// Runs the setter and remembers its refusal with the block it belongs to. The hint is not set here
// because the refresh that follows writes all hints anew. A setting that is taken clears an
// earlier refusal, even one at another block.
void AudioPage::choose (SettingsBlock& block, const std::function<juce::String()>& set)
{
    const auto error = set();
    refusedBlock = error.isEmpty() ? nullptr : &block;
    refusal = error.isEmpty() ? juce::String() : text::format (TextId::audioSettingRefused, { { "error", error } });
}

void AudioPage::showHints()
{
    outputBlock.setHint (state.outputDevices.isEmpty() ? text::get (TextId::audioNoOutput)
                                                       : text::get (TextId::audioOutputHint));
    rateBlock.setHint ({});
    bufferBlock.setHint ({});
    // Comes last so that a refusal replaces the block's usual hint, including the no-output note.
    if (refusedBlock != nullptr)
        refusedBlock->setHint (refusal);
}

void AudioPage::refresh()
{
    // One reading serves all three selects, so their lists and current values belong together
    // until the next refresh.
    state = model.getState ? model.getState() : AudioSettingsState {};

    outputSelect.setItems (state.outputDevices);
    // The index is -1 if the current output is not listed; no selection is made then.
    if (state.outputIndex >= 0)
        outputSelect.setIndexSilently (state.outputIndex);
    fitSelect (outputSelect);

    juce::StringArray rates;
    for (auto r : state.sampleRates)
        rates.add (sampleRateText (r));
    rateSelect.setItems (rates);
    // The comparison is exact, so the current rate has to be rounded in the same way as the
    // offered ones. A rate that is not offered leaves the selection untouched.
    if (auto it = std::find (state.sampleRates.begin(), state.sampleRates.end(), state.sampleRate);
        it != state.sampleRates.end())
        rateSelect.setIndexSilently ((int) (it - state.sampleRates.begin()));
    fitSelect (rateSelect);

    // The texts contain milliseconds at the current rate, so a new rate changes them too: 512
    // samples read about 11.6 ms at 44100 and 10.7 ms at 48000.
    juce::StringArray sizes;
    for (auto s : state.bufferSizes)
        sizes.add (bufferSizeText (s, state.sampleRate));
    bufferSelect.setItems (sizes);
    if (auto it = std::find (state.bufferSizes.begin(), state.bufferSizes.end(), state.bufferSize);
        it != state.bufferSizes.end())
        bufferSelect.setIndexSilently ((int) (it - state.bufferSizes.begin()));
    fitSelect (bufferSelect);

    // The hints have to be in place before the height is measured, as they are part of it. In the
    // constructor the width is still 0 and the sizing is left out.
    showHints();
    // A refusal or the no-output note can change the page's height.
    if (getWidth() > 0)
        setSize (getWidth(), heightForWidth (getWidth()));
}

int AudioPage::heightForWidth (int width)
{
    // The result depends on the hints showing at the moment, so it can differ between two calls
    // with the same width.
    return blocksHeight (width, { &outputBlock, &rateBlock, &bufferBlock });
}

void AudioPage::resized()
{
    layoutBlocks (*this, { &outputBlock, &rateBlock, &bufferBlock });
}
} // namespace bq2::dialogs
