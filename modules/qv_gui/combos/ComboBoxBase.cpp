/*
 * Binds a combo box to a parameter, adds Alt-click reset and wheel stepping, and builds on that a
 * box painted as plain text. attach() fills the items and then hands the selection to a JUCE
 * attachment; detach() undoes both, leaving the box empty for another attach(). Wheel moves end in
 * step(), which sets the selection with a notification so that the attachment can pass it on. The
 * text box chooses its styles through getDrawState(), for measuring as well as for painting.
 */
#include "ComboBoxBase.h"

#include "../helpers/PaletteLookup.h"

namespace qv_gui
{
ComboBoxBase::~ComboBoxBase()
{
    // The attachment refers to this box, so it must go before the box does.
    attachment.reset();
}

void ComboBoxBase::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                           const juce::StringArray& items)
{
    parameter = state.getParameter (parameterId);
    // Items come before the attachment, which selects the parameter's current item as soon as it
    // is made. Ids start at 1 because JUCE keeps 0 for "nothing selected".
    addItemList (items, 1);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterId, *this);
}

void ComboBoxBase::detach()
{
    // With the attachment gone first, clearing the box cannot change the parameter.
    attachment.reset();
    parameter = nullptr;
    clear (juce::sendNotificationAsync);
}

void ComboBoxBase::mouseEnter (const juce::MouseEvent& e)
{
    juce::Component::mouseEnter (e);
    repaint();
}

void ComboBoxBase::mouseExit (const juce::MouseEvent& e)
{
    juce::Component::mouseExit (e);
    repaint();
}

void ComboBoxBase::mouseDown (const juce::MouseEvent& e)
{
    // Both values are normalised, so the default goes to the host unconverted. Returning here
    // keeps the menu closed; without a bound parameter an Alt-click acts like any other.
    if (e.mods.isAltDown() && parameter != nullptr)
    {
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        return;
    }
    juce::ComboBox::mouseDown (e);
}

void ComboBoxBase::mouseUp (const juce::MouseEvent& e)
{
    // Matches mouseDown(): the base class did not see the press, so it does not get the release.
    if (e.mods.isAltDown() && parameter != nullptr)
        return;
    juce::ComboBox::mouseUp (e);
}

void ComboBoxBase::step (int direction)
{
    // Stops at both ends instead of wrapping: with 5 items, a step of 1 from index 4 stays at 4.
    // With nothing selected the index is -1, and a step either way gives 0.
    const int index = juce::jlimit (0, juce::jmax (0, getNumItems() - 1), getSelectedItemIndex() + direction);
    if (getNumItems() > 0)
        setSelectedItemIndex (index, juce::sendNotification);
}

void ComboBoxBase::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    // Component's handler passes the event on to the parent, so a surrounding view can still
    // scroll.
    if (isPopupActive() || e.eventComponent != this || delta == 0.0f)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    if (! wheel.isSmooth)
    {
        // One item per notch, whatever size the system gives a notch.
        const float signedDelta = wheel.isReversed ? delta : -delta;
        // A positive, unreversed delta moves to the previous item; isReversed flips that.
        step (signedDelta > 0.0f ? 1 : -1);
        return;
    }

    // Small smooth movements add up until they make a whole item. From 0, a delta of 0.12 gives
    // 2.4: two steps back, with 0.4 kept for the next event.
    wheelAccumulator += delta * 20.0f;
    while (wheelAccumulator > 1.0f)
    {
        wheelAccumulator -= 1.0f;
        step (-1);
    }
    while (wheelAccumulator < -1.0f)
    {
        wheelAccumulator += 1.0f;
        step (1);
    }
}

TextComboBox::TextComboBox()
{
    backdrop.setTarget (nullptr);
}

TextComboBox::~TextComboBox()
{
    backdrop.setTarget (nullptr);
    // The look-and-feel is a member and dies before the Component base, so the box must let go of
    // it first.
    setLookAndFeel (nullptr);
}

std::unique_ptr<TextComboBox> TextComboBox::create (int variant, const juce::Font& font)
{
    auto box = std::make_unique<TextComboBox>();
    auto colour = [&box] (qv_laf::ColourId id) { return findPaletteColour (*box, id); };
    // The three parts share dim styles; the text part is then recoloured white, and variant 1
    // replaces that with the accent.
    for (auto* style : { &box->prefixStyle, &box->textStyle, &box->suffixStyle })
    {
        *style = qv_laf::makeDimTextStyles (font);
        style->normal.colour = colour (qv_laf::grey2);
        style->hover.colour = colour (qv_laf::grey1);
    }
    box->textStyle.setAll (colour (qv_laf::white));
    if (variant == 1)
    {
        const auto accent = colour (qv_laf::accent1);
        box->textStyle.setAll (accent);
        // The menu takes its highlight colour from the look-and-feel, so this box gets one of its
        // own and leaves other boxes unchanged.
        box->ownLookAndFeel = std::make_unique<qv_laf::QuorvaneLookAndFeel>();
        box->ownLookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId, accent);
        box->setLookAndFeel (box->ownLookAndFeel.get());
    }
    return box;
}

void TextComboBox::setBackgroundVisible (bool visible)
{
    if (visible)
        backdrop.setTarget (this);
    else
    {
        backdrop.setTarget (nullptr);
        backdrop.setVisible (false);
    }
}

qv_laf::InteractionState TextComboBox::getDrawState() const
{
    // An open menu counts as pressed, even when the mouse has moved away. The box's own state goes
    // before its children's, and the first child that is pressed or hovered decides.
    if (isMouseButtonDown (false) || isPopupActive())
        return qv_laf::InteractionState::pressed;
    if (isMouseOver (false))
        return qv_laf::InteractionState::hover;
    for (auto* child : getChildren())
    {
        if (child->isMouseButtonDown (false))
            return qv_laf::InteractionState::pressed;
        if (child->isMouseOver (false))
            return qv_laf::InteractionState::hover;
    }
    return qv_laf::InteractionState::normal;
}

// Fits the current text in the current state, so it can change with the selection or on hover.
int TextComboBox::getIdealWidth() const
{
    const auto state = getDrawState();
    return prefixStyle.get (state).font.getStringWidth (prefix) + textStyle.get (state).font.getStringWidth (getText())
           + suffixStyle.get (state).font.getStringWidth (suffix);
}

// Makes room for the widest item, whichever is selected: a prefix of 10, items of 30 and 50 and a
// suffix of 5 give 65. An empty list leaves prefix plus suffix.
int TextComboBox::getMaxWidth() const
{
    const auto state = getDrawState();
    int widest = 0;
    for (int i = 0; i < getNumItems(); ++i)
        widest = juce::jmax (widest, textStyle.get (state).font.getStringWidth (getItemText (i)));
    return prefixStyle.get (state).font.getStringWidth (prefix) + widest + suffixStyle.get (state).font.getStringWidth (suffix);
}

void TextComboBox::paint (juce::Graphics& g)
{
    // Read once, so that the three parts are drawn in the same state.
    const auto state = getDrawState();
    juce::AttributedString text;
    text.setJustification (getJustificationType());
    prefixStyle.get (state).appendTo (text, prefix);
    textStyle.get (state).appendTo (text, getText());
    suffixStyle.get (state).appendTo (text, suffix);
    text.draw (g, getLocalBounds().toFloat());
}
} // namespace qv_gui
