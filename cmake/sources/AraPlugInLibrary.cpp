// The ARA SDK's plug-in library, compiled once into qv_juce: JUCE's ARA document-controller
// classes (in juce_audio_processors) call into it. The plug-in wrappers compile the same
// files again; their copies are linked first, so this archive member is then left out.
#include <juce_core/system/juce_CompilerWarnings.h>

#if JucePlugin_Enable_ARA

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wunused-parameter", "-Wgnu-zero-variadic-macro-arguments", "-Wmissing-prototypes")

#include <ARA_Library/PlugIn/ARAPlug.cpp>
#include <ARA_Library/Dispatch/ARAPlugInDispatch.cpp>
#include <ARA_Library/Utilities/ARAPitchInterpretation.cpp>
#include <ARA_Library/Utilities/ARAChannelArrangement.cpp>

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#endif
