/*
 * Lets one slider control whichever of several parameters its menu selects, and draws it as text
 * or as a ring. setAttachments() fills the box and watches the choice parameter; a change there
 * leads to updateSelection(), which takes the new label and rebinds the slider. Mouse handling
 * separates a plain click, which opens or closes the menu, from a drag, which JUCE's slider
 * handles. With a single parameter there is no menu, and a double-click opens a field for typing
 * the value. Old attachments are dropped before new ones are made, so that rebinding does not
 * write into the previous parameter.
 */
#include "ComboSlider.h"

#include "../helpers/PaletteLookup.h"
#include "../sliders/Slider.h"
#include "../text/TextEditor.h"

#include <qv_laf/qv_laf.h>

namespace qv_gui
{
ComboSlider::CComboBox::CComboBox()
{
    // The box lies over the slider, so it must let the mouse through for clicks and drags to reach
    // the slider.
    setInterceptsMouseClicks (false, false);
    setScrollWheelEnabled (true);
}

ComboSlider::ComboSlider()
{
    setRotaryParameters (3.9269f, 4.7123f, true);
    setSliderStyle (RotaryVerticalDrag);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    setNumDecimalPlacesToDisplay (2);
    setBufferedToImage (true);
    // The number is the drag distance for the full range, so a larger one makes the slider slower:
    // 250 pixels become 375.
    setMouseDragSensitivity (juce::roundToInt (getMouseDragSensitivity() * 1.5));
    // Holding Shift or Ctrl during a drag swaps to velocity mode. mouseUp() does not open the menu
    // while either is held.
    setVelocityModeParameters (1.0, 1, 0.0, true,
                               (juce::ModifierKeys::Flags) (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier));
    addAndMakeVisible (comboBox);
    comboBox.addListener (this);
}

ComboSlider::~ComboSlider()
{
    // Teardown runs from what calls back into this object to what it uses: the popup's callbacks
    // and the choice listener go before the slider attachment, which updateSelection() could
    // otherwise create again.
    comboBox.removeListener (this);
    valueInputPopup.reset();
    choiceListener.reset();
    comboAttachment.reset();
    sliderAttachment.reset();
}

juce::String ComboSlider::toMenuText (const juce::String& itemText)
{
    // Blanks are doubled before line breaks become blanks, so a single blank in the menu can only
    // be a former line break: "Low Cut\nFreq" turns into "Low  Cut Freq".
    return itemText.replace (" ", "  ").replace ("\n", " ");
}

juce::String ComboSlider::toLabel (const juce::String& menuText)
{
    // The marker protects the doubled blanks while single ones become line breaks, which gives
    // "Low Cut\nFreq" back. Done without it, each doubled blank would turn into two line breaks.
    return menuText.replace ("  ", "_:_").replace (" ", "\n").replace ("_:_", " ");
}

void ComboSlider::setAttachments (const juce::String& choiceParameterId, const juce::StringArray* itemTexts,
                                  const juce::StringArray* names, const juce::StringArray& ids,
                                  juce::AudioProcessorValueTreeState& newState)
{
    state = &newState;
    // The listener and the box attachment go before the box is cleared, so that clearing does not
    // reach the old choice parameter.
    choiceListener.reset();
    comboAttachment.reset();
    comboBox.clear (juce::sendNotificationAsync);
    parameterIds = ids;

    if (choiceParameterId.isNotEmpty())
    {
        // Menu item i stands for parameterIds[i], so the item texts and the ids must be in the
        // same order.
        if (names != nullptr)
            itemNames = *names;
        if (itemTexts != nullptr)
            for (int i = 0; i < itemTexts->size(); ++i)
                comboBox.addItem (toMenuText ((*itemTexts)[i]), i + 1);
        // Made after the items are in, because it selects the parameter's current item at once.
        comboAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (newState, choiceParameterId, comboBox);
        if (auto* choice = newState.getParameter (choiceParameterId))
            choiceListener = std::make_unique<juce::ParameterAttachment> (*choice, [this] (float index)
            {
                // Parameter listeners are called last-registered first, so the box's own
                // attachment may not have moved yet: take the index from the parameter.
                comboBox.setSelectedItemIndex (juce::roundToInt (index), juce::dontSendNotification);
                updateSelection();
            }, nullptr);
        // The listener reports later changes only, so the first binding is made here.
        updateSelection();
        return;
    }

    // A hidden box also tells mouseUp() that there is no menu to open.
    comboBox.setVisible (false);
    if (parameterIds.size() == 1)
    {
        // Assigning alone would build the new attachment while the old one still listened, and the
        // new range and value would reach the old parameter.
        sliderAttachment.reset();
        sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (newState, parameterIds[0], *this);
    }
}

void ComboSlider::setAttachment (juce::AudioProcessorValueTreeState& newState, const juce::String& parameterId,
                                 const juce::String& newLabel)
{
    // The path without a choice leaves the label alone, so it is set separately.
    setAttachments ({}, nullptr, nullptr, juce::StringArray { parameterId }, newState);
    label = newLabel;
}

void ComboSlider::updateSelection()
{
    if (state == nullptr)
        return;
    const int index = comboBox.getSelectedItemIndex();
    // An index outside the id list, such as -1 with nothing selected, gives no id.
    const auto id = juce::isPositiveAndBelow (index, parameterIds.size()) ? parameterIds[index] : juce::String();
    label = toLabel (comboBox.getItemText (index));
    // Dropped before the new one is made, so the slider's jump to the new parameter's range and
    // value is not sent to the old one.
    sliderAttachment.reset();
    // An id the state does not know leaves the slider unbound.
    if (state->getParameter (id) != nullptr)
        sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*state, id, *this);
    repaint();
}

