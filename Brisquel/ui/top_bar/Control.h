#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bq2::top_bar
{
/** The base of every top-bar control: a preferred width per presentation, and a compact
    presentation that only the owner switches. [message thread] */
class Control : public juce::Component
{
public:
    /** Called whenever the preferred width may have changed; the row assigns it. */
    std::function<void()> onPreferredWidthChanged;

    /** Written by the owner only, which then calls compactChanged. */
    bool compact = false;

    virtual int getPreferredWidth (bool compactWidth) const = 0;
    virtual void compactChanged()
    {
        resized();
        repaint();
    }

protected:
    void notifyPreferredWidthChanged()
    {
        if (onPreferredWidthChanged != nullptr)
            onPreferredWidthChanged();
    }
};

/** Places square buttons of the given sizes from the left, each centred vertically; a button
    that does not fit keeps its size and overhangs evenly on what is left. */
struct SquareRowLayout
{
    juce::Rectangle<int> area;
    int x = area.getX();

    int remaining() const { return juce::jmax (0, area.getRight() - x); }

    void place (juce::Component& c, int size)
    {
        const int take = juce::jmin (size, remaining());
        const int shortfall = size - take;
        c.setBounds (x - shortfall / 2, area.getY() + (area.getHeight() - size) / 2, size, size);
        x += take;
    }

    void gap (int width) { x += juce::jmin (width, remaining()); }
};
} // namespace bq2::top_bar
