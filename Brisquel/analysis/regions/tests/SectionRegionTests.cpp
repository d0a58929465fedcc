/*
 * Checks the gain arithmetic, property storage, comparison, message conversion and text form of
 * SectionRegion, mostly through tables of cases that name themselves in a failure with
 * SCOPED_TRACE. A region combines a section pointer, an analysis gain and a user gain with a
 * juce::var of named properties, and many results depend on all of these together. The tests
 * therefore set the fields directly, go through the setters or property calls, and then compare
 * both the computed result and what is left in the property object. Each test builds its own
 * regions, so their order does not matter.
 */
#include <Brisquel/analysis/regions/SectionRegion.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <proto/brisquel_state.pb.h>

#include <gtest/gtest.h>

namespace
{
// Only the two gains are set; enabled, the fades and the property object keep their defaults. The
// region stores the address of the section, so callers pass the long-lived bq_sections objects.
SectionRegion regionOf (const ParameterSection& section, float analysisGain, float userGain = 0.0f)
{
    SectionRegion r (&section);
    r.analysisGainDb = analysisGain;
    r.userGainDb = userGain;
    return r;
}
} // namespace

TEST (SectionRegion, defaultIsAnEnabledDynamicsRegionWithNothingSet)
{
    const SectionRegion r;
    EXPECT_EQ (r.section, &bq_sections::dynamics);
    EXPECT_EQ (r.getName(), "Dynamics");
    EXPECT_EQ (r.analysisGainDb, 0.0f);
    EXPECT_EQ (r.userGainDb, 0.0f);
    EXPECT_EQ (r.fadeInSeconds, 0.0);
    EXPECT_EQ (r.fadeOutSeconds, 0.0);
    EXPECT_TRUE (r.enabled);
    EXPECT_TRUE (r.data.isVoid());
    // A null section is a valid state: the name falls back to a fixed text instead of being read
    // through the pointer.
    EXPECT_EQ (SectionRegion (nullptr).getName(), "Unknown Section");
}

