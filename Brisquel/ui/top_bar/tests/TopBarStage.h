#pragma once

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace top_bar_test
{
/** A window content with a manual animation clock, so that popovers open without waiting. */
struct Stage : juce::Component, bq2::widgets::MotionRoot
{
    Stage (int width = 1280, int height = 480)
    {
        clock.setClock (10.0);
        setSize (width, height);
    }
    bq2::motion::Animator& animator() override { return clock; }
    void paint (juce::Graphics& g) override { g.fillAll (bq2::theme::Palette::window); }
    void place (juce::Component& c, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (c);
        c.setBounds (bounds);
    }
    /** Runs the animations to their end. */
    void settle() { clock.advanceClock (1.0); }

    bq2::motion::Animator clock { bq2::motion::FrameSourceFactory {} };
};
} // namespace top_bar_test
