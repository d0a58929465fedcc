#pragma once

#include <Brisquel/ui/theme/icons/Icons.h>
#include <Brisquel/ui/widgets/base/Widget.h>

#include <optional>

namespace bq2::widgets
{
/** Click handling, the selection flag and keyboard activation shared by the push buttons. */
class ButtonBase : public Widget
{
public:
    std::function<void()> onClick;

    /** Calls onClick when enabled. */
    void click();
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    bool selected = false;
};

/** Colours and weight of a button in one state. */
struct ButtonStyle
{
    juce::Colour background, border;
    float borderWidth = 0.0f;
    juce::Colour text;
    int fontWeight = 500;
};

/** The kinds of Button: 0 standard, 1 outlined accent, 2 filled accent, 3 quiet, 4 sunken;
    any other number looks standard. */
ButtonStyle buttonStyle (int kind, bool hovered, bool pressed, bool selected);

/** A text button with an optional muted prefix and leading and trailing icons. */
class Button : public ButtonBase
{
public:
    struct TextStyle
    {
        juce::Colour colour;
        int weight = 600;
    };

    Button (const juce::String& text, int kind = 0);

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setPrefix (const juce::String& newPrefix);
    void setKind (int newKind);
    void setLeadingIcon (std::optional<icons::Id> icon);
    void setTrailingIcon (std::optional<icons::Id> icon);
    void setTextStyle (std::optional<TextStyle> style);
    void setPadding (int newPadding);

    int getPreferredWidth() const;
    bool isTruncated() const { return getWidth() < getPreferredWidth(); }

    /** The owner's tooltip; a truncated button without one shows its full title instead. */
    void setTooltip (const juce::String& newTooltip) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String accessibleTitle() const;
    void updateTitleAndTooltip();
    void updateTooltip();
    int weight() const;
    float extrasWidth (const juce::Font& font) const;

    juce::String text, prefix;
    int kind = 0;
    std::optional<icons::Id> leadingIcon, trailingIcon;
    std::optional<TextStyle> textStyle;
    int padding = 12;
    juce::String explicitTooltip;
};

/** A 32 x 32 button showing one icon. */
class IconButton : public ButtonBase
{
public:
    IconButton (icons::Id icon, const juce::String& title);

    void setIcon (icons::Id newIcon);
    void setAccentColour (juce::Colour colour);
    void setIconScale (float scale);
    void setOutlined (bool shouldBeOutlined);

    void paint (juce::Graphics& g) override;

private:
    icons::Id icon;
    juce::Colour accentColour;
    float iconScale = 1.0f;
    bool outlined = false;
};
} // namespace bq2::widgets