void ComboSlider::comboBoxChanged (juce::ComboBox*)
{
    if (comboBox.onChange)
        comboBox.onChange();
}

void ComboSlider::mouseEnter (const juce::MouseEvent& e)
{
    // Remembers a menu that is already open, so that the next plain click closes it instead of
    // opening it again.
    menuWasOpen = comboBox.isPopupActive();
    hovered = true;
    juce::Slider::mouseEnter (e);
}

void ComboSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! isHostThatBreaksUnboundedDrags())
        e.source.enableUnboundedMouseMovement (true, false);
    juce::Slider::mouseDown (e);
}

void ComboSlider::mouseDrag (const juce::MouseEvent& e)
{
    // A drag means the user is setting the value, so the next click starts afresh and opens the
    // menu.
    menuWasOpen = false;
    juce::Slider::mouseDrag (e);
}

void ComboSlider::mouseUp (const juce::MouseEvent& e)
{
    // A click counts as plain when there was no drag, the box is visible and Shift, Ctrl and Alt
    // are up.
    const bool plainClick = ! e.mouseWasDraggedSinceMouseDown() && comboBox.isVisible()
                            && ! (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown());
    if (plainClick)
    {
        if (menuWasOpen)
        {
            comboBox.hidePopup();
            menuWasOpen = false;
            return;
        }
        // Ends the slider's hover so that its value bubble does not stay up beside the menu. The
        // qualified call bypasses overrides, so TextComboSlider keeps its hovered look.
        juce::Slider::mouseExit (e);
        comboBox.showPopup();
        menuWasOpen = true;
    }
    if (! juce::PluginHostType().isLogic())
        e.source.enableUnboundedMouseMovement (false);
    juce::Slider::mouseUp (e);
}

void ComboSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // With several parameters a click already belongs to the menu.
    if (parameterIds.size() == 1)
        showValueInputPopup();
}

void ComboSlider::resized()
{
    // The box paints nothing, so its bounds serve to place the menu. At a height of 100 it starts
    // at y 59 and ends at 85; at 30 or less it starts at -11.
    comboBox.setBounds (0, juce::jmax (0, getHeight() - 30) - 11, getWidth(), 26);
}

void ComboSlider::commitTypedValue()
{
    if (valueInputPopup == nullptr)
        return;
    const auto value = typedValueInRange (*this, valueInputPopup->getText());
    // An unchanged value is not sent again.
    if (value != getValue())
        setValue (value, juce::sendNotificationAsync);
}

void ComboSlider::showValueInputPopup()
{
    valueInputPopup.reset();
    // The popup must not be destroyed inside its own callback, so deletion is posted to the
    // message loop. The safe pointer covers a slider that is deleted before the message arrives.
    valueInputPopup = std::make_unique<InputFieldPopup> (
        getTextFromValue (getValue()), *this, [this] { commitTypedValue(); },
        [this] { juce::MessageManager::callAsync ([safe = SafePointer<ComboSlider> (this)] {
                     if (safe != nullptr)
                         safe->valueInputPopup.reset();
                 }); },
        -1, -1, std::make_unique<juce::TextEditor>());
    valueInputPopup->show();
}

void TextComboSlider::setFontHeights (float valueHeight, float labelHeight, float growth)
{
    valueFontHeight = valueHeight;
    labelFontHeight = labelHeight;
    hoverGrowth = growth;
    repaint();
}

float TextComboSlider::heightToPoints() const
{
    auto typeface = const_cast<TextComboSlider*> (this)->getLookAndFeel().getTypefaceForFont (juce::Font());
    const float f = typeface != nullptr ? typeface->getHeightToPointsFactor() : 1.0f;
    // Callers divide by this factor, so zero or less is replaced by 1.
    return f > 0.0f ? f : 1.0f;
}

