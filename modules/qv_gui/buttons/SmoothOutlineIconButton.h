#pragma once

#include "ButtonBase.h"
#include "SmoothOutlineComponent.h"

namespace qv_gui
{
/** A smooth-outline button showing an icon tinted from grey towards white as it fades in. */
class SmoothOutlineIconButton : public SmoothOutlineComponent<juce::TextButton>
{
public:
    SmoothOutlineIconButton() = default;

    void setIcon (const juce::Image& image) { icon = image; repaint(); }
    const juce::Image& getIcon() const noexcept { return icon; }

    void paintContent (juce::Graphics&) override;

private:
    juce::Image icon;
};

/** Undo (icon 21) and redo (icon 22), at 20 pixels. */
class UndoButton : public SmoothOutlineIconButton
{
public:
    UndoButton();
};

class RedoButton : public SmoothOutlineIconButton
{
public:
    RedoButton();
};

/** The smooth outline around the toolkit's plain button base. */
using SmoothOutlineButton = SmoothOutlineComponent<ButtonBase>;
} // namespace qv_gui
