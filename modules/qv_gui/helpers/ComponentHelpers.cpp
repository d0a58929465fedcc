#include "ComponentHelpers.h"

#include <qv_laf/qv_laf.h>
#include <qv_util/logging/Logger.h>

namespace qv_gui
{
void setComponentProperty (juce::Component* component, const juce::Identifier& name, int value)
{
    if (component != nullptr)
        component->getProperties().set (name, value);
}

void setComponentStringProperty (juce::Component* component, const juce::Identifier& name, const juce::String& value)
{
    if (component != nullptr)
        component->getProperties().set (name, value);
}

void setComponentBoolProperty (juce::Component* component, const juce::Identifier& name, bool value)
{
    if (component != nullptr)
        component->getProperties().set (name, value);
}

void setAccessibilityProperties (juce::Component* component, const juce::String& title, const juce::String& description,
                                 juce::Component::FocusContainerType focusContainerType, bool wantsKeyboardFocus)
{
    if (component == nullptr)
        return;
    component->setTitle (title);
    component->setDescription (description);
    component->setFocusContainerType (focusContainerType);
    component->setWantsKeyboardFocus (wantsKeyboardFocus);
}

juce::Rectangle<int> placeHorizontally (juce::Rectangle<int> item, juce::Rectangle<int> area, int flags)
{
    if ((flags & juce::Justification::left) != 0)
        return item.withX (area.getX());
    if ((flags & juce::Justification::right) != 0)
        return item.withX (area.getRight() - item.getWidth());
    return item.withX (area.getX() + (area.getWidth() - item.getWidth()) / 2);
}

juce::Rectangle<int> placeVertically (juce::Rectangle<int> item, juce::Rectangle<int> area, int flags)
{
    if ((flags & juce::Justification::top) != 0)
        return item.withY (area.getY());
    if ((flags & juce::Justification::bottom) != 0)
        return item.withY (area.getBottom() - item.getHeight());
    return item.withY (area.getY() + (area.getHeight() - item.getHeight()) / 2);
}

juce::Rectangle<int> placeInside (juce::Rectangle<int> item, juce::Rectangle<int> area, int flags)
{
    return placeHorizontally (placeVertically (item, area, flags), area, flags);
}

void layoutComponents (juce::Array<juce::Component*>& components, juce::Rectangle<int> area, int gap, int flags, bool vertical)
{
    auto mainSize = [vertical] (const juce::Component& c) { return vertical ? c.getHeight() : c.getWidth(); };
    auto crossSize = [vertical] (const juce::Component& c) { return vertical ? c.getWidth() : c.getHeight(); };

    const int centreMain = vertical ? juce::Justification::verticallyCentred : juce::Justification::horizontallyCentred;
    if ((flags & centreMain) != 0)
    {
        int total = gap, largest = 0;
        for (auto* c : components)
            if (c != nullptr)
            {
                total += gap + mainSize (*c);
                largest = juce::jmax (largest, crossSize (*c));
            }
        const auto group = vertical ? juce::Rectangle<int> (largest, total) : juce::Rectangle<int> (total, largest);
        area = group.withCentre (area.getCentre())
                   .withPosition (area.getX() + (area.getWidth() - group.getWidth()) / 2,
                                  area.getY() + (area.getHeight() - group.getHeight()) / 2);
    }

    auto remaining = area;
    for (auto* c : components)
    {
        if (c == nullptr)
            continue;
        if (vertical)
        {
            remaining.removeFromTop (juce::jmin (gap, remaining.getHeight()));
            const auto slot = remaining.removeFromTop (juce::jmin (remaining.getHeight(), c->getHeight()));
            auto placed = c->getBounds().withY (slot.getY());
            placed = (flags & juce::Justification::verticallyCentred) != 0 ? placed.withY (slot.getY() + (slot.getHeight() - placed.getHeight()) / 2)
                     : (flags & juce::Justification::bottom) != 0 ? placed.withY (slot.getBottom() - placed.getHeight())
                                                                   : placed;
            placed = (flags & juce::Justification::horizontallyCentred) != 0 ? placed.withX (area.getX() + (area.getWidth() - placed.getWidth()) / 2)
                     : (flags & juce::Justification::right) != 0 ? placed.withX (area.getRight() - placed.getWidth())
                                                                  : placed.withX (area.getX());
            c->setBounds (placed);
        }
        else
        {
            remaining.removeFromLeft (juce::jmin (gap, remaining.getWidth()));
            const auto slot = remaining.removeFromLeft (juce::jmin (remaining.getWidth(), c->getWidth()));
            auto placed = c->getBounds().withX (slot.getX());
            placed = (flags & juce::Justification::horizontallyCentred) != 0 ? placed.withX (slot.getX() + (slot.getWidth() - placed.getWidth()) / 2)
                     : (flags & juce::Justification::right) != 0 ? placed.withX (slot.getRight() - placed.getWidth())
                                                                  : placed;
            placed = (flags & juce::Justification::verticallyCentred) != 0 ? placed.withY (area.getY() + (area.getHeight() - placed.getHeight()) / 2)
                     : (flags & juce::Justification::bottom) != 0 ? placed.withY (area.getBottom() - placed.getHeight())
                                                                   : placed.withY (area.getY());
            c->setBounds (placed);
        }
    }
    components.clear();
}

void constrainSize (juce::Component& component, int minWidth, int minHeight, int maxWidth, int maxHeight, bool square)
{
    int w = component.getWidth(), h = component.getHeight();
    if (minWidth > 0)
        w = juce::jmax (minWidth, w);
    if (minHeight > 0)
        h = juce::jmax (minHeight, square ? w : h);
    if (maxWidth > 0)
        w = juce::jmin (w, maxWidth);
    if (maxHeight > 0)
        h = juce::jmin (maxHeight, square ? w : h);
    if (w != component.getWidth() || h != component.getHeight())
        component.setSize (w, h);
}

void constrainPosition (juce::Component& component, int minX, int maxRight, int minY, int maxBottom)
{
    auto b = component.getBounds();
    const int x = b.getX() < minX ? minX : juce::jmin (b.getX(), maxRight - b.getWidth());
    const int y = b.getY() < minY ? minY : juce::jmin (b.getY(), maxBottom - b.getHeight());
    if (x != b.getX() || y != b.getY())
        component.setTopLeftPosition (x, y);
}

juce::Rectangle<int> clampPosition (juce::Rectangle<int> r, int minX, int maxX, int minY, int maxY)
{
    const int x = r.getX() < minX ? minX : juce::jmin (r.getX(), maxX);
    const int y = r.getY() < minY ? minY : juce::jmin (r.getY(), maxY);
    return r.withPosition (x, y);
}

juce::Rectangle<int> getInsetBounds (int margin, const juce::Component& component)
{
    return component.getLocalBounds().reduced (margin);
}

bool hitTestInset (int margin, juce::Rectangle<int> rectangle, int x, int y)
{
    return rectangle.reduced (margin).contains (x, y);
}

void setFontHeight (juce::Graphics& g, float height)
{
    g.setFont (g.getCurrentFont().withHeight (height));
}

void fillDarkBackground (const juce::Component&, juce::Graphics& g)
{
    g.fillAll (qv_laf::getColour (qv_laf::grey6));
}

void fillTranslucentBackground (const juce::Component&, juce::Graphics& g)
{
    g.fillAll (qv_laf::getColour (qv_laf::grey6).withAlpha (0.95f));
}

void drawOuterShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    const juce::Graphics::ScopedSaveState state (g);
    juce::Path outside;
    outside.addRectangle (path.getBounds().expanded (10.0f));
    outside.addPath (path);
    outside.setUsingNonZeroWinding (false);
    g.reduceClipRegion (outside);
    juce::DropShadow (colour, 1, { 0, 1 }).drawForPath (g, path);
}