void TextComboSlider::placeAt (int x, int bottom, float valueHeight, float labelHeight)
{
    valueFontHeight = valueHeight;
    labelFontHeight = labelHeight;
    hoverGrowth = 3.0f;
    // Leaves room for the value at its hovered size and two label lines: 20 + 3 + 24 at a factor
    // of 0.8 gives 58. The width comes from preferredWidth, which must be set beforehand.
    const int height = (int) ((valueHeight + hoverGrowth + 2.0f * labelHeight) / heightToPoints());
    setBounds (x, bottom - height, juce::roundToInt (preferredWidth), height);
}

void TextComboSlider::resized()
{
    // The box covers the whole slider, so the menu opens against its full bounds.
    comboBox.setBounds (getLocalBounds());
}

void TextComboSlider::mouseExit (const juce::MouseEvent& e)
{
    // ComboSlider::mouseEnter() sets this flag. The slider is buffered to an image, so the repaint
    // is needed to draw the value at its normal size again.
    hovered = false;
    ComboSlider::mouseExit (e);
    repaint();
}

void TextComboSlider::paint (juce::Graphics& g)
{
    const auto valueText = getTextFromValue (getValue());
    // One line more than there are line breaks: "Low Cut\nFreq" has 2. On hover it is the value's
    // font that grows; the label keeps its size.
    const int lines = 1 + label.retainCharacters ("\n").length();
    paintLabelAndValue (g, hasChoice(), label, labelFontHeight, lines, valueText, valueFontHeight + (hovered ? hoverGrowth : 0.0f));
}

void TextComboSlider::paintLabelAndValue (juce::Graphics& g, bool showArrow, const juce::String& labelText, float labelHeight,
                                          int lines, const juce::String& valueText, float valueHeight)
{
    const auto labelFont = g.getCurrentFont().withHeight (labelHeight);
    const auto valueFont = g.getCurrentFont().withHeight (valueHeight);
    const float f = heightToPoints();
    // Label and value form one block, centred vertically. Two label lines of 12 at a factor of 0.8
    // take 30 and a value of 20 takes 25, so in a height of 100 the label starts at y 23 and the
    // value at 53.
    const int labelBlock = juce::roundToInt (labelHeight / f * (float) lines);
    const int total = juce::roundToInt (valueHeight / f + (float) labelBlock);
    float widest = 0.0f;
    for (const auto& line : juce::StringArray::fromLines (labelText))
        widest = juce::jmax (widest, (float) labelFont.getStringWidth (line));

    juce::Image image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    const int y0 = getHeight() / 2 - total / 2;
    const int labelRows = juce::jmin (total, labelBlock);
    {
        // The inner scope ends this context before the image is used below.
        juce::Graphics ig (image);
        ig.setColour (findColour (juce::Slider::textBoxTextColourId));
        ig.setFont (labelFont);
        ig.drawFittedText (labelText, 0, y0, getWidth(), labelRows, juce::Justification::centredBottom, lines, 0.0f);
        ig.setFont (valueFont);
        ig.drawFittedText (valueText, 0, y0 + labelRows, getWidth(), total - labelRows, juce::Justification::centredTop, 1);
        if (showArrow)
        {
            const float cx = (float) juce::roundToInt ((float) getWidth() / 2.0f - widest / 2.0f) - 12.0f;
            drawComboDropdownArrow (ig, { cx, (float) y0 + (float) labelRows / 2.0f }, 6.5f + (hovered ? 1.0f : 0.0f));
        }
    }
    qv_laf::drawImageWithShadow (g, image, 17);
}

void drawComboDropdownArrow (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    juce::Path triangle;
    // Starting at pi puts the first corner straight down, as JUCE measures angles clockwise from
    // the top.
    triangle.addPolygon (centre, 3, radius, juce::MathConstants<float>::pi);
    g.fillPath (triangle.createPathWithRoundedCorners (3.0f));
}

RotaryComboSlider::RotaryComboSlider()
    : mouseOver (30)
{
    mouseOver.setComponents ({ this });
    mouseOver.setRampLength (0.25f);
    setColour (knobColourId, findPaletteColour (*this, qv_laf::grey5));
    setColour (secondaryColourId, findPaletteColour (*this, qv_laf::grey4));
    setColour (valueColourId, findPaletteColour (*this, qv_laf::white));
}

void RotaryComboSlider::setShape (float newSize, float thickness, float radius)
{
    size = newSize;
    ringThickness = thickness;
    arrowRadius = radius;
}

float RotaryComboSlider::getValueRingEnd() const
{
    // Uses the slider's own mapping, skew included, so the ring matches its travel: halfway gives
    // 3.7001 + 2.5761, about 6.2762. The cast is there because that mapping is not a const method.
    return ringStart + ringSweep * (float) const_cast<RotaryComboSlider*> (this)->valueToProportionOfLength (getValue());
}

