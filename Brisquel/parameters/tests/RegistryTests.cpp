/*
 * Checks the one list behind AnalysableParameter::getAll(), which objects join as they are
 * constructed. The tests share it within a program, so they check growth or a minimum position
 * instead of an exact total.
 */
#include <Brisquel/parameters/ProductParameters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

// The registry keeps raw pointers for the life of the program, so every object registered
// here has static storage and outlives the tests.

TEST (Registry, registeringTheSameAddressTwiceKeepsOneEntry)
{
    alignas (AnalysableParameter) static unsigned char storage[sizeof (AnalysableParameter)];
    const auto sizeBefore = AnalysableParameter::getAll().size();

    auto* first = new (storage) AnalysableParameter (
        std::make_shared<qv_vt::BoolValueTreeParameter> ("TwiceMade", false), Other, {}, nullptr);
    first->~AnalysableParameter();
    // Built in the same storage, this object has the address of the destroyed first one. It is
    // never destroyed itself, so the registered pointer stays valid.
    auto* second = new (storage) AnalysableParameter (
        std::make_shared<qv_vt::BoolValueTreeParameter> ("TwiceMade", true), Other, {}, nullptr);

    const auto& all = AnalysableParameter::getAll();
    EXPECT_EQ (all.size(), sizeBefore + 1);
    EXPECT_EQ (all.getLast(), second);
    EXPECT_EQ (std::count (all.begin(), all.end(), second), 1);
}

TEST (Registry, distinctObjectsWithOneIdentifierCompareEqualAndBothRegister)
{
    static const AnalysableParameter a (std::make_shared<qv_vt::BoolValueTreeParameter> ("Same", false), Other, {}, nullptr);
    static const AnalysableParameter b (std::make_shared<qv_vt::BoolValueTreeParameter> ("Same", true), Playback, {}, nullptr);
    static const AnalysableParameter c (std::make_shared<qv_vt::BoolValueTreeParameter> ("X", true), Other, {}, nullptr);

    EXPECT_TRUE (a == b);
    EXPECT_FALSE (a != b);
    EXPECT_TRUE (a != c);
    // indexOf gives -1 for an absent pointer, so this shows that b is listed although it equals a,
    // behind at least 67 other entries.
    EXPECT_GE (AnalysableParameter::getAll().indexOf (const_cast<AnalysableParameter*> (&b)), 67);
    EXPECT_EQ (c.getDisplayName(), "X");
}

TEST (Registry, holdsTheProductParametersInAProgramThatOnlyWalksIt)
{
    // This program never names a product parameter before walking the registry.
    const auto& all = AnalysableParameter::getAll();
    // An assertion, so that an empty list ends the test before getFirst() is dereferenced.
    ASSERT_GE (all.size(), 67);
    EXPECT_EQ (all.getFirst()->getId().toString(), "EnableClean");
}
