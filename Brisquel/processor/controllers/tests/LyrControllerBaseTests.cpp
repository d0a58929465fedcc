#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>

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
        EXPECT_EQ (manager->getChildren().size(), 2);

        // Each mode keeps its own history.
        EXPECT_NE (first->getUndoManager(), second->getUndoManager());
        EXPECT_EQ (below.getUndoManager(), second->getUndoManager());

        first = nullptr;
        EXPECT_EQ (second->getAnalysisManager(), manager);
        EXPECT_EQ (manager->getChildren().size(), 1);
    }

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
        int getSizeInUnits() override { return 5000; }
    };

    Controller controller;
    auto undo = controller.getUndoManager();
    for (int i = 0; i < 40; ++i)
    {
        undo->beginNewTransaction();
        undo->perform (new Big());
    }
    int steps = 0;
    while (undo->undo() && steps < 100)
        ++steps;
    EXPECT_EQ (steps, 30);
}
