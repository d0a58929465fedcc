/*
 * Builds the spots shown on the lanes from the edited region lists. Each region whose section
 * belongs to a requested kind becomes one spot, with its value, the value it would have without
 * edits, and its state. The detected list, when given, serves as the reference: spots are matched
 * to it by overlap to find moved or added ones, and the same search run the other way finds
 * detections that have been removed.
 */
#include "ViewModelBuild.h"

#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace bq_ui
{
namespace
{
// Sections are told apart by address, here and in the searches, so this must return the shared
// objects themselves and not copies.
const ParameterSection& sectionOf (SpotKind kind)
{
    switch (kind)
    {
        case SpotKind::Breath: return bq_sections::breath;
        case SpotKind::Sibilant: return bq_sections::sibilance;
        case SpotKind::Pop: return bq_sections::lowend;
        case SpotKind::Pause:
        default: return bq_sections::gate;
    }
}

/** Each parameter read once per call. */
class MemoGetter
{
public:
    explicit MemoGetter (const ModelSources::Getter& g) : getter (g) {}

    juce::var operator() (const AnalysableParameter& parameter)
    {
        if (const auto it = values.find (&parameter); it != values.end())
            return it->second;
        auto value = getter ? getter (parameter) : parameter.getDefaultValue();
        values.emplace (&parameter, value);
        return value;
    }

    float getFloat (const AnalysableParameter& parameter) { return static_cast<float> (static_cast<double> ((*this) (parameter))); }

private:
    // Only a reference, so the getter passed in must outlive this object.
    const ModelSources::Getter& getter;
    std::map<const AnalysableParameter*, juce::var> values;
};

// The tolerance grows with the values: near 1.0 it is about 1.2e-7, so rounding noise passes but
// 0.999 against 1.0 does not. The first test covers values at or next to zero.
bool floatsClose (float a, float b)
{
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

SpotModel makeSpotModel (SpotKind kind, const SectionRegionList::Node& node, const SectionRegionList* detected, MemoGetter& get)
{
    const auto& region = node.value;
    SpotModel spot;
    spot.ref = { kind, node.getStart() };
    spot.start = node.getStart();
    spot.end = node.getEnd();
    // Pops are left out here because their state comes from isPlosiveEnabled() below.
    const auto leftAlone = kind != SpotKind::Pop && region.isLeftAlone();

    switch (kind)
    {
        case SpotKind::Pause:
        case SpotKind::Breath:
        {
            // The parameter is in milliseconds and the spot in seconds: with a minimum of 300, a
            // disabled pause of 0.2 s is too short. Being left alone takes priority, and an
            // enabled pause is not tested for length.
            if (leftAlone)
                spot.state = SpotModel::leftAlone;
            else if (kind == SpotKind::Pause && ! region.enabled
                     && get.getFloat (bq_params::gateMinimumLength) / 1000.0 > spot.end - spot.start)
                spot.state = SpotModel::tooShort;
            spot.suggestedDb = region.analysisGainDb;
            // Only an active spot shows its gain; the others show 0 dB while valueEdited still
            // reports a user gain.
            spot.valueDb = spot.state == SpotModel::active ? region.getEffectiveGainDb() : 0.0f;
            spot.valueEdited = std::abs (region.getUserGainDb()) > 0.005f;
            break;
        }
        case SpotKind::Sibilant:
        {
            const auto amount = get.getFloat (bq_params::sibilanceAmount);
            const auto ratio = get.getFloat (bq_params::sibilanceSpectralRatio);
            // Edits are reset on a copy, so the region itself keeps them.
            auto unedited = region;
            unedited.resetSibilanceEdits();
            spot.suggestedDb = std::min (unedited.getSibilanceReductionDb (SectionRegion::levelDetector, amount, ratio),
                                         unedited.getSibilanceReductionDb (SectionRegion::spectralDetector, amount, ratio));
            spot.userAdded = region.isSibilanceUserAdded();
            if (leftAlone || ! region.isApplied())
            {
                spot.state = leftAlone ? SpotModel::leftAlone : SpotModel::notApplied;
            }
            else
            {
                spot.spectralDb = region.getSibilanceReductionDb (SectionRegion::spectralDetector, amount, ratio);
                spot.levelDb = region.getSibilanceReductionDb (SectionRegion::levelDetector, amount, ratio);
                // The lower of the two detectors wins: -4 and -6 dB give -6 dB.
                spot.valueDb = std::min (spot.spectralDb, spot.levelDb);
            }
            spot.valueEdited = region.hasSibilanceEdits (SectionRegion::spectralDetector)
                               || region.hasSibilanceEdits (SectionRegion::levelDetector);
            break;
        }
        case SpotKind::Pop:
        {
            const auto amount = get.getFloat (bq_params::plosiveAmount);
            auto unedited = region;
            unedited.removeDataProperty ("PlosiveEnabled");
            unedited.setPlosiveStrength (1.0f);
            spot.suggestedDb = unedited.getPlosiveGainDb (amount);
            spot.state = region.isPlosiveEnabled() ? SpotModel::active : SpotModel::leftAlone;
            spot.valueDb = region.getPlosiveGainDb (amount);
            spot.valueEdited = ! floatsClose (region.getPlosiveStrength(), 1.0f);
            spot.userAdded = static_cast<bool> (region.getDataProperty ("PlosiveUserAdded", false));
            break;
        }
    }

    if (detected != nullptr)
    {
        if (const auto* counterpart = findOverlapping (*detected, sectionOf (kind), { spot.start, spot.end }))
        {
            // The tolerance of 0.1 ms keeps rounding from counting as an edit: a start of 1.00005
            // s against 1.0 s is unchanged, 1.0002 s is not.
            spot.detectedRange = counterpart->range;
            spot.rangeEdited = std::abs (counterpart->getStart() - spot.start) > 1.0e-4
                               || std::abs (counterpart->getEnd() - spot.end) > 1.0e-4;
        }
        else
        {
            // With nothing detected under it, the spot must come from the user, whatever the
            // region's own flag says.
            spot.userAdded = true;
        }
    }

    // Has to follow the comparison with the detected list, which sets two of these flags. Too
    // short or not applied does not count as edited.
    spot.edited = spot.valueEdited || spot.rangeEdited || spot.userAdded || spot.state == SpotModel::leftAlone;
    return spot;
}

std::optional<SpotKind> matchingKind (const SectionRegion& region, const std::vector<SpotKind>& kinds)
{
    for (const auto kind : kinds)
        if (region.section == &sectionOf (kind))
            return kind;
    return std::nullopt;
}
} // namespace

const SectionRegionList::Node* findOverlapping (const SectionRegionList& list, const ParameterSection& section,
                                                juce::Range<double> range)
{
    // First node ending after the range's start.
    int low = 0, high = list.size();
    // The halving relies on node ends rising through the list, and the break in the loop below on
    // rising starts.
    while (low < high)
    {
        const auto mid = low + (high - low) / 2;
        if (list.getNode (mid)->getEnd() > range.getStart())
            high = mid;
        else
            low = mid + 1;
    }

    const SectionRegionList::Node* best = nullptr;
    auto bestOverlap = 0.0;
    for (auto i = low; i < list.size(); ++i)
    {
        const auto* node = list.getNode (i);
        if (! (range.getEnd() > node->getStart()))
            break;
        if (node->value.section != &section)
            continue;
        const auto overlap = std::max (0.0, std::min (range.getEnd(), node->getEnd()) - std::max (range.getStart(), node->getStart()));
        // Ranges that only touch give no overlap and are not matched; on a tie the earlier node
        // stays. For 1.0 to 2.0 s, a node at 0.5 to 1.2 overlaps by 0.2 and one at 1.5 to 3.0 by
        // 0.5, so the second is returned.
        if (overlap > bestOverlap)
        {
            best = node;
            bestOverlap = overlap;
        }
    }
    return best;
}

std::vector<SpotModel> buildSpots (const SectionRegionList& current, const SectionRegionList* detected,
                                   const std::vector<SpotKind>& kinds, const ModelSources::Getter& getValue, bool* detectedRemoved)
{
    // Shared by all spots of this call, so a parameter is fetched once however many regions use
    // it.
    MemoGetter memo (getValue);
    std::vector<SpotModel> spots;
    current.forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (const auto kind = matchingKind (node.value, kinds))
            spots.push_back (makeSpotModel (*kind, node, detected, memo));
    });

    if (detectedRemoved != nullptr)
    {
        *detectedRemoved = false;
        if (detected != nullptr)
            detected->forEachNode ([&] (const SectionRegionList::Node& node)
            {
                // A detection counts as removed only when no current region of its section
                // overlaps it. One that was moved but still overlaps does not.
                if (const auto kind = matchingKind (node.value, kinds))
                    if (findOverlapping (current, sectionOf (*kind), node.range) == nullptr)
                        *detectedRemoved = true;
            });
    }
    return spots;
}
} // namespace bq_ui
