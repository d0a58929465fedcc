#pragma once

#include <juce_core/juce_core.h>

class ParameterSection;

namespace brisquel
{
class SectionRegion;
}

/** One stretch of a recording that belongs to one processing section: the gain analysis
    chose for it, the user's offset to that gain, fade lengths, an enable flag and a small
    open set of per-region properties.

    A plain copyable value with no lock and no identity; lanes own their regions by value
    and the lane's node holds the time range. Copies clone the property object deeply, so
    two regions never share one. The property object is either void or holds at least one
    property.
*/
class SectionRegion
{
public:
    /** Index of the two sibilance detectors. */
    static constexpr int spectralDetector = 0;
    static constexpr int levelDetector = 1;

    /** A Dynamics region (ordinary voice, the background kind of every lane). */
    SectionRegion();
    explicit SectionRegion (const ParameterSection* section);

    SectionRegion (const SectionRegion& other);
    SectionRegion& operator= (const SectionRegion& other);
    SectionRegion (SectionRegion&&) noexcept = default;
    SectionRegion& operator= (SectionRegion&&) noexcept = default;

    /** Takes the property object (cloned), analysis gain, fades and enable flag of other;
        keeps its own section and user gain. */
    void copyAnalysisFrom (const SectionRegion& other);

    /** Same section object, gains and fades within approximatelyEqual, same enable flag
        and deep-equal properties (property order matters). */
    bool operator== (const SectionRegion& other) const;
    bool operator!= (const SectionRegion& other) const { return ! operator== (other); }

    //==============================================================================
    /** The section's name, or "Unknown Section" when there is none. */
    [[nodiscard]] juce::String getName() const;
    [[nodiscard]] bool isSibilance() const noexcept;
    [[nodiscard]] bool isPlosive() const noexcept;

    [[nodiscard]] float getUserGainDb() const noexcept { return userGainDb; }
    void setUserGainDb (float gainDb) noexcept { userGainDb = gainDb; }
    [[nodiscard]] float getFadeInSeconds() const noexcept { return static_cast<float> (fadeInSeconds); }
    [[nodiscard]] float getFadeOutSeconds() const noexcept { return static_cast<float> (fadeOutSeconds); }

    //==============================================================================
    [[nodiscard]] juce::var getDataProperty (const juce::Identifier& key, const juce::var& defaultValue) const;
    void setDataProperty (const juce::Identifier& key, const juce::var& value);
    /** Removing the last property makes the property object void again. */
    void removeDataProperty (const juce::Identifier& key);
    [[nodiscard]] bool hasDataProperty (const juce::Identifier& key) const;

    [[nodiscard]] bool isLeftAlone() const;
    void setLeftAlone (bool leaveAlone);
    [[nodiscard]] bool isSibilanceUserAdded() const;

    //==============================================================================
    /** The gain processing applies: 0 when left alone, else analysis + user gain, and a
        breath is never raised. */
    [[nodiscard]] float getEffectiveGainDb() const;
    /** False when the user gain is already 0. */
    bool resetUserGain();
    /** Used when two nodes of a lane are merged. */
    void averageAnalysisGainWith (const SectionRegion& other);

    //==============================================================================
    [[nodiscard]] float getPlosiveStrength() const;
    /** Clamps to 0..100 and sets the user gain so that the effective gain is the analysis
        gain scaled by the strength. */
    void setPlosiveStrength (float strength);
    [[nodiscard]] bool isPlosiveEnabled() const;
    /** 0 when disabled; else analysis gain x strength x amount within -36..0 dB. */
    [[nodiscard]] float getPlosiveGainDb (float amount) const;
    [[nodiscard]] float getPlosiveStrengthForTargetDb (float targetDb, float amount) const;

    //==============================================================================
    [[nodiscard]] float getSibilanceStrength() const;
    void setSibilanceStrength (float strength);
    /** The detector's own scale; the strength when it has none. */
    [[nodiscard]] float getSibilanceScale (int detector) const;
    [[nodiscard]] float getSibilanceOffset (int detector) const;
    /** An offset below 0.0001 in size removes the property. */
    void setSibilanceOffset (int detector, float offset);
    [[nodiscard]] static float getSibilanceDetectorWeight (int detector, float balance);
    [[nodiscard]] float getSibilanceFactor (int detector, float balance) const;
    [[nodiscard]] float getSibilanceReductionDb (int detector, float amount, float balance) const;
    [[nodiscard]] static float getMaxSibilanceReductionDb (int detector);
    [[nodiscard]] bool hasSibilanceReductionFor (float amount) const;
    [[nodiscard]] bool hasSibilanceEdits (int detector) const;
    void resetSibilanceEdits();
    /** A Sibilance region that the user did not add and whose strength was never set. */
    [[nodiscard]] bool isUneditedDetectedSibilance() const;
    /** False only for a Sibilance region that is disabled or left alone. */
    [[nodiscard]] bool isApplied() const;

    //==============================================================================
    void toProto (brisquel::SectionRegion& message) const;
    void fromProto (const brisquel::SectionRegion& message);

    /** One line: padded name, effective gain, the two gains when the user changed one, and
        the properties as JSON. */
    [[nodiscard]] juce::String toString() const;

    /** n significant digits in fixed notation ("-3.5", "-0.50", "12"). */
    [[nodiscard]] static juce::String formatSignificantDigits (double value, int digits);
    /** Deep comparison of property values, as operator== uses it. */
    [[nodiscard]] static bool dataEquals (const juce::var& a, const juce::var& b);

    //==============================================================================
    const ParameterSection* section = nullptr;
    float analysisGainDb = 0.0f;
    double fadeInSeconds = 0.0;
    double fadeOutSeconds = 0.0;
    bool enabled = true;
    /** Void, or a DynamicObject with at least one property. */
    juce::var data;
    float userGainDb = 0.0f;
};
