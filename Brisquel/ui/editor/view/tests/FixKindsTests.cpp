/*
 * Checks the tables that tie fix kinds, spot kinds and lanes together, along with the parameter
 * sections, switches and listen names looked up from a kind or lane. The first test walks the
 * tables by index and compares their rows with the separate lookup functions, so a row moved in
 * one place alone makes it fail. The other two cover spot kinds outside the table and the mapping
 * to sections and names. Expected rows are written out by hand, so a deliberate change to the
 * tables needs a matching change here.
 */
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/editor/view/FixKinds.h>

#include <gtest/gtest.h>

using namespace bq_ui;

TEST (FixKinds, tablesAreInEnumOrderAndAgreeWithEachOther)
{
    const auto& fixes = getFixKindInfos();
    ASSERT_EQ (fixes.size(), 8u);
    for (size_t i = 0; i < fixes.size(); ++i)
    {
        EXPECT_EQ (static_cast<size_t> (fixes[i].kind), i);
        EXPECT_EQ (fixes[i].lane, getLaneOfFixKind (fixes[i].kind));
        // Compares addresses, not contents: the lookup has to return a reference to the table's
        // own row rather than to a copy.
        EXPECT_EQ (&getFixKindInfo (fixes[i].kind), &fixes[i]);
        if (fixes[i].spotKind.has_value())
            EXPECT_EQ (getFixKindOfSpotKind (*fixes[i].spotKind), fixes[i].kind);
    }
    EXPECT_EQ (getFixKindInfo (FixKind::sibilants).shortKey, "kind.sibilants.short");
    EXPECT_EQ (getFixKindInfo (FixKind::mouthClicks).colourKey, "fixMouthClicks");

    const auto& lanes = getLaneInfos();
    ASSERT_EQ (lanes.size(), 6u);
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        EXPECT_EQ (lanes[i].id, getShownLanes()[i]);
        EXPECT_EQ (lanes[i].kinds, getKindsOfLane (lanes[i].id));
    }
    EXPECT_EQ (getLaneInfo (LaneId::spots).colourKey, "textPrimary");
    EXPECT_EQ (getLaneInfo (LaneId::level).editStyle, LaneEditStyle::ride);
    EXPECT_EQ (getLaneInfo (LaneId::pauses).editStyle, LaneEditStyle::spots);
    EXPECT_EQ (getLaneName (LaneId::spots), "fix.spots.name");
}

TEST (FixKinds, spotKindsOutsideTheTableCountAsPauses)
{
    // A cast can put a number without a name into the enum, so 7 and -1 exercise the fallback
    // above and below the named kinds.
    EXPECT_EQ (getFixKindOfSpotKind (static_cast<SpotKind> (7)), FixKind::pauses);
    EXPECT_EQ (getFixKindOfSpotKind (static_cast<SpotKind> (-1)), FixKind::pauses);
    EXPECT_EQ (getLaneOfSpotKind (SpotKind::Pop), LaneId::spots);
    EXPECT_EQ (getLaneOfSpotKind (SpotKind::Pause), LaneId::pauses);
}

TEST (FixKinds, sectionsSwitchesAndListenNames)
{
    struct Row
    {
        FixKind kind;
        const ParameterSection* section;
        const char* listenName;
    };
    const Row rows[] = {
        { FixKind::noiseRoom, &bq_sections::clean, "Clean" },         { FixKind::tone, &bq_sections::lowend, "Tone" },
        { FixKind::pauses, &bq_sections::gate, "Gate" },              { FixKind::level, &bq_sections::dynamics, "Level" },
        { FixKind::breaths, &bq_sections::breath, "Breath" },         { FixKind::sibilants, &bq_sections::sibilance, "Sibilance" },
        { FixKind::pops, &bq_sections::lowend, "Pops" },              { FixKind::mouthClicks, &bq_sections::mouthNoise, "Mouth Noise" },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (&getFixKindSection (row.kind), row.section);
        EXPECT_EQ (getFixKindListenName (row.kind), row.listenName);
        // Tone and pops share the lowend section, and that section's enable parameter is the
        // switch of tone. Pops has a switch of its own, checked after the loop.
        if (row.kind != FixKind::pops)
            EXPECT_EQ (&getFixKindSwitch (row.kind), row.section->getEnableParameter().get());
    }
    EXPECT_EQ (&getFixKindSwitch (FixKind::pops), &bq_params::enablePops);

    EXPECT_EQ (getLaneListenName (LaneId::spots), "BreathsSibilantsPops");
    EXPECT_EQ (getLaneListenName (LaneId::mouthClicks), "Mouth Noise");
    EXPECT_EQ (getSpotsHearListenName (std::nullopt), "BreathsSibilantsPops");
    // Tone is not a kind of the spots lane, so it falls back to the same combined name as no
    // choice at all.
    EXPECT_EQ (getSpotsHearListenName (FixKind::tone), "BreathsSibilantsPops");
    EXPECT_EQ (getSpotsHearListenName (FixKind::pops), "Pops");
}
