/*
 * Declares three settings pages, for the cache, the help and the audio, and the block that frames
 * each control with its title and hint. Each page takes a model by value, keeps it and shows it
 * through controls that are its own members; refresh() re-reads the model, and heightForWidth()
 * answers how tall the page must be at a given width. Blocks point to controls they do not own.
 * For that reason the pages declare controls first and blocks after them: members are built from
 * top to bottom and destroyed in reverse, so a block never outlives its control.
 */
#pragma once

#include "SettingsModel.h"

#include <Brisquel/ui/widgets/buttons/Buttons.h>
#include <Brisquel/ui/widgets/select/Select.h>
#include <Brisquel/ui/widgets/toggles/Toggles.h>

namespace bq2::dialogs
{
/** One page of the settings dialog: it tells the height it needs and re-reads its model. */
class SettingsPage : public juce::Component
{
public:
    virtual int heightForWidth (int width) = 0;
    virtual void refresh() = 0;
};

/** A small upper-case title, one control under it and an optional hint below. */
class SettingsBlock : public juce::Component
{
public:
    SettingsBlock (const juce::String& title, juce::Component* control, const juce::String& hint);

    void setHint (const juce::String& newHint);
    // The reference is to the member itself: it follows a later setHint() and is valid only as
    // long as the block.
    const juce::String& getHint() const noexcept { return hint; }
    int heightForWidth (int width) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String title, hint;
    // Not owned: the pages in this header hold their controls as members, so the block must not
    // delete it.
    juce::Component* control;
};

juce::String sampleRateText (int rate);
juce::String bufferSizeText (int samples, double rate);
juce::String daysText (int days);
juce::String hiddenTipsText (const HelpState& state);
/** The presets and the current value (0 and below: none), ascending, then 0 for "Forever". */
std::vector<int> dayOptions (const std::vector<int>& presets, int current);

class CachePage : public SettingsPage
{
public:
    explicit CachePage (CacheSettingsModel model);

    int heightForWidth (int width) override;
    void refresh() override;
    void resized() override;

    // Text and button share one component because a SettingsBlock takes a single control pointer.
    struct SizeRow : juce::Component
    {
        SizeRow();
        void paint (juce::Graphics& g) override;
        void resized() override;
        juce::String text;
        widgets::Button button;
    };

    SizeRow& getSizeRow() noexcept { return sizeRow; }
    widgets::Select& getAiResultsSelect() noexcept { return aiSelect; }
    widgets::Select& getProcessedAudioSelect() noexcept { return audioSelect; }

private:
    // Each select has its own options vector, passed by reference so it can be changed together
    // with the entries. By the rule of dayOptions(), presets 7 and 30 with a current value of 14
    // give 7, 14, 30, 0; a current value of 0 adds nothing.
    void fillDaySelect (widgets::Select& select, std::vector<int>& options, const std::vector<int>& presets,
                        int current);
    void clear();

    CacheSettingsModel model;
    SizeRow sizeRow;
    widgets::Select aiSelect, audioSelect;
    std::vector<int> aiOptions, audioOptions;
    SettingsBlock sizeBlock, aiBlock, audioBlock;
    bool clearing = false;
};

class HelpPage : public SettingsPage
{
public:
    explicit HelpPage (HelpSettingsModel model);

    int heightForWidth (int width) override;
    void refresh() override;
    void resized() override;

    /** A switch with its state text beside it. */
    struct SwitchRow : juce::Component
    {
        SwitchRow (const juce::String& title, juce::String onText, juce::String offText);
        void paint (juce::Graphics& g) override;
        void resized() override;
        widgets::Switch toggle;
        // Both texts are fixed when the row is built, which also means that a row cannot be
        // assigned to.
        const juce::String onText, offText;
    };

    struct TipsRow : juce::Component
    {
        TipsRow();
        void paint (juce::Graphics& g) override;
        void resized() override;
        widgets::Button button;
        juce::String text;
    };

    SwitchRow& getBarRow() noexcept { return barRow; }
    TipsRow& getTipsRow() noexcept { return tipsRow; }
    SwitchRow& getMotionRow() noexcept { return motionRow; }

private:
    HelpSettingsModel model;
    HelpState state;
    SwitchRow barRow;
    TipsRow tipsRow;
    SwitchRow motionRow;
    SettingsBlock barBlock, tipsBlock, motionBlock;
};

class AudioPage : public SettingsPage
{
public:
    explicit AudioPage (AudioSettingsModel model);

    int heightForWidth (int width) override;
    void refresh() override;
    void resized() override;

    widgets::Select& getOutputSelect() noexcept { return outputSelect; }
    widgets::Select& getRateSelect() noexcept { return rateSelect; }
    widgets::Select& getBufferSelect() noexcept { return bufferSelect; }
    // The blocks are handed out as const, so a caller can read a hint with getHint() but cannot
    // call setHint().
    const SettingsBlock& getOutputBlock() const noexcept { return outputBlock; }
    const SettingsBlock& getRateBlock() const noexcept { return rateBlock; }
    const SettingsBlock& getBufferBlock() const noexcept { return bufferBlock; }

private:
    /** Shows a refusal under the block of the setting the device did not take. */
    void choose (SettingsBlock& block, const std::function<juce::String()>& set);
    void showHints();

    AudioSettingsModel model;
    AudioSettingsState state;
    widgets::Select outputSelect, rateSelect, bufferSelect;
    SettingsBlock outputBlock, rateBlock, bufferBlock;
    // Points to one of the three blocks above, or is null while nothing is refused. There is one
    // pointer and one text, so a new refusal takes the place of the last one.
    SettingsBlock* refusedBlock = nullptr;
    juce::String refusal;
};
} // namespace bq2::dialogs
