/*
 * Holds one region of a parameter section: the gain found by analysis, the user's gain on top,
 * fades, and a property object for optional marks and edits. The property object is either void or
 * has at least one property; setters create it on demand, and removal and loading turn an empty
 * one back into void. Plosive and sibilance getters combine the analysis gain with stored
 * strengths, scales and offsets, and fall back to defaults for missing keys. toProto and fromProto
 * store the state, with the properties as JSON text and the section by name.
 */
#include "SectionRegion.h"

#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <proto/brisquel_state.pb.h>

#include <qv_util/text/CheckedParsing.h>
#include <qv_util/text/Utf8Text.h>

#include <cmath>
#include <cstdio>

namespace
{
namespace keys
{
const juce::Identifier leftAlone ("LeftAlone");
const juce::Identifier plosiveEnabled ("PlosiveEnabled");
const juce::Identifier plosiveStrength ("PlosiveStrength");
const juce::Identifier sibilanceStrength ("SibilanceStrength");
const juce::Identifier sibilanceSpectralScale ("SibilanceSpectralScale");
const juce::Identifier sibilanceLevelScale ("SibilanceLevelScale");
const juce::Identifier sibilanceSpectralOffset ("SibilanceSpectralOffset");
const juce::Identifier sibilanceLevelOffset ("SibilanceLevelOffset");
const juce::Identifier sibilanceUserAdded ("SibilanceUserAdded");
} // namespace keys

// Scales this close to 1 and offsets this close to 0 count as not edited.
constexpr float editTolerance = 0.0001f;

// Any detector other than the spectral one is treated as the level detector, here and in
// offsetKey.
const juce::Identifier& scaleKey (int detector)
{
    return detector == SectionRegion::spectralDetector ? keys::sibilanceSpectralScale : keys::sibilanceLevelScale;
}

const juce::Identifier& offsetKey (int detector)
{
    return detector == SectionRegion::spectralDetector ? keys::sibilanceSpectralOffset : keys::sibilanceLevelOffset;
}

float toFloat (const juce::var& v) { return static_cast<float> (static_cast<double> (v)); }

// Keeps the property object's rule: void or an object with at least one property. Stored
// text may hold anything JSON allows, and writing into an array or number would fail.
juce::var normalisedData (juce::var value)
{
    auto* object = value.getDynamicObject();
    // An object without properties becomes void as well, so a region stored with "{}" equals one
    // that holds no data.
    if (object == nullptr || object->getProperties().isEmpty())
        return {};
    return value;
}

// Lets dataEquals tell the stored type of two values apart, because juce::var's own == converts
// between types, so that a number can equal a string.
enum class ValueKind
{
    voidValue,
    undefinedValue,
    intValue,
    int64Value,
    boolValue,
    doubleValue,
    stringValue,
    binaryValue,
    methodValue,
    otherValue
};

// Arrays and objects end up as otherValue; dataEquals has dealt with both before it asks for the
// kind.
ValueKind kindOf (const juce::var& v)
{
    if (v.isVoid())
        return ValueKind::voidValue;
    if (v.isUndefined())
        return ValueKind::undefinedValue;
    if (v.isInt())
        return ValueKind::intValue;
    if (v.isInt64())
        return ValueKind::int64Value;
    if (v.isBool())
        return ValueKind::boolValue;
    if (v.isDouble())
        return ValueKind::doubleValue;
    if (v.isString())
        return ValueKind::stringValue;
    if (v.isBinaryData())
        return ValueKind::binaryValue;
    if (v.isMethod())
        return ValueKind::methodValue;
    return ValueKind::otherValue;
}

int longestSectionName()
{
    int longest = 0;
    for (const auto* s : ParameterSection::getAll())
        longest = juce::jmax (longest, s->getName().length());
    return longest;
}
} // namespace

//==============================================================================
SectionRegion::SectionRegion() : SectionRegion (&bq_sections::dynamics) {}

// The section is kept as a plain pointer and is not owned. It is compared by address with the
// bq_sections objects, so it has to be one of those for the section-specific rules to apply, and
// it may be null.
SectionRegion::SectionRegion (const ParameterSection* s) : section (s) {}