// The sum of both gains is the starting point, and the section decides whether it may be positive.
// Breath with -3 + 5 would be 2 and is held at 0, while gate keeps the 2. Left alone overrides
// everything: -3 - 5 would be -8 but gives 0.
TEST (SectionRegion, effectiveGainFollowsSectionAndLeftAlone)
{
    struct Case
    {
        const char* name;
        const ParameterSection* section;
        float analysis, user;
        bool leftAlone;
        float expected;
    } const cases[] = {
        { "breath is never raised", &bq_sections::breath, -3.0f, 5.0f, false, 0.0f },
        { "breath may be lowered", &bq_sections::breath, -3.0f, -1.0f, false, -4.0f },
        { "gate may be raised", &bq_sections::gate, -3.0f, 5.0f, false, 2.0f },
        { "left alone is 0", &bq_sections::gate, -3.0f, -5.0f, true, 0.0f },
        { "no section adds up", nullptr, -1.5f, 0.5f, false, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SectionRegion r (c.section);
        r.analysisGainDb = c.analysis;
        r.userGainDb = c.user;
        r.setLeftAlone (c.leftAlone);
        EXPECT_FLOAT_EQ (r.getEffectiveGainDb(), c.expected);
    }
}

// The property object exists only while it has an entry. Clearing left alone has to remove the
// entry, not store false, or a region that was switched on and off would differ from an untouched
// one.
TEST (SectionRegion, propertyObjectIsVoidOrHoldsSomething)
{
    SectionRegion r;
    r.setLeftAlone (true);
    ASSERT_NE (r.data.getDynamicObject(), nullptr);
    EXPECT_TRUE (r.isLeftAlone());

    r.setLeftAlone (false);
    EXPECT_TRUE (r.data.isVoid());

    r.setDataProperty ("A", 1);
    r.setDataProperty ("B", 2);
    r.removeDataProperty ("A");
    EXPECT_FALSE (r.data.isVoid());
    // Removing an unknown name must leave B in place. Only the removal of B, the last entry, turns
    // the object back to void, after which a read returns the caller's default of 7.
    r.removeDataProperty ("Missing");
    r.removeDataProperty ("B");
    EXPECT_TRUE (r.data.isVoid());
    EXPECT_EQ (r.getDataProperty ("B", 7), juce::var (7));
}

// A plain copy of a juce::var shares the object it refers to, so copying, assigning and
// copyAnalysisFrom each have to clone the properties. Otherwise an edit to one region would show
// up in another.
TEST (SectionRegion, copiesNeverShareTheirProperties)
{
    SectionRegion original (&bq_sections::sibilance);
    original.setDataProperty ("List", juce::Array<juce::var> { 1, 2 });
    original.setSibilanceStrength (2.0f);

    SectionRegion copied (original);
    SectionRegion assigned;
    assigned = original;
    // This region starts with another section and a user gain of its own, which shows that
    // copyAnalysisFrom takes over the properties but leaves those two fields alone.
    SectionRegion analysed (&bq_sections::gate);
    analysed.userGainDb = -7.0f;
    analysed.copyAnalysisFrom (original);

    original.setDataProperty ("SibilanceStrength", 5.0);
    // This changes the nested list rather than replacing it. A copy that duplicated only the outer
    // object would now see three elements instead of two.
    original.getDataProperty ("List", {}).getArray()->add (3);

    for (const auto* r : { &copied, &assigned, &analysed })
    {
        EXPECT_FLOAT_EQ (r->getSibilanceStrength(), 2.0f);
        EXPECT_EQ (r->getDataProperty ("List", {}).size(), 2);
        EXPECT_NE (r->data.getDynamicObject(), original.data.getDynamicObject());
    }

    EXPECT_EQ (analysed.section, &bq_sections::gate) << "keeps its own section";
    EXPECT_FLOAT_EQ (analysed.userGainDb, -7.0f) << "and its own user gain";
    EXPECT_FLOAT_EQ (copied.userGainDb, original.userGainDb);
}

TEST (SectionRegion, equalityIsDeepAndOrderSensitive)
{
    // Properties are added in the order of the list, so the order written in a case is the order
    // the comparison sees.
    const auto withData = [] (std::initializer_list<std::pair<const char*, juce::var>> props)
    {
        SectionRegion r (&bq_sections::gate);
        for (const auto& [k, v] : props)
            r.setDataProperty (k, v);
        return r;
    };

    // Equality is stricter than equal meaning: A then B differs from B then A, and the int 1
    // differs from the double 1.0. Code that rebuilds a region must therefore keep both the order
    // and the types of its properties to compare equal.
    struct Case
    {
        const char* name;
        SectionRegion a, b;
        bool equal;
    } const cases[] = {
        { "same properties", withData ({ { "A", 1 }, { "B", true } }), withData ({ { "A", 1 }, { "B", true } }), true },
        { "different order", withData ({ { "A", 1 }, { "B", 2 } }), withData ({ { "B", 2 }, { "A", 1 } }), false },
        { "equal doubles through their text", withData ({ { "A", 0.1 } }), withData ({ { "A", 0.1 } }), true },
        { "int and double of the same value", withData ({ { "A", 1 } }), withData ({ { "A", 1.0 } }), false },
        { "nested arrays", withData ({ { "A", juce::Array<juce::var> { 1, "x" } } }), withData ({ { "A", juce::Array<juce::var> { 1, "x" } } }), true },
        { "arrays of different size", withData ({ { "A", juce::Array<juce::var> { 1 } } }), withData ({ { "A", juce::Array<juce::var> { 1, 2 } } }), false },
        { "object against void", withData ({ { "A", 1 } }), SectionRegion (&bq_sections::gate), false },
        { "different sections", SectionRegion (&bq_sections::gate), SectionRegion (&bq_sections::breath), false },
        { "different gains", regionOf (bq_sections::gate, -1.0f), regionOf (bq_sections::gate, -1.5f), false },
        { "different user gains", regionOf (bq_sections::gate, -1.0f, 1.0f), regionOf (bq_sections::gate, -1.0f), false },
    };

    // Both directions are compared because a check that walks only the left side's properties
    // could miss extra ones on the right.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.a == c.b, c.equal);
        EXPECT_EQ (c.b == c.a, c.equal);
    }

    auto disabled = SectionRegion (&bq_sections::gate);
    disabled.enabled = false;
    EXPECT_NE (disabled, SectionRegion (&bq_sections::gate));
}

