#pragma once

#include <Brisquel/ui/widgets/base/Widget.h>

#include <optional>
#include <vector>

namespace bq2::widgets
{
/** A small set of mutually exclusive items of which the user picks one, by mouse or arrow
    keys. Subclasses give it a look: a segmented control, tabs or a vertical list. */
class ChoiceStrip : public Widget
{
public:
    struct Item
    {
        juce::String label;
        juce::Colour markerColour;
        bool hasMarker = false;
        bool markerFilled = false;
        /** A short secondary text such as a count. */
        juce::String badge;
        bool enabled = true;
    };

    struct Look
    {
        int itemSize = 26;
        float fontHeight = 12.0f;
        std::optional<juce::Colour> track;
        juce::Colour selectedBackground, selectedText;
        int selectedWeight = 400;
        bool vertical = false;
        std::optional<juce::Colour> selectedOutline, hoverOutline;
        /** Label above a second line holding marker and badge. */
        bool stacked = false;
    };

    /** Called with the new index after a user selection. */
    std::function<void (int)> onChange;

    ChoiceStrip();
    ~ChoiceStrip() override;

    virtual Look getLook() const = 0;

    void setItems (std::vector<Item> newItems);
    const std::vector<Item>& getItems() const noexcept { return items; }
    /** A user selection: ignored when disabled, out of range, unchanged or on a disabled item. */
    void setSelectedIndex (int index);
    /** The model's choice, without notification. */
    void setIndexSilently (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    void setEqualWidths (bool shouldBeEqual);
    void setHighlightedIndex (std::optional<int> index);

    int getPreferredHeight() const;
    int getPreferredWidth() const;
    juce::Rectangle<int> itemBounds (int index) const;
    int itemAt (juce::Point<int> point) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    juce::String getTooltip() override;

private:
    class ItemHandle;

    int padding() const;
    float itemContentWidth (int index, bool selected) const;
    void layoutHandles();
    void paintInline (juce::Graphics& g, const Item& item, juce::Rectangle<float> r, float contentWidth,
                      const Look& look, juce::Colour textColour, const juce::Font& font) const;
    void paintStacked (juce::Graphics& g, const Item& item, juce::Rectangle<float> r, juce::Colour textColour,
                       const juce::Font& font) const;
    int effectiveHoverIndex() const { return highlightedIndex.value_or (hoverIndex); }

    std::vector<Item> items;
    std::vector<std::unique_ptr<ItemHandle>> handles;
    int selectedIndex = 0;
    int hoverIndex = -1;
    bool equalWidths = true;
    std::optional<int> highlightedIndex;
};

/** A horizontal segmented control; style 1 is the small one. */
class Segmented : public ChoiceStrip
{
public:
    Segmented (const juce::String& title, int style = 0);
    Look getLook() const override;
    void setAccentColour (juce::Colour colour);

private:
    int style;
    juce::Colour accentColour;
};

/** Horizontal tabs with a second line for a marker dot and a badge. */
class Tabs : public ChoiceStrip
{
public:
    explicit Tabs (const juce::String& title);
    Look getLook() const override;
};

/** A vertical list, the page list of dialogs. */
class NavList : public ChoiceStrip
{
public:
    explicit NavList (const juce::String& title);
    Look getLook() const override;
};
} // namespace bq2::widgets