// A copied juce::var shares its object by reference count. Without clone, setting a property on
// one region would change the other too.
SectionRegion::SectionRegion (const SectionRegion& other)
    : section (other.section),
      analysisGainDb (other.analysisGainDb),
      fadeInSeconds (other.fadeInSeconds),
      fadeOutSeconds (other.fadeOutSeconds),
      enabled (other.enabled),
      data (other.data.clone()),
      userGainDb (other.userGainDb)
{
}

SectionRegion& SectionRegion::operator= (const SectionRegion& other)
{
    if (this != &other)
    {
        section = other.section;
        analysisGainDb = other.analysisGainDb;
        fadeInSeconds = other.fadeInSeconds;
        fadeOutSeconds = other.fadeOutSeconds;
        enabled = other.enabled;
        data = other.data.clone();
        userGainDb = other.userGainDb;
    }
    return *this;
}

// Takes over the analysis result but keeps this region's section and userGainDb. The property
// object is replaced as a whole, including the left-alone mark and any strengths or offsets in it.
void SectionRegion::copyAnalysisFrom (const SectionRegion& other)
{
    if (this == &other)
        return;

    data = other.data.clone();
    analysisGainDb = other.analysisGainDb;
    fadeInSeconds = other.fadeInSeconds;
    fadeOutSeconds = other.fadeOutSeconds;
    enabled = other.enabled;
}

bool SectionRegion::operator== (const SectionRegion& other) const
{
    return section == other.section && juce::approximatelyEqual (analysisGainDb, other.analysisGainDb)
           && juce::approximatelyEqual (fadeInSeconds, other.fadeInSeconds)
           && juce::approximatelyEqual (fadeOutSeconds, other.fadeOutSeconds)
           && juce::approximatelyEqual (userGainDb, other.userGainDb) && enabled == other.enabled
           && dataEquals (data, other.data);
}

// Compares two values recursively, with objects and arrays matching only their own sort. It does
// not use var's == on objects, since after a clone equal content sits in different objects.
bool SectionRegion::dataEquals (const juce::var& a, const juce::var& b)
{
    auto* objectA = a.getDynamicObject();
    auto* objectB = b.getDynamicObject();
    if (objectA != nullptr || objectB != nullptr)
    {
        if (objectA == nullptr || objectB == nullptr)
            return false;

        const auto& propsA = objectA->getProperties();
        const auto& propsB = objectB->getProperties();
        if (propsA.size() != propsB.size())
            return false;

        // Properties are compared by index, so the same names and values in a different order
        // count as unequal.
        for (int i = 0; i < propsA.size(); ++i)
            if (propsA.getName (i) != propsB.getName (i) || ! dataEquals (propsA.getValueAt (i), propsB.getValueAt (i)))
                return false;
        return true;
    }

    if (a.isArray() || b.isArray())
    {
        if (! a.isArray() || ! b.isArray())
            return false;

        const auto& arrayA = *a.getArray();
        const auto& arrayB = *b.getArray();
        if (arrayA.size() != arrayB.size())
            return false;

        for (int i = 0; i < arrayA.size(); ++i)
            if (! dataEquals (arrayA.getReference (i), arrayB.getReference (i)))
                return false;
        return true;
    }

    if (kindOf (a) == kindOf (b) && ! a.isDouble())
        return a == b;

    // Doubles are compared as text with 15 decimals, the same number that toProto writes, so
    // digits lost in storage make no difference. Values of different kinds land here too: an int
    // and an int64 with the same number give the same text and are equal.
    return juce::JSON::toString (a, true, 15) == juce::JSON::toString (b, true, 15);
}

//==============================================================================
juce::String SectionRegion::getName() const
{
    return section != nullptr ? section->getName() : juce::String ("Unknown Section");
}

bool SectionRegion::isSibilance() const noexcept { return section == &bq_sections::sibilance; }
bool SectionRegion::isPlosive() const noexcept { return section == &bq_sections::lowend; }

