/*
 * Implements the bypass, play, time, transport and utility controls as views of state pushed in
 * from outside. Clicks travel out through std::function members, and transport clicks leave the
 * display alone until a new TransportState arrives; bypass instead flips its own button first.
 * Setters update what is shown, and Transport also lays itself out again and reports a changed
 * width. Preferred widths and resized() must keep using the same button sizes and gaps.
 */
#include "TransportControls.h"

#include "KeyHints.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

namespace bq2::top_bar
{
using text::TextId;
using theme::Palette;
using shortcuts::Action;

namespace
{
constexpr float utilityIconScale = 1.0625f;

// Calling an empty std::function throws std::bad_function_call, and an owner may leave a callback
// unset.
void callIfSet (const std::function<void()>& f)
{
    if (f != nullptr)
        f();
}
} // namespace

//==============================================================================
Bypass::Bypass() : button (icons::Id::bypass, text::get (TextId::bypassDescription))
{
    button.setTooltip (shortcuts::withKeyHint (text::get (TextId::bypass), Action::toggleBypass, keyContext (false)));
    // The button is switched before the callbacks run. If onBypassChanged leads the model to push
    // the same value back, setBypassed() returns early and onStateChanged still fires once per
    // click.
    button.onClick = [this] {
        const bool on = ! button.isSelected();
        button.setSelected (on);
        if (onBypassChanged != nullptr)
            onBypassChanged (on);
        if (onStateChanged != nullptr)
            onStateChanged (on);
    };
    addAndMakeVisible (button);
}

// Does not call onBypassChanged, so a value coming from the model is not written back to it.
void Bypass::setBypassed (bool on)
{
    if (on == button.isSelected())
        return;
    button.setSelected (on);
    if (onStateChanged != nullptr)
        onStateChanged (on);
}

void Bypass::resized()
{
    button.setBounds ((getWidth() - 32) / 2, (getHeight() - 32) / 2, 32, 32);
}

//==============================================================================
PlayButton::PlayButton()
{
    setTitle (text::get (TextId::play));
    setTooltip (text::format (TextId::playTooltip,
                              { { "key", shortcuts::hintFor (Action::playPause, keyContext (false)) } }));
    setSize (34, 34);
}

void PlayButton::setPlaying (bool shouldPlay)
{
    if (playing == shouldPlay)
        return;
    playing = shouldPlay;
    repaint();
}

void PlayButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // Half the height turns the square 34 px button into a circle.
    const float radius = bounds.getHeight() / 2.0f;
    {
        // The inner block ends alphaScope before the focus ring is painted, which keeps the ring
        // out of the dimming of a disabled button.
        const widgets::DisabledAlpha alphaScope (g, *this);
        g.setColour (Palette::panel);
        g.fillRoundedRectangle (bounds, radius);
        widgets::drawSnappedOutline (g, *this, bounds, radius, isHovered() || isPressed() ? Palette::textMuted : Palette::line,
                                     1.0f);
        // Centres a 14 px icon: in the 34 px button it starts 10 px from each edge.
        const auto iconArea = juce::Rectangle<float> ((bounds.getWidth() - 14.0f) / 2.0f,
                                                      (bounds.getHeight() - 14.0f) / 2.0f, 14.0f, 14.0f);
        icons::draw (g, playing ? icons::Id::pause : icons::Id::play, iconArea,
                     isPressed() ? Palette::textSecondary : Palette::text);
    }
    paintFocusRing (g, bounds, radius);
}

//==============================================================================
namespace
{
/** The read-out's text as a read-only accessible value. */
class TimecodeValue : public juce::AccessibilityTextValueInterface
{
public:
    // Keeps a reference, so the Timecode must outlive this object; the text is read afresh on each
    // query rather than stored.
    explicit TimecodeValue (Timecode& t) : timecode (t) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return timecode.getText(); }
    // The interface demands this method; as the value is read-only, the call has no effect.
    void setValueAsString (const juce::String&) override {}

private:
    Timecode& timecode;
};
} // namespace

Timecode::Timecode()
{
    setTitle (text::get (TextId::playbackPosition));
    setHelpText (text::get (TextId::playbackPositionHelp));
    setInterceptsMouseClicks (true, false);
}

// The preferred width does not depend on the text, so a new text needs a repaint but no width
// notification.
void Timecode::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void Timecode::paint (juce::Graphics& g)
{
    // The compact width is 0, which leaves no room for the text; getText() still hands it to
    // accessibility clients.
    if (compact)
        return;
    g.setColour (Palette::text);
    g.setFont (theme::font (13.0f, 400));
    g.drawText (text, getLocalBounds(), juce::Justification::centredLeft, false);
}

std::unique_ptr<juce::AccessibilityHandler> Timecode::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::staticText, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<TimecodeValue> (*this) });
}

