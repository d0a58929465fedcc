// The factory every JUCE wrapper (standalone, VST3) calls to make the product's processor.
#include <Brisquel/processor/AudioProcessor.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ::AudioProcessor();
}
