/*
 * Applies the parameter migrations to trees as older versions stored them and compares every
 * property of the result. Trees are built from lists of names and values, changed in place, and in
 * most tests migrated a second time to show that nothing moves again. What stops the second run is
 * stored in the tree itself: the presence of EnablePops for the pops step and
 * SibilanceSensitivityScale for the sensitivity step. The last test runs the whole sequence
 * through migrateParameters, where the steps depend on each other's results.
 */
#include <Brisquel/state/ParameterMigration.h>

#include <gtest/gtest.h>

namespace
{
using Properties = std::vector<std::pair<const char*, juce::var>>;

// Every tree gets the same type name, because equivalence compares the type as well as the
// properties. Should a name be listed twice, the later value wins.
juce::ValueTree makeTree (const Properties& properties)
{
    juce::ValueTree tree ("Analysable");
    for (const auto& [id, value] : properties)
        tree.setProperty (id, value, nullptr);
    return tree;
}

// Equivalent trees hold the same properties with equal values, in any order.
void expectTree (const juce::ValueTree& actual, const Properties& expected)
{
    // The expected list has to be complete: a property that is missing or was added unexpectedly
    // fails just like a wrong value.
    EXPECT_TRUE (actual.isEquivalentTo (makeTree (expected)))
        << "actual:   " << actual.toXmlString().toStdString()
        << "\nexpected: " << makeTree (expected).toXmlString().toStdString();
}
} // namespace

