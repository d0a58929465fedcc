#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <memory>

namespace juce
{
class UndoManager;
}

class AnalysisStateLogger;

/** The common base of every controller. It holds a share of the process-wide
    AnalysisManager (made by the first controller, destroyed with the last), hangs in the
    model tree directly under it, keeps the undo history of its mode, which the tree hands
    to every undoable edit below the controller, and owns the node below it that keeps
    "analysis_state.json" up to date (AnalysisStateLogger). [message thread] */
class LyrControllerBase : public PluginModelObject
{
public:
    /** With a thread of its own, the controller's subtree lives there (PluginModelObject::TreeThread). */
    explicit LyrControllerBase (std::shared_ptr<const TreeThread> thread = {});
    ~LyrControllerBase() override;

    /** Never null while the controller lives. */
    AnalysisManager* getAnalysisManager() override;
    std::shared_ptr<juce::UndoManager> getUndoManager() override;

private:
    // Declared in this order so that destruction releases the undo manager first, then the
    // state logger (which leaves the tree while the controller is still in it), and the
    // share of the manager last, before the node itself leaves the tree.
    std::shared_ptr<AnalysisManager> analysisManager;
    std::unique_ptr<AnalysisStateLogger> stateLogger;
    std::shared_ptr<juce::UndoManager> undoManager;

    JUCE_DECLARE_NON_COPYABLE (LyrControllerBase)
};
