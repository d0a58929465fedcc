#include "Vst3BundleTest.h"

#include <support/GuiTestWindow.h>

namespace
{
class Vst3Editor : public vst3_test::Vst3BundleTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() override { return createPluginInstance (48000.0, 512); }
};

juce::Point<int> expectedSize()
{
    // The editor opens at its stored size (1280 x 780 on a fresh installation), limited to
    // the display.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    return { juce::jmin (1280, juce::jmax (1040, area.getWidth())), juce::jmin (780, juce::jmax (600, area.getHeight())) };
}
} // namespace

TEST_F (Vst3Editor, theHostShowsTheProductsEditorAndCanOpenItAgain)
{
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 512);

    for (int opening = 0; opening < 3; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), expectedSize());
        {
            // The host's side of the editor embeds the plug-in's own native window.
            qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            EXPECT_TRUE (editor->isShowing());
        }
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr) << "closing lets go of the editor";
    }
    instance->releaseResources();
}
