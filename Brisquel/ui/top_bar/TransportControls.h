#pragma once

#include "Control.h"
#include "TopBarState.h"

#include <Brisquel/ui/widgets/buttons/Buttons.h>

namespace bq2::top_bar
{
/** Switches to the unprocessed sound; the button's selected state is the bypass state. */
class Bypass : public Control
{
public:
    /** A click: first the binding's (writes the parameter), then the workspace's. */
    std::function<void (bool on)> onBypassChanged, onStateChanged;

    Bypass();

    /** Pushed in from the model; calls onStateChanged only when the state changes. */
    void setBypassed (bool on);
    bool isBypassed() const noexcept { return button.isSelected(); }

    int getPreferredWidth (bool) const override { return 32; }
    void resized() override;

    widgets::IconButton& getButton() noexcept { return button; }

private:
    widgets::IconButton button;
};

/** The round play / pause button. */
class PlayButton : public widgets::ButtonBase
{
public:
    PlayButton();

    void setPlaying (bool shouldPlay);
    bool isPlaying() const noexcept { return playing; }

    void paint (juce::Graphics& g) override;

private:
    bool playing = false;
};

/** The playback position as text, shown as pushed in. */
class Timecode : public Control
{
public:
    Timecode();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    int getPreferredWidth (bool compactWidth) const override { return compactWidth ? 0 : 58; }
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String text;
};

/** Back to start, play and loop. */
class Transport : public Control
{
public:
    std::function<void()> onBackToStart, onPlay, onLoop;

    Transport();

    void setState (const TransportState& newState);
    const TransportState& getState() const noexcept { return state; }

    int getPreferredWidth (bool compactWidth) const override;
    void resized() override;

    widgets::IconButton& getBackToStartButton() noexcept { return backToStart; }
    PlayButton& getPlayButton() noexcept { return play; }
    widgets::IconButton& getLoopButton() noexcept { return loop; }

private:
    widgets::IconButton backToStart;
    PlayButton play;
    widgets::IconButton loop;
    TransportState state;
};

/** Help, settings, undo and redo. */
class UtilityButtons : public Control
{
public:
    std::function<void()> onHelp, onSettings, onUndo, onRedo;

    UtilityButtons();

    void setUndoRedo (const UndoButtonsState& newState);
    void setSettingsOpen (bool open);
    void setMode (bq_ui::HostMode mode);
    const UndoButtonsState& getUndoRedo() const noexcept { return undoRedo; }

    int getPreferredWidth (bool) const override { return 128; }
    void resized() override;

    widgets::IconButton& getHelpButton() noexcept { return help; }
    widgets::IconButton& getSettingsButton() noexcept { return settings; }
    widgets::IconButton& getUndoButton() noexcept { return undo; }
    widgets::IconButton& getRedoButton() noexcept { return redo; }

private:
    widgets::IconButton help, settings, undo, redo;
    UndoButtonsState undoRedo;
};
} // namespace bq2::top_bar