//==============================================================================
juce::var SectionRegion::getDataProperty (const juce::Identifier& key, const juce::var& defaultValue) const
{
    if (auto* object = data.getDynamicObject(); object != nullptr && object->hasProperty (key))
        return object->getProperty (key);
    return defaultValue;
}

void SectionRegion::setDataProperty (const juce::Identifier& key, const juce::var& value)
{
    // setProperty needs an object to write to, so the first property creates it.
    if (data.getDynamicObject() == nullptr)
        data = juce::var (new juce::DynamicObject());

    data.getDynamicObject()->setProperty (key, value);
}

void SectionRegion::removeDataProperty (const juce::Identifier& key)
{
    if (auto* object = data.getDynamicObject())
    {
        object->removeProperty (key);
        // Dropping the empty object makes the region equal again to one that never had a property.
        if (object->getProperties().isEmpty())
            data = juce::var();
    }
}

bool SectionRegion::hasDataProperty (const juce::Identifier& key) const
{
    auto* object = data.getDynamicObject();
    return object != nullptr && object->hasProperty (key);
}

bool SectionRegion::isLeftAlone() const { return static_cast<bool> (getDataProperty (keys::leftAlone, false)); }

void SectionRegion::setLeftAlone (bool leaveAlone)
{
    // The mark is removed, not stored as false, so clearing it leaves no trace in comparisons or
    // in the stored text.
    if (leaveAlone)
        setDataProperty (keys::leftAlone, true);
    else
        removeDataProperty (keys::leftAlone);
}

bool SectionRegion::isSibilanceUserAdded() const
{
    return static_cast<bool> (getDataProperty (keys::sibilanceUserAdded, false));
}

//==============================================================================
float SectionRegion::getEffectiveGainDb() const
{
    // The left-alone mark overrides both gains, but they stay stored and take effect again once it
    // is cleared.
    if (isLeftAlone())
        return 0.0f;

    const auto gain = analysisGainDb + userGainDb;
    // An analysis gain of -6 with a user gain of +8 gives 0 for a breath, where other sections get
    // +2.
    if (section == &bq_sections::breath && gain >= 0.0f)
        return 0.0f; // breaths are never raised
    return gain;
}

// The result tells whether anything changed, so a gain that is already zero reports false.
bool SectionRegion::resetUserGain()
{
    if (juce::approximatelyEqual (userGainDb, 0.0f))
        return false;
    userGainDb = 0.0f;
    return true;
}

void SectionRegion::averageAnalysisGainWith (const SectionRegion& other)
{
    analysisGainDb = (analysisGainDb + other.analysisGainDb) * 0.5f;
}

//==============================================================================
float SectionRegion::getPlosiveStrength() const { return toFloat (getDataProperty (keys::plosiveStrength, 1.0)); }

// Besides the factor, this stores the matching user gain, so that analysis plus user gain equals
// analysis times strength: -6 dB at strength 1.5 gives a user gain of -3 and a sum of -9. The user
// gain is not recomputed when analysisGainDb changes later.
void SectionRegion::setPlosiveStrength (float strength)
{
    strength = juce::jlimit (0.0f, 100.0f, strength);
    setDataProperty (keys::plosiveStrength, static_cast<double> (strength));
    userGainDb = analysisGainDb * strength - analysisGainDb;
}

bool SectionRegion::isPlosiveEnabled() const { return static_cast<bool> (getDataProperty (keys::plosiveEnabled, true)); }

float SectionRegion::getPlosiveGainDb (float amount) const
{
    if (! isPlosiveEnabled())
        return 0.0f;
    // With -6 dB, strength 1.5 and amount 1 the result is -9 dB; -10 dB at strength 5 would be -50
    // and is held at -36. A positive analysis gain gives 0, so plosives are not raised.
    return juce::jlimit (-36.0f, 0.0f, analysisGainDb * getPlosiveStrength() * amount);
}

// The inverse of getPlosiveGainDb: a target of -9 dB with an analysis gain of -6 and an amount of
// 0.5 needs strength 3. Without a positive amount and a negative analysis gain there is no valid
// divisor, so the current strength is returned.
float SectionRegion::getPlosiveStrengthForTargetDb (float targetDb, float amount) const
{
    if (amount <= 0.0f || analysisGainDb >= 0.0f)
        return getPlosiveStrength();
    return juce::jlimit (0.0f, 100.0f, targetDb / (analysisGainDb * amount));
}

