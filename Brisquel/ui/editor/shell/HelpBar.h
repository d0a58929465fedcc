#pragma once

#include <Brisquel/ui/widgets/base/PointerActivity.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace bq_ui
{
class ViewState;
}

namespace bq2::editor
{
/** The editor's state that the help bar picks its hint from. */
struct HelpState
{
    juce::String hoverText;
    int gesture = 0; ///< 0 none, 1 rubber band, 2 spot edge drag, 3 spot level drag
    int outputShown = 0;
    int viewChoice = 0;
    std::optional<int> openLane; ///< 0 noise & room, 1 tone, 2 pauses, 3 level, 4 spots, 5 mouth clicks
    int spotKind = 0;            ///< 0 pause, 1 breath, 2 sibilant, 3 pop
    int selectedSpots = 0;
    bool laneEmpty = false;
    bool analysing = false;
    bool analysisFailed = false;
    bool canDrawOnVoice = true;
    bool quiet = false; ///< an overlay or dialog covers the editor
    bool macModifierNames = false;

    bool operator== (const HelpState&) const = default;
};

HelpState makeHelpState (const bq_ui::ViewState& viewState);

struct HelpText
{
    enum Kind : int
    {
        hover = 0,
        legend = 1,
        gesture = 2,
        selection = 3,
        lane = 4,
        status = 5,
        general = 6
    };
    int kind = general;
    juce::String text;
    bool operator== (const HelpText&) const = default;
};

HelpText selectHint (const HelpState& state);
HelpText chooseHelp (const HelpState& state, bool hintsEnabled);

/** The help text of the component or its nearest ancestor that has one, never from above
    the root. */
juce::String helpTextFor (juce::Component* component, juce::Component* root);

/** The strip at the bottom of the editor that explains what the pointer is over or what the
    editor is doing. A text too long for one line grows the bar upward. [message thread] */
class HelpBar : public juce::Component,
                public juce::SettableTooltipClient,
                private juce::Timer,
                private juce::FocusChangeListener
{
public:
    std::function<void()> onHide;

    HelpBar();
    ~HelpBar() override;

    void setHoverRoot (juce::Component* root);
    void setHelpState (const HelpState& newState);
    void setHintsEnabled (bool enabled);
    void setHideButtonForced (bool forced);
    void setTargetBounds (juce::Rectangle<int> bounds);

    /** Looks up the text of the component as if the pointer were over it (the hover timer's step). */
    void updateHover (juce::Component* component);

    const juce::String& getText() const noexcept { return text; }
    int getKind() const noexcept { return kind; }
    bool isExpanded() const noexcept { return expanded; }
    widgets::IconButton& getHideButton() noexcept { return hideButton; }

    juce::String getTooltip() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;

    /** Whether the hover timer runs: it rests while the pointer is over none of the
        program's windows and nothing modal (a menu) is open, until the pointer or a key comes back to the
        hover root. */
    bool isWatchingHover() const noexcept { return isTimerRunning(); }

private:
    /** Starts the hover timer again on a key over the root (a menu opened from the keyboard). */
    struct KeyWake : juce::KeyListener
    {
        explicit KeyWake (HelpBar& b) : bar (b) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
        bool keyStateChanged (bool, juce::Component*) override
        {
            bar.watchHover();
            return false;
        }
        HelpBar& bar;
    };

    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override { updateHideButton(); }
    void watchHover();
    void setWakeRoot (juce::Component* root);
    void refresh();
    void fitText();
    void updateHideButton();
    int textAreaWidth() const;

    widgets::IconButton hideButton;
    HelpState state;
    bool hintsEnabled = true;
    juce::WeakReference<juce::Component> hoverRoot;
    widgets::PointerActivity pointerWake { [this] { watchHover(); } };
    KeyWake keyWake { *this };
    juce::WeakReference<juce::Component> wakeRoot; // the root the wakes listen to
    juce::String text;
    int kind = HelpText::general;
    bool hideButtonForced = false;
    juce::Rectangle<int> targetBounds;
    bool expanded = false;
};
} // namespace bq2::editor
