// The factory every JUCE wrapper (standalone, VST3) calls to make the product's processor.
#include "PluginMessageThread.h"

#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/ProductDialogs.h>

namespace
{
// Moves the processor's instance controller into the new editor; when there is none it returns
// null and no editor is made.
juce::AudioProcessorEditor* createProductEditor (AudioProcessor& processor)
{
    auto instance = processor.getInstanceController();
    return instance != nullptr ? new ::AudioProcessorEditor (std::move (instance)) : nullptr;
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // These hooks are static, set again on each call, and in place before the processor that may
    // need them is constructed.
    AudioProcessor::setEditorFactory (&createProductEditor);
    holdPluginMessageThreadWithDocuments();
    bq2::editor::EditorDialogs::setFactory (&bq2::editor::makeProductDialogs);
    return new ::AudioProcessor();
}
