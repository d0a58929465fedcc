#pragma once

#include <Brisquel/processor/PluginModelObject.h>

/** Keeps "analysis_state.json" in the logs folder up to date with the process-wide
    scheduler, so that the state of the analysis can be read from outside the program.
    Each controller owns one as its child node; every one of them writes the same content.
    [message thread] */
class AnalysisStateLogger : public PluginModelObject
{
public:
    explicit AnalysisStateLogger (PluginModelObject* owner);

    void analysisManagerStateChanged (AnalysisManager* manager, bool resultsChanged) override;

    /** <logs folder>/analysis_state.json */
    [[nodiscard]] static const juce::File& getStateFile();
    /** The file's JSON text for a state (multi-line, "\r\n" line ends). */
    [[nodiscard]] static juce::String toJson (const AnalysisManager& manager);
};