// The strength is limited to 0..100 when stored, and the effective gain is the analysis gain times
// that strength: 150 is stored as 100 and gives -6 * 100 = -600 dB. The -36 dB limit belongs to
// getPlosiveGainDb alone.
TEST (SectionRegion, plosiveStrengthScalesTheEffectiveGain)
{
    struct Case
    {
        float strength, storedStrength, effectiveGain;
    } const cases[] = { { 150.0f, 100.0f, -600.0f }, { -1.0f, 0.0f, 0.0f }, { 0.5f, 0.5f, -3.0f }, { 2.0f, 2.0f, -12.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.strength);
        auto r = regionOf (bq_sections::lowend, -6.0f);
        r.setPlosiveStrength (c.strength);
        EXPECT_FLOAT_EQ (r.getPlosiveStrength(), c.storedStrength);
        EXPECT_NEAR (r.getEffectiveGainDb(), c.effectiveGain, 1.0e-4);
    }

    // With a gain of -20 and a strength of 1.5, an amount of 1 gives -30 dB, and an amount of 2
    // would give -60 but stops at -36.
    auto r = regionOf (bq_sections::lowend, -20.0f);
    r.setPlosiveStrength (1.5f);
    EXPECT_FLOAT_EQ (r.getPlosiveGainDb (1.0f), -30.0f);
    EXPECT_FLOAT_EQ (r.getPlosiveGainDb (2.0f), -36.0f) << "limited to -36 dB";
    // The inverse divides the target by gain times amount: -10 / (-20 * 0.5) = 1. An amount or
    // gain of 0 would make the divisor 0, so those cases return a fallback, and a huge target ends
    // at the upper strength limit of 100.
    EXPECT_FLOAT_EQ (r.getPlosiveStrengthForTargetDb (-10.0f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ (r.getPlosiveStrengthForTargetDb (-10.0f, 0.0f), 1.5f) << "no amount: the current strength";
    EXPECT_FLOAT_EQ (regionOf (bq_sections::lowend, 0.0f).getPlosiveStrengthForTargetDb (-10.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (r.getPlosiveStrengthForTargetDb (-1.0e6f, 1.0f), 100.0f);

    // Switching the plosive off through its property gives a gain of exactly 0, even though the
    // strength of 1.5 is still stored.
    r.setDataProperty ("PlosiveEnabled", false);
    EXPECT_FALSE (r.isPlosiveEnabled());
    EXPECT_EQ (r.getPlosiveGainDb (1.0f), 0.0f);
}

TEST (SectionRegion, sibilanceReductionStaysWithinEachDetectorsLimit)
{
    struct Case
    {
        const char* name;
        float analysis, strength, amount, balance;
        float spectral, level;
    } const cases[] = {
        { "even balance", -6.0f, 1.0f, 1.0f, 0.5f, -6.0f, -3.0f },
        { "spectral only", -6.0f, 1.0f, 1.0f, 1.0f, -12.0f, 0.0f },
        { "balance beyond 1 is 1", -6.0f, 1.0f, 1.0f, 3.0f, -12.0f, 0.0f },
        { "level only, limited to 12", -20.0f, 1.0f, 1.0f, -1.0f, 0.0f, -12.0f },
        { "strong, limited to 24", -20.0f, 100.0f, 1.5f, 0.5f, -24.0f, -12.0f },
        { "positive gain never raises", 6.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto r = regionOf (bq_sections::sibilance, c.analysis);
        r.setSibilanceStrength (c.strength);
        EXPECT_FLOAT_EQ (r.getSibilanceReductionDb (SectionRegion::spectralDetector, c.amount, c.balance), c.spectral);
        EXPECT_FLOAT_EQ (r.getSibilanceReductionDb (SectionRegion::levelDetector, c.amount, c.balance), c.level);
    }

    auto r = regionOf (bq_sections::sibilance, -6.0f);
    r.setSibilanceOffset (SectionRegion::levelDetector, -10.0f);
    EXPECT_EQ (r.getSibilanceFactor (SectionRegion::levelDetector, 0.0f), 0.0f) << "a factor is never negative";
    // An offset this close to zero counts as none: the entry written above is removed, and with it
    // the now empty property object.
    r.setSibilanceOffset (SectionRegion::levelDetector, 0.00005f);
    EXPECT_FALSE (r.hasDataProperty ("SibilanceLevelOffset"));
    EXPECT_TRUE (r.data.isVoid());
}

// Two questions are kept apart here: whether a detector's result was edited, and whether the
// region is still exactly as detected. The reset answers no to both, since the strength it stores
// remains a trace of the user's work.
TEST (SectionRegion, sibilanceEditsAndTheirReset)
{
    auto r = regionOf (bq_sections::sibilance, -6.0f);
    EXPECT_TRUE (r.isUneditedDetectedSibilance());
    EXPECT_FALSE (r.hasSibilanceEdits (SectionRegion::spectralDetector));

    r.setSibilanceStrength (2.0f);
    EXPECT_FALSE (r.isUneditedDetectedSibilance());
    EXPECT_TRUE (r.hasSibilanceEdits (SectionRegion::spectralDetector)) << "a strength without its own scale is an edit";
    EXPECT_TRUE (r.hasSibilanceEdits (SectionRegion::levelDetector));
    EXPECT_FLOAT_EQ (r.getEffectiveGainDb(), -12.0f);

    // A detector's own scale takes precedence over the common strength. With the scale at 1 the
    // spectral detector counts as unedited although the strength is still 2, until the offset
    // below makes it an edit again.
    r.setDataProperty ("SibilanceSpectralScale", 1.0);
    EXPECT_FALSE (r.hasSibilanceEdits (SectionRegion::spectralDetector));
    r.setSibilanceOffset (SectionRegion::spectralDetector, 0.5f);
    EXPECT_TRUE (r.hasSibilanceEdits (SectionRegion::spectralDetector));

    r.resetSibilanceEdits();
    EXPECT_FALSE (r.hasSibilanceEdits (SectionRegion::spectralDetector));
    EXPECT_FALSE (r.hasSibilanceEdits (SectionRegion::levelDetector));
    EXPECT_EQ (r.userGainDb, 0.0f);
    EXPECT_FALSE (r.isUneditedDetectedSibilance()) << "the reset stores a strength of 1";

    auto added = regionOf (bq_sections::sibilance, -6.0f);
    added.setDataProperty ("SibilanceUserAdded", true);
    EXPECT_FALSE (added.isUneditedDetectedSibilance());
    EXPECT_FALSE (regionOf (bq_sections::gate, -6.0f).isUneditedDetectedSibilance());

    // A reduction needs both a nonzero amount and an analysis gain: -6 dB with 0.5 has one, while
    // an amount of 0 or a gain of 0 has none.
    EXPECT_TRUE (r.hasSibilanceReductionFor (0.5f));
    EXPECT_FALSE (r.hasSibilanceReductionFor (0.0f));
    EXPECT_FALSE (regionOf (bq_sections::sibilance, 0.0f).hasSibilanceReductionFor (1.0f));
}

TEST (SectionRegion, onlyDisabledOrLeftAloneSibilantsAreNotApplied)
{
    auto sibilant = regionOf (bq_sections::sibilance, -6.0f);
    EXPECT_TRUE (sibilant.isApplied());
    sibilant.setLeftAlone (true);
    EXPECT_FALSE (sibilant.isApplied());
    // Left alone is cleared first so that the next check depends on the enabled flag alone.
    sibilant.setLeftAlone (false);
    sibilant.enabled = false;
    EXPECT_FALSE (sibilant.isApplied());

    // Other sections ignore both switches in isApplied: this gate is disabled and left alone, yet
    // still counts as applied.
    auto gate = regionOf (bq_sections::gate, -6.0f);
    gate.enabled = false;
    gate.setLeftAlone (true);
    EXPECT_TRUE (gate.isApplied());
}

// The return value tells whether there was a user gain to reset, so a second call returns false.
// Averaging takes the mean of both analysis gains: (-2 - 4) / 2 = -3.
TEST (SectionRegion, userGainResetAndAveraging)
{
    auto r = regionOf (bq_sections::gate, -2.0f, 3.0f);
    EXPECT_TRUE (r.resetUserGain());
    EXPECT_EQ (r.userGainDb, 0.0f);
    EXPECT_FALSE (r.resetUserGain());

    r.averageAnalysisGainWith (regionOf (bq_sections::gate, -4.0f));
    EXPECT_FLOAT_EQ (r.analysisGainDb, -3.0f);
}

TEST (SectionRegion, messageRoundTripKeepsEveryField)
{
    // The values differ from the defaults, enabled included, so a field lost in the message would
    // show up in the comparison. The peak has more decimals than a float can hold, which shows
    // that properties keep double precision.
    auto r = regionOf (bq_sections::mouthNoise, -4.25f, 1.5f);
    r.fadeInSeconds = 0.0125;
    r.fadeOutSeconds = 0.5;
    r.enabled = false;
    r.setDataProperty ("PlosivePeakDb", -3.123456789012);
    r.setLeftAlone (true);

    brisquel::SectionRegion message;
    r.toProto (message);
    EXPECT_EQ (message.section_name(), "Mouth Noise");
    EXPECT_TRUE (juce::String (message.section_data_json()).containsChar ('\n')) << "written in the multi-line form";

    SectionRegion back (&bq_sections::gate);
    back.fromProto (message);
    EXPECT_EQ (back, r);
    EXPECT_DOUBLE_EQ (static_cast<double> (back.getDataProperty ("PlosivePeakDb", {})), -3.123456789012);

    // A region without properties writes null and reads back void.
    brisquel::SectionRegion plain;
    SectionRegion().toProto (plain);
    EXPECT_EQ (plain.section_data_json(), "null");
    // The target holds a property beforehand, because reading null has to clear old properties and
    // not merely add none.
    SectionRegion plainBack;
    plainBack.setLeftAlone (true);
    plainBack.fromProto (plain);
    EXPECT_TRUE (plainBack.data.isVoid());
}

// Reading never fails: a name without an exact match gives no section, and text that is not a
// filled JSON object gives void properties. Each case then writes a property, since leftover
// non-object data could not take one.
TEST (SectionRegion, storedSectionNameAndPropertyTextAreCheckedOnReading)
{
    struct Case
    {
        const char* name;
        const char* sectionName;
        const char* json;
        const ParameterSection* section;
        bool hasData;
    } const cases[] = {
        { "unknown section", "Foo", "null", nullptr, false },
        { "empty name", "", "null", nullptr, false },
        { "names are exact", "gate", "null", nullptr, false },
        { "unparsable text", "Gate", "{not json", &bq_sections::gate, false },
        { "an array is not a property object", "Gate", "[1, 2]", &bq_sections::gate, false },
        { "an empty object is void", "Gate", "{}", &bq_sections::gate, false },
        { "an object", "Gate", R"({"LeftAlone": true})", &bq_sections::gate, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        brisquel::SectionRegion message;
        message.set_section_name (c.sectionName);
        message.set_section_data_json (c.json);

        SectionRegion r;
        r.fromProto (message);
        EXPECT_EQ (r.section, c.section);
        EXPECT_EQ (! r.data.isVoid(), c.hasData);

        // Writing into whatever was read must work.
        r.setDataProperty ("SibilanceUserAdded", true);
        EXPECT_TRUE (r.isSibilanceUserAdded());
    }

    brisquel::SectionRegion unknown;
    unknown.set_section_name ("Foo");
    SectionRegion r;
    r.fromProto (unknown);
    EXPECT_TRUE (r.toString().startsWith ("Unknown Section Gain: "));

    // Writing a region without a section leaves the stored name alone.
    brisquel::SectionRegion keep;
    keep.set_section_name ("Gate");
    r.toProto (keep);
    EXPECT_EQ (keep.section_name(), "Gate");
}

// The number of digits counts from the first significant one, so 1234 with 2 digits becomes 1200
// and -0.5 becomes -0.50. Zero counts its leading 0 as a digit, and halves round away from zero:
// 0.25 gives 0.3 and -0.25 gives -0.3.
TEST (SectionRegion, significantDigits)
{
    struct Case
    {
        double value;
        int digits;
        const char* text;
    } const cases[] = {
        { -3.456, 2, "-3.5" }, { -0.5, 2, "-0.50" }, { 12.3, 2, "12" }, { 0.0, 2, "0.0" }, { 0.0, 1, "0" },
        { 0.0, 3, "0.00" }, { 1234.0, 2, "1200" }, { -1.0, 2, "-1.00" } /* an exact power of ten gets one digit more */, { 0.25, 1, "0.3" }, { -0.25, 1, "-0.3" }, { 100.0, 2, "100" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " with " + juce::String (c.digits));
        EXPECT_EQ (SectionRegion::formatSignificantDigits (c.value, c.digits), c.text);
    }
}

// The gain is written with two significant digits and its two parts with three, so -3.456 appears
// as -3.5 and as -3.46. The parts and properties appear only in the second form, where left alone
// makes the gain 0.0 instead of the sum.
TEST (SectionRegion, textForm)
{
    auto r = regionOf (bq_sections::gate, -3.456f);
    EXPECT_EQ (r.toString(), "Gate        Gain: -3.5dB");

    r.userGainDb = 1.0f;
    r.setLeftAlone (true);
    EXPECT_EQ (r.toString(), "Gate        Gain: 0.0dB (Analysis: -3.46dB, User: 1.00dB) AnalysisData: {\"LeftAlone\": true}");
}