// EnablePops takes over the stored low end switch, with a missing switch read as on. The other
// values then change only where the new switch would alter the sound.
TEST (ParameterMigration, popsSwitchFollowsTheStoredLowendSwitchAndKeepsTheOlderSound)
{
    struct Case
    {
        const char* name;
        Properties before;
        Properties after;
    };
    // With clean on, low end off and highs recovery above 0, the low end is switched on to run the
    // recovery, and its other parts are set to 0 or "Off". With recovery at 0 the low end can stay
    // off. With clean off and low end on, recovery is set to 0 instead. Text such as "0" or "0.25"
    // is read by its value, and properties the migration does not write keep their stored form.
    const Case cases[] = {
        { "clean on, low end off, highs recovered: the low end runs only the highs recovery",
          { { "EnableClean", true }, { "EnableLowend", false }, { "RecoverHighsAmount", 0.5 } },
          { { "EnableClean", true }, { "EnableLowend", true }, { "RecoverHighsAmount", 0.5 }, { "EnablePops", false },
            { "RecoverLowend", 0.0 }, { "LowendResonanceReduction", 0.0 }, { "LowcutMode", "Off" } } },
        { "clean on, low end off, no highs recovery",
          { { "EnableClean", true }, { "EnableLowend", false }, { "RecoverHighsAmount", 0.0 } },
          { { "EnableClean", true }, { "EnableLowend", false }, { "RecoverHighsAmount", 0.0 }, { "EnablePops", false } } },
        { "clean on, low end off, highs recovery missing reads its default (0.5)",
          { { "EnableClean", true }, { "EnableLowend", false } },
          { { "EnableClean", true }, { "EnableLowend", true }, { "EnablePops", false }, { "RecoverLowend", 0.0 },
            { "LowendResonanceReduction", 0.0 }, { "LowcutMode", "Off" } } },
        { "clean off, low end on: no highs recovery",
          { { "EnableClean", false }, { "EnableLowend", true }, { "RecoverHighsAmount", 0.5 } },
          { { "EnableClean", false }, { "EnableLowend", true }, { "RecoverHighsAmount", 0.0 }, { "EnablePops", true } } },
        { "clean off, low end off",
          { { "EnableClean", false }, { "EnableLowend", false }, { "RecoverHighsAmount", 0.5 } },
          { { "EnableClean", false }, { "EnableLowend", false }, { "RecoverHighsAmount", 0.5 }, { "EnablePops", false } } },
        { "both switches missing read as on",
          { { "GateMode", 1 } },
          { { "GateMode", 1 }, { "EnablePops", true } } },
        { "values as text, the way a preset's XML gives them",
          { { "EnableClean", "1" }, { "EnableLowend", "0" }, { "RecoverHighsAmount", "0.25" } },
          { { "EnableClean", "1" }, { "EnableLowend", true }, { "RecoverHighsAmount", "0.25" }, { "EnablePops", false },
            { "RecoverLowend", 0.0 }, { "LowendResonanceReduction", 0.0 }, { "LowcutMode", "Off" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tree = makeTree (c.before);
        EXPECT_TRUE (needsPopsMigration (tree));
        EXPECT_TRUE (migrateParameterTree (tree));
        expectTree (tree, c.after);
        // The new EnablePops marks the tree as done. Without that mark a second run of the first
        // case would find the low end on, because the first run switched it on, and would turn the
        // pops on too.
        EXPECT_FALSE (needsPopsMigration (tree));
        EXPECT_FALSE (migrateParameterTree (tree)); // never twice
        expectTree (tree, c.after);
    }
}

TEST (ParameterMigration, migratedAndInvalidTreesAreLeftAlone)
{
    // Apart from EnablePops these are the values of the first case above, which would be rewritten
    // if the switch were missing.
    const Properties migrated { { "EnablePops", false }, { "EnableClean", true }, { "EnableLowend", false },
                                { "RecoverHighsAmount", 0.5 } };
    auto tree = makeTree (migrated);
    EXPECT_FALSE (needsPopsMigration (tree));
    EXPECT_FALSE (migrateParameterTree (tree));
    expectTree (tree, migrated);

    // A default-constructed tree has no node behind it. The functions must report no change and
    // leave it invalid.
    juce::ValueTree invalid;
    EXPECT_FALSE (needsPopsMigration (invalid));
    EXPECT_FALSE (migrateParameterTree (invalid));
    EXPECT_FALSE (invalid.isValid());
}

// An override of EnablePops rules out any coupling. Otherwise, without a source tree, EnablePops
// follows an overridden low end switch. With the source tree of an older preset, the coupled
// values are derived again from that source, except for those overridden.
TEST (ParameterMigration, commandLineCouplesPopsWithTheLowendSwitch)
{
    struct Case
    {
        const char* name;
        // The tree to correct, which already holds the overriding values.
        Properties target;
        juce::StringArray overridden;
        Properties source; // empty: an invalid tree
        bool changed;
        Properties after;
    };
    // In the older preset with RecoverLowend overridden, the source has the low end on, so the
    // pops go on and recovery returns from 0.9 to the source's 0.3. LowendResonanceReduction and
    // LowcutMode are absent from the source and are removed, while RecoverLowend keeps its 50.
    const Case cases[] = {
        { "current preset, low end switched off on the command line",
          { { "EnablePops", true }, { "EnableLowend", 0 } }, { "EnableLowend" }, {},
          true, { { "EnablePops", false }, { "EnableLowend", 0 } } },
        { "current preset, pops switched on explicitly: never coupled",
          { { "EnablePops", true }, { "EnableLowend", 0 } }, { "EnableLowend", "EnablePops" }, {},
          false, { { "EnablePops", true }, { "EnableLowend", 0 } } },
        { "current preset, low end override agrees with pops",
          { { "EnablePops", true }, { "EnableLowend", 1 } }, { "EnableLowend" }, {},
          false, { { "EnablePops", true }, { "EnableLowend", 1 } } },
        { "current preset, low end not overridden",
          { { "EnablePops", true }, { "EnableLowend", 0 } }, { "GateMode" }, {},
          false, { { "EnablePops", true }, { "EnableLowend", 0 } } },
        { "older preset: coupled values come from the preset, missing ones go, overrides stay",
          { { "EnablePops", false }, { "EnableClean", true }, { "EnableLowend", false }, { "RecoverHighsAmount", 0.9 },
            { "RecoverLowend", 50 }, { "LowendResonanceReduction", 0.7 }, { "LowcutMode", "Custom" } },
          { "RecoverLowend" },
          { { "EnableClean", true }, { "EnableLowend", true }, { "RecoverHighsAmount", 0.3 } },
          true,
          { { "EnableClean", true }, { "EnableLowend", true }, { "RecoverHighsAmount", 0.3 }, { "RecoverLowend", 50 },
            { "EnablePops", true } } },
        { "older preset, pops overridden: nothing coupled",
          { { "EnablePops", false }, { "EnableLowend", false } }, { "EnablePops" },
          { { "EnableLowend", true } },
          false, { { "EnablePops", false }, { "EnableLowend", false } } },
        { "older preset whose coupling changes nothing",
          { { "EnableLowend", true }, { "EnablePops", true } }, {},
          { { "EnableLowend", true } },
          false, { { "EnableLowend", true }, { "EnablePops", true } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto target = makeTree (c.target);
        // An empty list must become an invalid tree here. makeTree would return a valid tree
        // without properties, which counts as an older preset.
        const auto source = c.source.empty() ? juce::ValueTree() : makeTree (c.source);
        // A ValueTree is a handle to shared data, so a plain assignment would compare the source
        // with itself.
        const auto sourceBefore = source.createCopy();
        EXPECT_EQ (reconcilePopsCoupling (target, c.overridden, source), c.changed);
        expectTree (target, c.after);
        EXPECT_TRUE (source.isEquivalentTo (sourceBefore)); // the kept preset tree is only read
    }

    juce::ValueTree invalid;
    EXPECT_FALSE (reconcilePopsCoupling (invalid, { "EnableLowend" }, makeTree ({ { "EnableLowend", true } })));
}

// A stored value s stands for a threshold of 16 - 20 s dB. On the current scale, thresholds from
// 16 down to 3 dB fill the lower half and those from 3 down to -4 dB the upper half. So 0.5 gives
// 6 dB and becomes 10/13 of 0.5, while 0.8 gives 0 dB and becomes 0.5 plus 3/7 of 0.5.
TEST (ParameterMigration, sibilanceSensitivityMovesToTheCurrentScale)
{
    struct Case
    {
        const char* name;
        double stored;
        double expected;
    };
    const Case cases[] = {
        { "middle: threshold 6 dB", 0.5, 10.0 / 13.0 * 0.5 },
        { "least sensitive: threshold 16 dB", 0.0, 0.0 },
        { "threshold 3 dB joins both branches", 0.65, 0.5 },
        { "most sensitive: threshold -4 dB", 1.0, 1.0 },
        { "below the range clamps", -1.0, 0.0 },
        { "above the range clamps", 1.5, 1.0 },
        { "lower branch", 0.8, 0.5 + 3.0 / 7.0 * 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tree = makeTree ({ { "SibilanceSensitivity", c.stored } });
        EXPECT_TRUE (migrateSibilanceSensitivityScale (tree));
        EXPECT_NEAR (static_cast<double> (tree.getProperty ("SibilanceSensitivity")), c.expected, 1.0e-9);
        EXPECT_EQ (static_cast<int> (tree.getProperty ("SibilanceSensitivityScale")), 2);
        // Without the marker, the 0.5 that became about 0.385 would be converted again, to about
        // 0.296.
        EXPECT_FALSE (migrateSibilanceSensitivityScale (tree));
        EXPECT_NEAR (static_cast<double> (tree.getProperty ("SibilanceSensitivity")), c.expected, 1.0e-9);
    }

    auto withoutSensitivity = makeTree ({ { "GateMode", 1 } });
    // The marker is written, and reported as a change, even when there is no sensitivity to
    // convert; none is added.
    EXPECT_TRUE (migrateSibilanceSensitivityScale (withoutSensitivity));
    expectTree (withoutSensitivity, { { "GateMode", 1 }, { "SibilanceSensitivityScale", 2 } });

    auto marked = makeTree ({ { "SibilanceSensitivity", 0.5 }, { "SibilanceSensitivityScale", 2 } });
    EXPECT_FALSE (migrateSibilanceSensitivityScale (marked));
    // Compared exactly, because a marked value must not be recalculated at all.
    EXPECT_EQ (static_cast<double> (marked.getProperty ("SibilanceSensitivity")), 0.5);

    juce::ValueTree invalid;
    EXPECT_FALSE (migrateSibilanceSensitivityScale (invalid));
}

TEST (ParameterMigration, restoredStateRunsTheWholeSequenceOnce)
{
    // A state saved before highs recovery, the pops switch and the current sensitivity scale.
    auto tree = makeTree ({ { "EnableClean", true }, { "EnableLowend", false }, { "SibilanceSensitivity", 0.5 },
                            { "BreathBelowVoice", 30.0 }, { "BreathBelowVoiceMax", 40.0 }, { "SibilanceAmount", 0.2 } });
    // Highs recovery has to be filled in before the pops step runs. That step reads a missing
    // amount as 0.5, which would switch the low end on for this tree.
    migrateParameters (tree);

    // Highs recovery arrives as 0, so the low end stays off and so do the pops.
    EXPECT_EQ (static_cast<double> (tree.getProperty ("RecoverHighsAmount")), 0.0);
    EXPECT_FALSE (static_cast<bool> (tree.getProperty ("EnableLowend")));
    EXPECT_FALSE (static_cast<bool> (tree.getProperty ("EnablePops")));
    // The pops step writes this value when it switches the low end on, so its absence confirms
    // that it did not.
    EXPECT_FALSE (tree.hasProperty ("RecoverLowend"));

    // Missing parameters get their defaults; stored ones stay.
    EXPECT_EQ (static_cast<double> (tree.getProperty ("PlosiveAmount")), 0.75);
    EXPECT_EQ (static_cast<double> (tree.getProperty ("SibilanceAmount")), 0.2);
    EXPECT_EQ (static_cast<double> (tree.getProperty ("SibilanceSpectralRatio")), 0.75);
    EXPECT_EQ (static_cast<int> (tree.getProperty ("MouthNoiseMethod")), 2);

    EXPECT_NEAR (static_cast<double> (tree.getProperty ("SibilanceSensitivity")), 10.0 / 13.0 * 0.5, 1.0e-9);
    EXPECT_EQ (static_cast<int> (tree.getProperty ("SibilanceSensitivityScale")), 2);
    // Unlike the stored values above, this one does not stay: the 40 is raised to 48.
    EXPECT_EQ (static_cast<double> (tree.getProperty ("BreathBelowVoiceMax")), 48.0);

    // A deep copy is needed, since `tree` itself is changed in place by the second run.
    const auto once = tree.createCopy();
    migrateParameters (tree);
    EXPECT_TRUE (tree.isEquivalentTo (once)) << tree.toXmlString().toStdString();

    juce::ValueTree invalid;
    migrateParameters (invalid);
    EXPECT_FALSE (invalid.isValid());
}
