#pragma once

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <tuple>

namespace spot_test
{
using RegionSpec = std::tuple<const ParameterSection*, double, double>;

/** A lane of the given regions, with Dynamics filling every gap up to `length`. */
inline SectionRegionList makeLane (std::initializer_list<RegionSpec> regions, double length)
{
    SectionRegionList lane;
    lane.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0.0, length }));
    for (const auto& [section, start, end] : regions)
        lane.insert (SectionRegionList::makeNode (SectionRegion (section), { start, end }));
    return lane;
}

/** "Breath 1-1.36" for each node that is not Dynamics. */
inline std::vector<std::tuple<juce::String, double, double>> spotsOf (const SectionRegionList& lane)
{
    std::vector<std::tuple<juce::String, double, double>> result;
    lane.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (node.value.section != &bq_sections::dynamics)
            result.emplace_back (node.value.getName(), node.getStart(), node.getEnd());
    });
    return result;
}

/** An analysable of silence (no audio file, no analysis) under a controller with an undo
    manager, so edits go through the same undo path as in the editor. */
class AnalysableFixture : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        controller = std::make_unique<LyrControllerBase>();
        analysable = make ("a", 10.0);
    }

    void TearDown() override
    {
        analysable = nullptr;
        controller = nullptr;
        qv_test::TempHomeTest::TearDown();
    }

    std::shared_ptr<Analysable> make (const juce::String& id, double seconds)
    {
        auto a = Analysable::create (id, controller.get(), home().getChildFile ("none.wav"), nullptr, {});
        a->setFormat (static_cast<juce::int64> (48000.0 * seconds), 48000.0, 1);
        a->createChunks();
        a->initialiseSectionRegions();
        undo().clearUndoHistory();
        return a;
    }

    /** Sets a lane without leaving an undo step. */
    void setLane (Analysable& a, SectionRegionLane lane, SectionRegionList list)
    {
        a.setEditedSectionRegions (std::move (list), lane);
        undo().clearUndoHistory();
    }

    const SectionRegionList& mainLane() const { return analysable->getEditedRegions (SectionRegionLane::Main); }
    const SectionRegionList& plosiveLane() const { return analysable->getEditedRegions (SectionRegionLane::Plosive); }
    juce::UndoManager& undo() { return *controller->getUndoManager(); }

    std::unique_ptr<LyrControllerBase> controller;
    std::shared_ptr<Analysable> analysable;
};
} // namespace spot_test
