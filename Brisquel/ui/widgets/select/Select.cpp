/*
 * Draws a drop-down field and a key cap, and turns mouse, keyboard and screen reader input into a
 * choice. A release inside the field, an activation key and the accessibility actions lead to
 * showMenu, whose asynchronous result returns through setSelectedIndex; the arrow, Home and End
 * keys go there directly. That method is the one place that fires onChange, while setItems and
 * setIndexSilently change the same index without it.
 */
#include "Select.h"

#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/icons/Icons.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/textfield/TextField.h>

namespace bq2::widgets
{
using theme::Palette;

namespace
{
constexpr float cornerRadius = 6.0f;
constexpr int textInset = 8;

juce::Font selectFont()
{
    return theme::font (13.0f, 400);
}

juce::Font keyHintFont()
{
    return theme::font (10.0f, 400);
}

float chevronWidth()
{
    return icons::entry (icons::Id::chevronDown).viewWidth;
}

// Rounds the text width up and adds 8 px, but never goes below 16: a text 5.2 wide gives 6 + 8 =
// 14, so 16.
int keyHintWidth (const juce::String& text)
{
    return juce::jmax ((int) std::ceil (theme::textWidth (keyHintFont(), text)) + 8, 16);
}

/** Reports the chosen text; a screen reader cannot change it. */
class SelectValueInterface : public juce::AccessibilityTextValueInterface
{
public:
    explicit SelectValueInterface (Select& s) : select (s) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return select.getSelectedText(); }
    void setValueAsString (const juce::String&) override {}

private:
    Select& select;
};
} // namespace

Select::Select (const juce::String& title) : look (TextField::sharedThemeLookAndFeel())
{
    setTitle (title);
    setMouseClickGrabsKeyboardFocus (true);
    setSize (130, 28);
}

Select::~Select() = default;

// With index 4, a new list of three gives 2. An index of -1 becomes 0, so the first non-empty list
// selects its first item.
void Select::setItems (const juce::StringArray& texts)
{
    items = texts;
    selectedIndex = items.isEmpty() ? -1 : juce::jlimit (0, items.size() - 1, selectedIndex);
    repaint();
}

void Select::setSelectedIndex (int index)
{
    if (! isEnabled() || index < 0 || index >= items.size() || index == selectedIndex)
        return;
    // The index is stored before anyone is told, so both the screen reader and onChange read the
    // new choice.
    selectedIndex = index;
    repaint();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    if (onChange != nullptr)
        onChange (index);
}

// Unlike a user choice, this also works while disabled. It refuses -1, so it cannot clear the
// choice.
void Select::setIndexSilently (int index)
{
    if (index < 0 || index >= items.size())
        return;
    selectedIndex = index;
    repaint();
}

juce::String Select::getSelectedText() const
{
    return juce::isPositiveAndBelow (selectedIndex, items.size()) ? items[selectedIndex] : juce::String();
}

// The 24 is the two 8 px insets plus the 8 px gap that paint keeps before the chevron. A widest
// text of 100.4 and a chevron of 10 give 111 + 24 = 135.
int Select::getPreferredWidth() const
{
    float widest = 0.0f;
    for (const auto& item : items)
        widest = juce::jmax (widest, theme::textWidth (selectFont(), item));
    return juce::jmax ((int) std::ceil (widest + chevronWidth()) + 24, 130);
}

void Select::showMenu()
{
    if (! isEnabled() || items.isEmpty() || ! isShowing())
        return;

    juce::PopupMenu menu;
    menu.setLookAndFeel (look.get());
    // Item ids start at 1 because JUCE reports 0 when the menu is dismissed; the callback
    // subtracts the 1 again.
    for (int i = 0; i < items.size(); ++i)
        menu.addItem (i + 1, items[i], true, i == selectedIndex);

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withItemThatMustBeVisible (selectedIndex + 1);
    // The menu outlives this call, so the callback holds a SafePointer that turns null if the
    // field is deleted meanwhile. setSelectedIndex checks the range again, which covers a list
    // that shrank while the menu was open.
    menu.showMenuAsync (options,
                        [safe = juce::Component::SafePointer<Select> (this)] (int result)
                        {
                            if (safe != nullptr && result > 0)
                                safe->setSelectedIndex (result - 1);
                        });
}