bool RotaryComboSlider::hitTest (int x, int y)
{
    // At a width of 60, x from 5 to 54 counts as a hit.
    return getLocalBounds().reduced (margin).contains (x, y);
}

void RotaryComboSlider::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().reduced (margin).toFloat();
    const float e = juce::jmax (0.0f, area.getWidth()), h = juce::jmax (0.0f, area.getHeight());
    const auto centre = area.getCentre();
    const float d = juce::jmin (e, h), r0 = d / 2.0f;
    const float hover = mouseOver.getValue();
    // On hover the ring grows outwards into the margin while the disc keeps its size. At 60 by 60
    // and a thickness of 3, the radius goes from 25 to 28, still within the 30 available.
    const float r = r0 + hover * ringThickness;
    if (r <= 0.0f)
        return;

    juce::Image image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    {
        juce::Graphics ig (image);
        ig.setColour (findColour (knobColourId));
        ig.fillEllipse (juce::Rectangle<float> (d, d).withCentre (centre));

        const auto square = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);
        auto ringWithCaps = [&] (float endAngle, float innerProportion, float capDiameter)
        {
            juce::Path ring;
            ring.addPieSegment (square, ringStart, endAngle, innerProportion);
            // The caps sit on the middle of the band: with r at 25 and a thickness of 3, at 23.5.
            // Their diameter equals the thickness, which rounds both ends.
            const float capRadius = r - (r * (1.0f - innerProportion)) / 2.0f;
            for (float angle : { ringStart, endAngle })
            {
                const auto point = centre.getPointOnCircumference (capRadius, angle);
                ring.addEllipse (juce::Rectangle<float> (capDiameter, capDiameter).withCentre (point));
            }
            return ring;
        };
        ig.setColour (findPaletteColour (*this, qv_laf::grey2).withAlpha (0.12f));
        // The faint track covers the full sweep at half the thickness and shares its outer edge
        // with the value ring, which is drawn over it.
        ig.fillPath (ringWithCaps (ringStart + ringSweep, 1.0f - (ringThickness / 2.0f) / r, ringThickness / 2.0f));
        ig.setColour (findColour (valueColourId));
        ig.fillPath (ringWithCaps (getValueRingEnd(), 1.0f - ringThickness / r, ringThickness));
    }
    qv_laf::drawImageWithShadow (g, image, 17);

    // From here on drawing goes straight to g, so the label and arrow get no shadow.
    g.setColour (findColour (valueColourId));
    g.setFont (qv_laf::getPresetFont (2));
    g.drawFittedText (label, juce::Rectangle<float> (d, d).withCentre (centre).toNearestInt(), juce::Justification::centred, 2, 0.0f);

    if (hasChoice())
    {
        // Between the two ends of the open ring, at the bottom.
        const auto a = centre.getPointOnCircumference (r, ringStart);
        const auto b = centre.getPointOnCircumference (r, ringStart + ringSweep);
        drawComboDropdownArrow (g, (a + b) / 2.0f, arrowRadius + (isMouseOver() ? 1.0f : 0.0f));
    }
}

void RotaryComboSlider::showValueInputPopup()
{
    // Turns the value bubble off while the user types; onHide turns it back on.
    setPopupDisplayEnabled (false, false, nullptr, 2000);
    auto editor = TextEditor::create();
    // Ownership moves into the popup below, so this plain pointer is kept for styling the editor
    // and is valid while the popup lives.
    auto* editorPointer = editor.get();
    valueInputPopup.reset();
    valueInputPopup = std::make_unique<InputFieldPopup> (
        getTextFromValue (getValue()), *this, [this] { commitTypedValue(); },
        [this] { juce::MessageManager::callAsync ([safe = SafePointer<ComboSlider> (this)] {
                     // The cast gives null if the slider is gone. It is also needed for access,
                     // since a protected member can be reached here only through this class's own
                     // type.
                     if (auto* s = dynamic_cast<RotaryComboSlider*> (safe.getComponent()))
                         s->valueInputPopup.reset();
                 }); },
        -1, -1, std::move (editor));
    valueInputPopup->onHide = [this] { setPopupDisplayEnabled (true, true, getTopLevelComponent(), 2000); };
    editorPointer->applyFontToAllText (qv_laf::getPresetFont (2), true);
    editorPointer->setJustification (juce::Justification::centred);
    valueInputPopup->show();
}

void RotaryComboSlider::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    // The bubble's parent is the top-level component, which can change with the hierarchy, so it
    // is set again here. Without a parent there is nothing to attach it to.
    if (getParentComponent() != nullptr)
        setPopupDisplayEnabled (true, true, getTopLevelComponent(), 2000);
}
} // namespace qv_gui
