#pragma once

#include <Brisquel/analysis/model/Analysable.h>

#include <support/TempHome.h>

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace bq_test
{
/** Two analyses, "a" and "b", of one controller (so one undo manager) in a temporary home.
    The controller type is the test's own, to record or choose what it needs. */
template <typename Controller>
class ClipsUnderOneController : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        controller = std::make_unique<Controller>();
        for (auto id : { "a", "b" })
        {
            auto analysable = Analysable::create (id, controller.get(), home().getChildFile (juce::String (id) + ".wav"), nullptr, {});
            prepareClip (*analysable);
            clips.add (analysable);
        }
    }

    void TearDown() override
    {
        clips.clear();
        controller = nullptr;
        qv_test::TempHomeTest::TearDown();
    }

    /** Called on each clip before it joins the list: ten seconds of mono at 48 kHz unless a test needs more. */
    virtual void prepareClip (Analysable& clip) { clip.setFormat (48000 * 10, 48000.0, 1); }

    juce::UndoManager& undo() { return *controller->getUndoManager(); }
    Analysable& clip (int i) { return *clips[i]; }

    std::unique_ptr<Controller> controller;
    juce::Array<std::shared_ptr<Analysable>> clips;
};
} // namespace bq_test