void drawDeviceIdentifier (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto id = qv_util::getDeviceId();
    if (id.isEmpty())
        return;
    g.setColour (qv_laf::getColour (qv_laf::grey3));
    g.drawText (id.substring (0, 32), area, juce::Justification::centredBottom, true);
}

void addAndShow (juce::Component& child, juce::Component& parent)
{
    parent.addAndMakeVisible (child);
}

juce::Rectangle<int> getCentredSquare (juce::Rectangle<int> r)
{
    const int side = juce::jmin (r.getWidth(), r.getHeight());
    return { r.getX() + r.getWidth() / 2 - side / 2, r.getY() + r.getHeight() / 2 - side / 2, side, side };
}

juce::Rectangle<float> getCentredSquareF (juce::Rectangle<float> r)
{
    const float side = juce::jmin (r.getWidth(), r.getHeight());
    return { r.getX() + r.getWidth() / 2 - side / 2, r.getY() + r.getHeight() / 2 - side / 2, side, side };
}

juce::Rectangle<int> getPanelBounds (const juce::Component& component)
{
    const int w = component.getWidth(), h = component.getHeight();
    int rest = h - h / 3;
    if (rest < 1)
        rest = 0;
    return { (w - 280) / 2, h / 3 + (rest - 80) / 2, 280, 80 };
}

