#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_gui
{
/** A component filled with a colour chosen at random when it is made (layout debugging). */
class RandomColourComponent : public juce::Component
{
public:
    RandomColourComponent();

    juce::Colour getColour() const noexcept { return colour; }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }

private:
    juce::Colour colour;
};

/** Listens to the mouse events of a component and its children and composes a line for each
    ("mouseDown: position(3, 4)"); the line is dropped, as nothing here writes debug output. */
class MouseEventDebugger : public juce::MouseListener
{
public:
    MouseEventDebugger (juce::Component* observed, bool withPositions);
    ~MouseEventDebugger() override;

    /** The line composed for the last event. */
    const juce::String& getLastLine() const noexcept { return lastLine; }

    void mouseMove (const juce::MouseEvent& e) override { compose ("mouseMove", e); }
    void mouseEnter (const juce::MouseEvent& e) override { compose ("mouseEnter", e); }
    void mouseExit (const juce::MouseEvent& e) override { compose ("mouseExit", e); }
    void mouseDown (const juce::MouseEvent& e) override { compose ("mouseDown", e); }
    void mouseDrag (const juce::MouseEvent& e) override { compose ("mouseDrag", e); }
    void mouseUp (const juce::MouseEvent& e) override { compose ("mouseUp", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { compose ("mouseDoubleClick", e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { compose ("mouseWheelMove", e); }

private:
    void compose (const char* name, const juce::MouseEvent& e);

    juce::Component::SafePointer<juce::Component> observed;
    bool withPositions;
    juce::String lastLine;
};

/** A component dragger that can keep its component inside an area. */
class BetterComponentDragger : public juce::ComponentDragger
{
public:
    explicit BetterComponentDragger (juce::Component* toKeepInside) : component (toKeepInside) {}

    void setArea (juce::Rectangle<int> newArea) { area = newArea; }
    /** Moves and shrinks the component into the area; its bounds are set only when they change. */
    void keepInside();

private:
    juce::Rectangle<int> area;
    juce::Component* component;
};

/** A box centred on a point whose width and height share twice its size by a ratio. */
struct CentredBounds
{
    CentredBounds (juce::Point<float> centre, float size);

    void setCentre (juce::Point<float> newCentre);
    void setSize (float newSize);
    /** Clamped to 0.01 .. 0.99. */
    void setRatio (float newRatio);
    void update();

    juce::Point<float> centre;
    float size;
    juce::Rectangle<float> bounds;
    float ratio = 0.5f;
};
} // namespace qv_gui
