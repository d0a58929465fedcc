#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <memory>

namespace juce
{
class UndoManager;
}

/** The common base of every controller. It holds a share of the process-wide
    AnalysisManager (made by the first controller, destroyed with the last), hangs in the
    model tree directly under it, and keeps the undo history of its mode, which the tree
    hands to every undoable edit below the controller. [message thread] */
class LyrControllerBase : public PluginModelObject
{
public:
    LyrControllerBase();
    ~LyrControllerBase() override;

    /** Never null while the controller lives. */
    AnalysisManager* getAnalysisManager() override;
    std::shared_ptr<juce::UndoManager> getUndoManager() override;

private:
    // Declared in this order so that destruction releases the undo manager first and the
    // share of the manager last, before the node itself leaves the tree.
    std::shared_ptr<AnalysisManager> analysisManager;
    // The analysis state logger joins here as the controller's child once it exists.
    std::shared_ptr<juce::UndoManager> undoManager;

    JUCE_DECLARE_NON_COPYABLE (LyrControllerBase)
};
