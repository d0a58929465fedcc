#pragma once

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>

#include <support/GuiTestWindow.h>
#include <support/TempHome.h>

namespace bq2::dialogs::test
{
/** A window content that dialogs open over, with a manual clock and no motion. */
struct Root : juce::Component, bq2::widgets::MotionRoot
{
    Root (int width, int height)
    {
        clock.setClock (1.0);
        clock.forceReducedMotion (true);
        setSize (width, height);
    }
    bq2::motion::Animator& animator() override { return clock; }
    void paint (juce::Graphics& g) override { g.fillAll (bq2::theme::Palette::window); }

    bq2::motion::Animator clock { bq2::motion::FrameSourceFactory {} };
};

/** A fresh home and a real window holding a Root; screenshots go to the build tree. */
template <int width, int height>
class DialogWindowTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        window = std::make_unique<qv_test::GuiTestWindow> (root, root.getWidth(), root.getHeight());
    }

    void TearDown() override
    {
        window.reset();
        TempHomeTest::TearDown();
    }

    void save (const char* name)
    {
        window->snapshot (qv_test::getScreenshotFolder ("bq_ui_dialogs").getChildFile (name));
    }

    Root root { width, height };
    std::unique_ptr<qv_test::GuiTestWindow> window;
};
} // namespace bq2::dialogs::test