juce::Rectangle<float> getTextInsetBounds (const juce::Component& component)
{
    const auto b = component.getLocalBounds().toFloat();
    return { b.getX() + 12.5f, b.getY() + 4.5f, juce::jmax (0.0f, b.getWidth() - 25.0f), juce::jmax (0.0f, b.getHeight() - 9.0f) };
}

juce::Rectangle<int> getSideInsetBounds (const juce::Component& component)
{
    const auto b = component.getLocalBounds();
    return { b.getX() + 16, b.getY(), juce::jmax (0, b.getWidth() - 32), b.getHeight() };
}

float getTextWidth (const juce::String& text, const juce::Font& font)
{
    if (! text.containsAnyOf ("\r\n"))
        return font.getStringWidthFloat (text);
    return getWidestLineWidth (font, text);
}

float getTextHeight (const juce::Font& font, const juce::String& text)
{
    return font.getHeight() * (float) (text.retainCharacters ("\n").length() + 1);
}

float getWidestLineWidth (const juce::Font& font, const juce::String& text)
{
    float widest = 0.0f;
    for (const auto& line : juce::StringArray::fromLines (text))
        widest = juce::jmax (widest, font.getStringWidthFloat (line));
    return widest;
}

juce::ValueTree getComponentTree (const juce::Component& component)
{
    const auto name = component.getName();
    juce::ValueTree tree (name.isEmpty() ? juce::Identifier ("ComponentTree") : juce::Identifier (name.removeCharacters (" \t\r\n")));
    tree.setProperty ("hasCachedImage", component.getCachedComponentImage() != nullptr, nullptr);
    tree.setProperty ("isVisible", component.isVisible(), nullptr);
    tree.setProperty ("isOpaque", component.isOpaque(), nullptr);
    bool onItself = false, onChildren = false;
    component.getInterceptsMouseClicks (onItself, onChildren);
    tree.setProperty ("isInterceptingMouseClicksOnItself", onItself, nullptr);
    tree.setProperty ("isInterceptingMouseClicksOnChilds", onChildren, nullptr);
    const auto b = component.getBounds();
    tree.setProperty ("bounds", juce::String (b.getX()) + " " + juce::String (b.getY()) + " " + juce::String (b.getWidth()) + " "
                                    + juce::String (b.getHeight()),
                      nullptr);
    for (auto* child : component.getChildren())
        tree.appendChild (getComponentTree (*child), nullptr);
    return tree;
}

juce::MouseEvent withModifiers (const juce::MouseEvent& event, juce::ModifierKeys mask, juce::ModifierKeys newModifiers)
{
    if ((event.mods.getRawFlags() & mask.getRawFlags()) == 0)
        return event;
    return { event.source, event.position, newModifiers, event.pressure, event.orientation, event.rotation, event.tiltX,
             event.tiltY, event.eventComponent, event.originalComponent, event.eventTime, event.mouseDownPosition,
             event.mouseDownTime, event.getNumberOfClicks(), event.mouseWasDraggedSinceMouseDown() };
}

void setBoundsGrown (int margin, juce::Component& component, juce::Rectangle<int> r)
{
    component.setBounds (r.getX() - margin, r.getY() - margin, juce::jmax (0, r.getWidth() + 2 * margin),
                         juce::jmax (0, r.getHeight() + 2 * margin));
}
} // namespace qv_gui
