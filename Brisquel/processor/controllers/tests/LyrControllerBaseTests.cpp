/*
 * Checks what controllers share and what each keeps for itself: one AnalysisManager between them,
 * but an undo history and a state logger apiece. The tests build small model trees, destroy
 * controllers in a chosen order and look at the parents and children that remain. Raw manager
 * pointers stay valid in them only while some controller still holds its share.
 */
#include <Brisquel/analysis/client/AnalysisStateLogger.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <qv_util/qv_util.h>

#include <support/TestEnvironment.h>

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace
{
struct Controller : LyrControllerBase
{
};

struct Child : PluginModelObject
{
    using PluginModelObject::PluginModelObject;
};

/** Records, each time the tree announces it, its parent and that parent's parent. */
struct Probe : PluginModelObject
{
    using PluginModelObject::PluginModelObject;

    void modelObjectAdded (PluginModelObject* added) override
    {
        // Announcements about other nodes are passed over. Both parents are read at the moment of
        // the call, because they may change or go right after it.
        if (added == this)
            announcedUnder.push_back ({ getParent(), getParent() != nullptr ? getParent()->getParent() : nullptr });
    }

    std::vector<std::pair<PluginModelObject*, PluginModelObject*>> announcedUnder;
};
} // namespace

TEST (LyrControllerBase, controllersShareOneManagerThatDiesWithTheLast)
{
    std::weak_ptr<AnalysisManager> watched;
    {
        auto first = std::make_unique<Controller>();
        auto second = std::make_unique<Controller>();
        Child below (second.get());

        auto* manager = first->getAnalysisManager();
        ASSERT_NE (manager, nullptr);
        EXPECT_EQ (second->getAnalysisManager(), manager);
        EXPECT_EQ (below.getAnalysisManager(), manager);
        EXPECT_EQ (first->getParent(), manager);
        // The child is not counted, as it hangs below the second controller and not directly under
        // the manager.
        EXPECT_EQ (manager->getChildren().size(), 2);

        // Each mode keeps its own history.
        EXPECT_NE (first->getUndoManager(), second->getUndoManager());
        EXPECT_EQ (below.getUndoManager(), second->getUndoManager());

        first = nullptr;
        EXPECT_EQ (second->getAnalysisManager(), manager);
        EXPECT_EQ (manager->getChildren().size(), 1);
    }

    // The earlier controllers are gone by now, so this one must get a fresh manager, with itself
    // as the only child.
    Controller next;
    EXPECT_NE (next.getAnalysisManager(), nullptr);
    EXPECT_EQ (next.getAnalysisManager()->getChildren().size(), 1);
}

TEST (LyrControllerBase, theUndoHistoryKeepsThirtyTransactionsWhateverTheirSize)
{
    struct Big : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
        // Six such actions fill the limit of 30000 units that the controller gives its undo
        // manager. Keeping 30 of them, 150000 units, shows that the minimum number of transactions
        // outranks the size limit.
        int getSizeInUnits() override { return 5000; }
    };

    Controller controller;
    auto undo = controller.getUndoManager();
    for (int i = 0; i < 40; ++i)
    {
        // Without this the 40 actions would share one transaction and a single undo would take
        // them all back.
        undo->beginNewTransaction();
        undo->perform (new Big());
    }
    int steps = 0;
    // The bound of 100 ends the loop even if undo never ran out.
    while (undo->undo() && steps < 100)
        ++steps;
    EXPECT_EQ (steps, 30);
}

TEST (LyrControllerBase, ownsTheStateFileWriterAndDropsItWhileStillInTheTree)
{
    Controller keeper; // keeps the manager alive past the controller under test
    auto* manager = keeper.getAnalysisManager();
    auto controller = std::make_unique<Controller>();

    ASSERT_EQ (controller->getChildren().size(), 1);
    auto* logger = dynamic_cast<AnalysisStateLogger*> (controller->getChildren().getFirst());
    ASSERT_NE (logger, nullptr);
    EXPECT_EQ (keeper.getChildren().size(), 1) << "each controller has its own";

    // The manager's notifications reach the file in the product's logs folder.
    const auto file = AnalysisStateLogger::getStateFile();
    EXPECT_EQ (file, qv_util::folders::getLogFolder().getChildFile ("analysis_state.json"));
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Removed first, so that the file found below can only have been written after the
    // notification.
    file.deleteFile();
    manager->notifyStateChange (false);
    // written beside the caller, soon
    EXPECT_TRUE (qv_test::waitFor ([&] { return file.existsAsFile() && file.loadFileAsString() == AnalysisStateLogger::toJson (*manager); }));

    // A node below the logger moves up when the logger goes: to the controller, which is
    // then still under the manager; then, with the controller, to the manager itself.
    Probe probe (logger);
    // Attaching the probe may already have been announced; only the moves caused by the
    // destruction are to be compared.
    probe.announcedUnder.clear();
    // Converted to the base while the object is alive. After the reset the pointer serves for
    // comparison only and must not be dereferenced.
    auto* controllerNode = static_cast<PluginModelObject*> (controller.get());
    controller = nullptr;

    using Parents = std::pair<PluginModelObject*, PluginModelObject*>;
    const std::vector<Parents> expected { { controllerNode, manager }, { manager, nullptr } };
    EXPECT_EQ (probe.announcedUnder, expected);
    EXPECT_EQ (probe.getParent(), manager);
    probe.setParent (nullptr);
}