void Select::paint (juce::Graphics& g)
{
    const DisabledAlpha faded (g, *this);
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (Palette::well);
    g.fillRoundedRectangle (bounds, cornerRadius);
    drawSnappedOutline (g, *this, bounds, cornerRadius, isHovered() || isPressed() ? Palette::textMuted : Palette::lineStrong,
                        1.0f);

    auto textWidth = (float) juce::jmax (getWidth() - 2 * textInset, 0);
    const auto& chevron = icons::entry (icons::Id::chevronDown);
    const auto area = juce::Rectangle<float> ((float) textInset, 0.0f, textWidth, (float) getHeight());
    icons::draw (g, icons::Id::chevronDown,
                 juce::Rectangle<float> (chevron.viewWidth, chevron.viewHeight)
                     .withPosition (area.getRight() - chevron.viewWidth, area.getCentreY() - chevron.viewHeight * 0.5f),
                 Palette::textMuted);
    // A field 130 wide starts at 114; a chevron of 10 and the gap of 8 leave 96. In a narrow field
    // jmin limits the gap to what is left, so the text width ends at 0 rather than below.
    textWidth -= chevron.viewWidth;
    textWidth -= juce::jmin (textWidth, 8.0f);

    drawText (g, getSelectedText(), area.withWidth (juce::jmax (textWidth, 0.0f)), selectFont(),
              isPressed() ? Palette::textSecondary : Palette::text, juce::Justification::centredLeft);
    paintFocusRing (g, bounds, cornerRadius);
}

void Select::mouseUp (const juce::MouseEvent& e)
{
    if (releasedInside (e))
        showMenu();
}

bool Select::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! isEnabled() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();
    // Steps past either end do not wrap: setSelectedIndex ignores -1 and items.size(), yet the key
    // still counts as used.
    if (code == juce::KeyPress::endKey)
        setSelectedIndex (items.size() - 1);
    else if (code == juce::KeyPress::homeKey)
        setSelectedIndex (0);
    else if (code == juce::KeyPress::upKey)
        setSelectedIndex (selectedIndex - 1);
    else if (code == juce::KeyPress::downKey)
        setSelectedIndex (selectedIndex + 1);
    else if (isActivationKey (key))
        showMenu();
    else
        return false;
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> Select::createAccessibilityHandler()
{
    auto open = [this] { showMenu(); };
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press, open)
            .addAction (juce::AccessibilityActionType::showMenu, open),
        juce::AccessibilityHandler::Interfaces { std::make_unique<SelectValueInterface> (*this) });
}

KeyHint::KeyHint (const juce::String& t) : text (t)
{
    setTitle (text);
    // Clicks pass through to whatever lies beneath the cap.
    setInterceptsMouseClicks (false, false);
    setSize (keyHintWidth (text), 16);
}

void KeyHint::setText (const juce::String& t)
{
    text = t;
    setTitle (text);
    repaint();
}

int KeyHint::getPreferredWidth() const
{
    return keyHintWidth (text);
}

void KeyHint::paint (juce::Graphics& g)
{
    // The cap stays 16 px high and centred even when the component is taller.
    const auto cap = getLocalBounds().toFloat().withSizeKeepingCentre ((float) getWidth(), 16.0f);
    drawSnappedOutline (g, *this, cap, 3.0f, Palette::lineKey, 1.0f);
    g.setColour (Palette::textMuted);
    g.setFont (keyHintFont());
    g.drawText (text, cap, juce::Justification::centred, false);
}

std::unique_ptr<juce::AccessibilityHandler> KeyHint::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}
} // namespace bq2::widgets
