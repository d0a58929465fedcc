#include "LyrControllerBase.h"

#include <Brisquel/analysis/client/AnalysisStateLogger.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <juce_data_structures/juce_data_structures.h>

namespace
{
// Only the controllers own the manager; the weak pointer lets the next controller find it.
std::shared_ptr<AnalysisManager> getSharedAnalysisManager()
{
    static juce::SpinLock lock;
    static std::weak_ptr<AnalysisManager> shared;

    const juce::SpinLock::ScopedLockType guard (lock);
    if (auto existing = shared.lock())
        return existing;

    auto made = std::make_shared<AnalysisManager>();
    shared = made;
    return made;
}
} // namespace

LyrControllerBase::LyrControllerBase (std::shared_ptr<const TreeThread> thread)
    : PluginModelObject (nullptr, std::move (thread)),
      analysisManager (getSharedAnalysisManager()),
      undoManager (std::make_shared<juce::UndoManager> (30000, 30))
{
    setParent (analysisManager.get());
    stateLogger = std::make_unique<AnalysisStateLogger> (this);
}

// The members go in reverse order of declaration: the undo manager, the state logger, then
// the share of the manager; the node leaves the tree after them.
LyrControllerBase::~LyrControllerBase() = default;

AnalysisManager* LyrControllerBase::getAnalysisManager()
{
    return analysisManager.get();
}

std::shared_ptr<juce::UndoManager> LyrControllerBase::getUndoManager()
{
    return undoManager;
}
