// The factory every JUCE wrapper (standalone, VST3) calls to make the product's processor.
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>

namespace
{
juce::AudioProcessorEditor* createProductEditor (AudioProcessor& processor)
{
    auto instance = processor.getInstanceController();
    return instance != nullptr ? new ::AudioProcessorEditor (std::move (instance)) : nullptr;
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    AudioProcessor::setEditorFactory (&createProductEditor);
    return new ::AudioProcessor();
}