//==============================================================================
float SectionRegion::getSibilanceStrength() const { return toFloat (getDataProperty (keys::sibilanceStrength, 1.0)); }

void SectionRegion::setSibilanceStrength (float strength)
{
    strength = juce::jlimit (0.0f, 100.0f, strength);
    setDataProperty (keys::sibilanceStrength, static_cast<double> (strength));
    userGainDb = analysisGainDb * strength - analysisGainDb;
}

float SectionRegion::getSibilanceScale (int detector) const
{
    // A detector without a scale of its own follows the common strength. Once its scale is stored,
    // later strength changes no longer reach it.
    return toFloat (getDataProperty (scaleKey (detector), static_cast<double> (getSibilanceStrength())));
}

float SectionRegion::getSibilanceOffset (int detector) const
{
    return toFloat (getDataProperty (offsetKey (detector), 0.0));
}

void SectionRegion::setSibilanceOffset (int detector, float offset)
{
    if (std::abs (offset) < editTolerance)
        removeDataProperty (offsetKey (detector));
    else
        setDataProperty (offsetKey (detector), static_cast<double> (offset));
}

// At balance 1 the spectral detector weighs 1 and the level detector 0; at 0 they weigh 0 and 0.5;
// at 0.5 they weigh 0.5 and 0.25.
float SectionRegion::getSibilanceDetectorWeight (int detector, float balance)
{
    const auto b = juce::jlimit (0.0f, 1.0f, balance);
    return detector == spectralDetector ? b : (1.0f - b) * 0.5f;
}

float SectionRegion::getSibilanceFactor (int detector, float balance) const
{
    // The offset is added after weighting, so it acts even where the balance gives the detector no
    // weight. A negative offset can bring the factor down to 0 but not below, which would turn the
    // reduction into a boost.
    return juce::jmax (0.0f, getSibilanceOffset (detector) + getSibilanceScale (detector) * getSibilanceDetectorWeight (detector, balance));
}

float SectionRegion::getSibilanceReductionDb (int detector, float amount, float balance) const
{
    // With -6 dB, amount 1, balance 0.5 and no edits, the spectral detector gives 2 * -6 * 0.5 =
    // -6 dB and the level detector 2 * -6 * 0.25 = -3 dB. The limits are -24 and -12 dB.
    const auto reduction = 2.0f * amount * analysisGainDb * getSibilanceFactor (detector, balance);
    return juce::jlimit (-getMaxSibilanceReductionDb (detector), 0.0f, reduction);
}

float SectionRegion::getMaxSibilanceReductionDb (int detector)
{
    return detector == spectralDetector ? 24.0f : 12.0f;
}

// Looks at the amount and the analysis gain alone; edits that bring a detector's factor to 0 do
// not change the answer.
bool SectionRegion::hasSibilanceReductionFor (float amount) const { return amount > 0.0f && analysisGainDb < 0.0f; }

bool SectionRegion::hasSibilanceEdits (int detector) const
{
    // Since the scale falls back to the common strength, a strength other than 1 counts as an edit
    // of each detector that has no scale of its own.
    return std::abs (getSibilanceScale (detector) - 1.0f) >= editTolerance
           || std::abs (getSibilanceOffset (detector)) >= editTolerance;
}

void SectionRegion::resetSibilanceEdits()
{
    removeDataProperty (keys::sibilanceSpectralScale);
    removeDataProperty (keys::sibilanceLevelScale);
    removeDataProperty (keys::sibilanceSpectralOffset);
    removeDataProperty (keys::sibilanceLevelOffset);
    // The strength is written as 1 and not removed. Its key therefore exists after a reset, and
    // isUneditedDetectedSibilance returns false from then on.
    setDataProperty (keys::sibilanceStrength, 1.0);
    userGainDb = 0.0f;
}

