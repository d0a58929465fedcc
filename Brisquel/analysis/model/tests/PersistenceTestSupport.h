#pragma once

#include "AnalysisTestSupport.h"

#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

namespace analysis_test
{
/** A fresh HOME with a logger (so tests can read what was logged), a controller with its
    undo manager and analysis manager, and analyses that look analysed: every chunk holds
    results and result files, the lanes hold user edits, nothing is queued. */
class PersistenceTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] juce::String logText() const;
    [[nodiscard]] AnalysisManager& manager() { return *controller.getAnalysisManager(); }
    [[nodiscard]] juce::File dryFile (double seconds = 65.0);
    /** An analysis of `file` whose chunks carry results, with the processed file copied. */
    [[nodiscard]] std::shared_ptr<Analysable> makeAnalysed (const juce::File& file, const juce::String& id = "a");
    void dequeue (const Analysable& analysable);

    std::shared_ptr<qv_util::Logger> logger;
    TestController controller;
};

/** Compares everything a restore must bring back, chunk by chunk. The older stream form
    holds neither the plosive lane, the detected lanes nor the mouth-noise and tone curves. */
void expectSameAnalysis (const Analysable& restored, const Analysable& original, bool streamForm = false);
} // namespace analysis_test
