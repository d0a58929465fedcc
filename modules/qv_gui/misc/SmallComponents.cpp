#include "SmallComponents.h"

namespace qv_gui
{
RandomColourComponent::RandomColourComponent()
{
    auto& random = juce::Random::getSystemRandom();
    colour = juce::Colour ((juce::uint8) random.nextInt (255), (juce::uint8) random.nextInt (255),
                           (juce::uint8) random.nextInt (255), 1.0f);
}

MouseEventDebugger::MouseEventDebugger (juce::Component* c, bool positions)
    : observed (c), withPositions (positions)
{
    if (c != nullptr)
        c->addMouseListener (this, true);
}

MouseEventDebugger::~MouseEventDebugger()
{
    if (auto* c = observed.getComponent())
        c->removeMouseListener (this);
}

void MouseEventDebugger::compose (const char* name, const juce::MouseEvent& e)
{
    lastLine = name;
    if (withPositions)
        lastLine << ": position(" << e.getPosition().x << ", " << e.getPosition().y << ")";
}

void BetterComponentDragger::keepInside()
{
    if (component == nullptr)
        return;
    const auto b = component->getBounds();
    const int w = juce::jmin (b.getWidth(), area.getWidth());
    const int h = juce::jmin (b.getHeight(), area.getHeight());
    const int x = juce::jlimit (area.getX(), area.getX() + juce::jmax (area.getWidth() - b.getWidth(), 0), b.getX());
    const int y = juce::jlimit (area.getY(), area.getY() + juce::jmax (area.getHeight() - b.getHeight(), 0), b.getY());
    const juce::Rectangle<int> kept (x, y, w, h);
    if (kept != b)
        component->setBounds (kept);
}

CentredBounds::CentredBounds (juce::Point<float> c, float s)
    : centre (c), size (s)
{
    update();
}

void CentredBounds::setCentre (juce::Point<float> newCentre)
{
    centre = newCentre;
    update();
}

void CentredBounds::setSize (float newSize)
{
    size = newSize;
    update();
}

void CentredBounds::setRatio (float newRatio)
{
    ratio = juce::jlimit (0.01f, 0.99f, newRatio);
    update();
}

void CentredBounds::update()
{
    bounds = { centre.x - ratio * size, centre.y - (1.0f - ratio) * size, 2.0f * size * ratio, 2.0f * size * (1.0f - ratio) };
}
} // namespace qv_gui