bool SectionRegion::isUneditedDetectedSibilance() const
{
    return isSibilance() && ! isSibilanceUserAdded() && ! hasDataProperty (keys::sibilanceStrength);
}

// Only sibilance regions can be reported as not applied; for other sections this returns true even
// when the region is disabled or left alone.
bool SectionRegion::isApplied() const { return ! (isSibilance() && (! enabled || isLeftAlone())); }

//==============================================================================
void SectionRegion::toProto (brisquel::SectionRegion& message) const
{
    // Without a section the name stays unset in the message, which fromProto reads as empty and
    // turns back into a null section.
    if (section != nullptr)
        message.set_section_name (section->getName().toStdString());

    // Most regions hold no data: their text is that of JUCE's writer, without the writer.
    message.set_section_data_json (data.isVoid() ? std::string ("null") : juce::JSON::toString (data, false, 15).toStdString());
    message.set_gain_db (analysisGainDb);
    message.set_fade_in_seconds (fadeInSeconds);
    message.set_fade_out_seconds (fadeOutSeconds);
    message.set_enabled (enabled);
    message.set_user_gain_db (userGainDb);
}

void SectionRegion::fromProto (const brisquel::SectionRegion& message)
{
    // Stored text is outside input: a broken name means no section, broken or too deeply
    // nested data means none.
    const auto name = qv_util::stringFromUtf8 (message.section_name()).value_or (juce::String());
    section = name.isNotEmpty() ? ParameterSection::getByName (name) : nullptr;

    // Only an object is kept; most regions store "null", which JUCE's parser turns down by
    // throwing internally, so anything that cannot open an object is not parsed at all.
    const auto& json = message.section_data_json();
    // Leading JSON whitespace is skipped, so "  {" still counts as an object, while "null", "[1]"
    // and empty text give void data without being parsed. The npos check must come before the
    // character is read.
    const auto first = json.find_first_not_of (" \t\r\n");
    const auto opensObject = first != std::string::npos && json[first] == '{';
    data = opensObject ? normalisedData (qv_util::parseOutsideJson (json).value_or (juce::var())) : juce::var();
    analysisGainDb = message.gain_db();
    fadeInSeconds = message.fade_in_seconds();
    fadeOutSeconds = message.fade_out_seconds();
    enabled = message.enabled();
    userGainDb = message.user_gain_db();
}

//==============================================================================
juce::String SectionRegion::formatSignificantDigits (double value, int digits)
{
    // Zero has no logarithm, so it is written out directly: "0.0" for two digits.
    if (value == 0.0)
        return digits < 2 ? juce::String ("0") : "0." + juce::String::repeatedString ("0", digits - 1);

    // The decimals follow from the magnitude: with two digits 3.14159 gets 1 decimal and gives
    // 3.1, 0.0123 gets 3 and gives 0.012, and 123 gets -1, which rounds it to 120.
    const auto decimals = digits - static_cast<int> (std::ceil (std::log10 (std::abs (value))));
    const auto scale = std::pow (10.0, decimals);
    const auto rounded = std::round (value * scale) / scale; // std::round rounds half away from zero

    char text[64];
    // printf ignores a negative precision and would print six decimals, so it is held at 0; the
    // rounding to tens or hundreds has already been done.
    std::snprintf (text, sizeof (text), "%.*f", juce::jmax (decimals, 0), rounded);
    return text;
}

juce::String SectionRegion::toString() const
{
    // Worked out once, at the first call, and then reused, so that the gains of all regions line
    // up in one column.
    static const auto padding = longestSectionName();

    auto text = getName().paddedRight (' ', padding) + " Gain: " + formatSignificantDigits (getEffectiveGainDb(), 2) + "dB";

    // The split into analysis and user gain appears only if there is a user gain. Its sum can
    // differ from the gain printed before it, for example when the region is left alone.
    if (! juce::approximatelyEqual (userGainDb, 0.0f))
        text << " (Analysis: " << juce::String (analysisGainDb, 2) << "dB, User: " << juce::String (userGainDb, 2) << "dB)";

    if (! data.isVoid())
        text << " AnalysisData: " << juce::JSON::toString (data, true, 15);

    return text;
}
