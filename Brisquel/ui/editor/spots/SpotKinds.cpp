/*
 * Holds the per-kind constants of spots and converts between a region's stored gains or strengths
 * and the one dB value shown to the user. getValueSettings() takes a snapshot of the parameters,
 * which getValueDb() and applyValueDb() both take, so reading and writing a value agree only when
 * given the same settings. Both limit the value to the kind's floor and 0 dB. The rest words the
 * undo names and fits a dragged range into the file.
 */
#include "SpotEditor.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>

namespace spot
{
namespace
{
struct KindRow
{
    const ParameterSection* section;
    double width;
    float floorDb;
    const char* name;
};

// The rows stand in the order of Kind's values, since the value is the index. Passing the kind
// through kindFromInt() first keeps an out-of-range enum value inside the table, on the Pause row.
const KindRow& row (Kind kind) noexcept
{
    static const KindRow rows[] = {
        { &bq_sections::gate, 0.5, -60.0f, "Pause" },
        { &bq_sections::breath, 0.36, -60.0f, "Breath" },
        { &bq_sections::sibilance, 0.12, -24.0f, "Sibilant" },
        { &bq_sections::lowend, 0.07, -36.0f, "Pop" },
    };
    return rows[static_cast<int> (kindFromInt (static_cast<int> (kind)))];
}

float floatParameter (const Analysable& analysable, const AnalysableParameter& parameter)
{
    return static_cast<float> (static_cast<double> (analysable.getParameterValue (parameter)));
}
} // namespace

Kind kindFromInt (int value) noexcept
{
    return value >= 0 && value <= 3 ? static_cast<Kind> (value) : Kind::Pause;
}

const ParameterSection& getSection (Kind kind) noexcept { return *row (kind).section; }
double getDefaultWidth (Kind kind) noexcept { return row (kind).width; }
float getFloorDb (Kind kind) noexcept { return row (kind).floorDb; }
juce::String getKindName (Kind kind) { return row (kind).name; }

ValueSettings getValueSettings (const Analysable& analysable)
{
    ValueSettings settings;
    settings.plosiveAmount = floatParameter (analysable, bq_params::plosiveAmount);
    settings.sibilanceAmount = floatParameter (analysable, bq_params::sibilanceAmount);
    settings.sibilanceSpectralRatio = floatParameter (analysable, bq_params::sibilanceSpectralRatio);
    // Divided by 1000 to give seconds: 250 becomes 0.25.
    settings.gateMinimumLengthSeconds = floatParameter (analysable, bq_params::gateMinimumLength) / 1000.0;

    // The newest detection has one detector and an on/off amount.
    if (analysable.getSibilanceDetectionMethod() == 3)
    {
        // With 0.5 the factor 2 * amount in applyValueDb() is 1, and a ratio of 1 leaves the level
        // detector no share there.
        settings.sibilanceAmount = settings.sibilanceAmount > 0.0f ? 0.5f : 0.0f;
        settings.sibilanceSpectralRatio = 1.0f;
    }
    return settings;
}

float getValueDb (const SectionRegion& region, Kind kind, const ValueSettings& settings)
{
    float value = 0.0f;
    switch (kind)
    {
        case Kind::Pause:
        case Kind::Breath:
            value = region.analysisGainDb + region.getUserGainDb();
            break;
        case Kind::Sibilant:
            // Values are negative, so the minimum is the deeper of the two detectors' reductions.
            value = juce::jmin (region.getSibilanceReductionDb (SectionRegion::levelDetector, settings.sibilanceAmount,
                                                                settings.sibilanceSpectralRatio),
                                region.getSibilanceReductionDb (SectionRegion::spectralDetector, settings.sibilanceAmount,
                                                                settings.sibilanceSpectralRatio));
            break;
        case Kind::Pop:
            value = region.getPlosiveStrength() * region.analysisGainDb * settings.plosiveAmount;
            break;
    }
    return juce::jlimit (getFloorDb (kind), 0.0f, value);
}

void applyValueDb (SectionRegion& region, Kind kind, float x, const ValueSettings& settings)
{
    const auto target = juce::jlimit (getFloorDb (kind), 0.0f, x);
    switch (kind)
    {
        case Kind::Pause:
        case Kind::Breath:
            // The user gain is an offset on the analysis gain: a target of -20 dB over an analysis
            // gain of -15 dB stores -5.
            region.setUserGainDb (target - region.analysisGainDb);
            break;
        case Kind::Pop:
            // Inverse of the product in getValueDb(). A zero amount or gain would divide by zero,
            // so the region then stays as it is. Target -6 with gain -12 and amount 0.5 gives
            // strength 1.
            if (settings.plosiveAmount > 0.0f && region.analysisGainDb < 0.0f)
                region.setPlosiveStrength (juce::jlimit (0.0f, 100.0f, target / (region.analysisGainDb * settings.plosiveAmount)));
            break;
        case Kind::Sibilant:
        {
            if (! (settings.sibilanceAmount > 0.0f && region.analysisGainDb < 0.0f))
                break;

            // Comes after the check above, so a region that can't be adjusted keeps its earlier
            // edits.
            region.resetSibilanceEdits();
            // Upper limit, and the result when neither detector can reach the target.
            auto strength = 100.0f;
            const auto spectralShare = juce::jlimit (0.0f, 1.0f, settings.sibilanceSpectralRatio);
            for (const auto detector : { SectionRegion::spectralDetector, SectionRegion::levelDetector })
            {
                const auto share = detector == SectionRegion::spectralDetector ? spectralShare : (1.0f - spectralShare) * 0.5f;
                // A detector with no share or too small a maximum reduction is skipped. The
                // smallest strength wins because the deeper reduction counts. Target -6, amount
                // 0.5, gain -12 and share 1 give 0.5.
                if (share > 0.0f && target >= -SectionRegion::getMaxSibilanceReductionDb (detector))
                    strength = juce::jmin (strength, target / (2.0f * settings.sibilanceAmount * region.analysisGainDb * share));
            }
            region.setSibilanceStrength (strength);
            break;
        }
    }
}

juce::String describeSpots (const std::vector<Kind>& kinds)
{
    if (kinds.size() == 1)
        return getKindName (kinds.front());

    const auto count = juce::String (static_cast<int> (kinds.size()));
    const auto allSame = std::all_of (kinds.begin(), kinds.end(), [&] (Kind k) { return k == kinds.front(); });
    // all_of is true for an empty list, so the empty check keeps front() from being called; no
    // kinds gives "0 Spots".
    if (allSame && ! kinds.empty())
        return count + " " + getKindName (kinds.front()) + "s";
    return count + " Spots";
}

juce::Range<double> clampResizedRange (juce::Range<double> old, double newStart, double newEnd, double length)
{
    constexpr double minimumLength = 0.03;
    const auto startMoved = ! lanes::timesEqual (newStart, old.getStart());
    const auto endMoved = ! lanes::timesEqual (newEnd, old.getEnd());

    auto s = juce::jlimit (0.0, juce::jmax (length, 0.0), newStart);
    auto e = juce::jlimit (0.0, juce::jmax (length, 0.0), newEnd);

    if (e - s < minimumLength)
    {
        // The edge that was not dragged stays put; when both or neither moved, the start is kept.
        if (startMoved && ! endMoved)
            s = e - minimumLength;
        else
            e = s + minimumLength;
    }

    // Growing to the minimum can pass the file's end, so the range shifts back: in a 10 s file,
    // 9.99 to 10.02 becomes 9.97 to 10. A file shorter than the minimum is covered whole.
    if (e > length)
        return { juce::jmax (length - (e - s), 0.0), length };
    if (s < 0.0)
        return { 0.0, juce::jlimit (0.0, juce::jmax (length, 0.0), e - s) };
    return { s, juce::jmax (e, s) };
}
} // namespace spot