//==============================================================================
Transport::Transport()
    : backToStart (icons::Id::backToStart, text::get (TextId::backToStart)),
      loop (icons::Id::loop, text::get (TextId::loop))
{
    backToStart.onClick = [this] { callIfSet (onBackToStart); };
    play.onClick = [this] { callIfSet (onPlay); };
    loop.onClick = [this] { callIfSet (onLoop); };
    addAndMakeVisible (backToStart);
    addAndMakeVisible (play);
    addAndMakeVisible (loop);

    state.backToStartShown = true; // differs from the default, so the first apply takes effect
    setState (TransportState());
}

void Transport::setState (const TransportState& newState)
{
    // Must be read before state is replaced, since getPreferredWidth() computes from state.
    const int widthBefore = getPreferredWidth (compact);
    state = newState;

    backToStart.setVisible (state.backToStartShown);
    play.setVisible (state.playShown);
    loop.setVisible (state.loopShown);
    for (juce::Component* c : { (juce::Component*) &backToStart, (juce::Component*) &play, (juce::Component*) &loop })
        c->setEnabled (state.enabled);

    play.setPlaying (state.playing);
    play.setTitle (text::get (state.playLabelTextId));
    const auto context = keyContext (state.standalone);
    play.setTooltip (text::format (state.playTooltipTextId, { { "key", shortcuts::hintFor (Action::playPause, context) } }));
    loop.setSelected (state.looping);
    backToStart.setTooltip (shortcuts::withKeyHint (text::get (TextId::backToStart), Action::backToStart, context));
    loop.setTooltip (shortcuts::withKeyHint (text::get (state.loopTooltipTextId), Action::toggleLoop, context));

    // JUCE calls resized() by itself only when the size changes, but the set of visible buttons
    // can change within the same bounds.
    resized();
    if (getPreferredWidth (compact) != widthBefore)
        notifyPreferredWidthChanged();
}

// Sums the shown buttons with 3 px between neighbours, whatever the compaction. Standalone gives
// 32 + 3 + 34 + 3 + 32 = 104, ARA with host transport 34 + 3 + 32 = 69, and nothing shown gives 0.
int Transport::getPreferredWidth (bool) const
{
    int width = 0, count = 0;
    const std::pair<bool, int> buttons[] = { { state.backToStartShown, 32 }, { state.playShown, 34 }, { state.loopShown, 32 } };
    for (auto [shown, size] : buttons)
    {
        if (! shown)
            continue;
        width += size + (count > 0 ? 3 : 0);
        ++count;
    }
    return width;
}

// Relies on the visibility set by setState(). A gap is added only after a shown button, so hidden
// ones leave no hole and the row agrees with getPreferredWidth().
void Transport::resized()
{
    SquareRowLayout row { getLocalBounds() };
    if (backToStart.isVisible())
    {
        row.place (backToStart, 32);
        row.gap (3);
    }
    if (play.isVisible())
    {
        row.place (play, 34);
        row.gap (3);
    }
    if (loop.isVisible())
        row.place (loop, 32);
}

//==============================================================================
UtilityButtons::UtilityButtons()
    : help (icons::Id::help, text::get (TextId::help)),
      settings (icons::Id::settings, text::get (TextId::settings)),
      undo (icons::Id::undo, text::get (TextId::undo)),
      redo (icons::Id::redo, text::get (TextId::redo))
{
    help.onClick = [this] { callIfSet (onHelp); };
    settings.onClick = [this] { callIfSet (onSettings); };
    undo.onClick = [this] { callIfSet (onUndo); };
    redo.onClick = [this] { callIfSet (onRedo); };
    for (auto* b : { &help, &settings, &undo, &redo })
    {
        b->setIconScale (utilityIconScale);
        addAndMakeVisible (*b);
    }
    // A default UndoInfo allows neither step, so both buttons start disabled with the generic
    // texts until the first real state.
    setUndoRedo (makeUndoButtonsState (UndoInfo()));
}

void UtilityButtons::setUndoRedo (const UndoButtonsState& newState)
{
    undoRedo = newState;
    undo.setEnabled (undoRedo.canUndo);
    undo.setTitle (undoRedo.undoLabel);
    undo.setTooltip (undoRedo.undoTooltip);
    redo.setEnabled (undoRedo.canRedo);
    redo.setTitle (undoRedo.redoLabel);
    redo.setTooltip (undoRedo.redoTooltip);
}

void UtilityButtons::setSettingsOpen (bool open)
{
    settings.setSelected (open);
}

// Of the four buttons only settings has a hint that depends on the mode. The constructor does not
// set this tooltip, so call this once the mode is known.
void UtilityButtons::setMode (bq_ui::HostMode mode)
{
    settings.setTooltip (shortcuts::withKeyHint (text::get (TextId::settings), Action::openSettings,
                                                 keyContext (mode == bq_ui::HostMode::standalone)));
}

void UtilityButtons::resized()
{
    // Four 32 px squares without gaps fill the 128 px given by getPreferredWidth().
    SquareRowLayout row { getLocalBounds() };
    for (auto* b : { &help, &settings, &undo, &redo })
        row.place (*b, 32);
}
} // namespace bq2::top_bar
