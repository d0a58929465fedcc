/*
 * Checks which title, text and colour end up on a component that is labelled from a parameter,
 * from a section or from neither. The labels are read back from the component's property set
 * through the same property names that the labelling code exposes.
 */
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/inspector/labels/ComponentLabel.h>

#include <gmock/gmock.h>

using namespace bq_ui::inspector;

namespace
{
juce::String titleOf (const juce::Component& c)
{
    return c.getProperties()[TITLE_PROPERTY].toString();
}
juce::Colour colourOf (const juce::Component& c)
{
    // An opaque ARGB value does not fit a signed int and reads back negative, FFAEAEAE as -5329234
    // for one; the cast to uint32 recovers the same bits.
    return juce::Colour ((juce::uint32) (int) c.getProperties()[COLOUR_PROPERTY]);
}
} // namespace

TEST (ComponentLabel, aParameterGivesItsDescriptionDisplayNameAndSectionColour)
{
    auto control = std::make_shared<juce::Component>();
    setComponentProperty (control, &bq_params::breathBelowVoice);
    EXPECT_EQ (titleOf (*control), "Breath Below Voice");
    EXPECT_EQ (control->getProperties()[TEXT_PROPERTY].toString(), bq_params::breathBelowVoice.description);
    EXPECT_EQ (colourOf (*control), bq_sections::breath.getColour());
    EXPECT_EQ (control->getTitle(), "Breath Below Voice");
    EXPECT_EQ (control->getDescription(), bq_params::breathBelowVoice.description);
    EXPECT_TRUE (control->getWantsKeyboardFocus());

    auto plain = std::make_shared<juce::Component>();
    setComponentProperty (plain, &bq_params::bypass);
    // The grey below is the colour for a parameter without a section, so the test stops here if
    // bypass ever gets one.
    ASSERT_EQ (bq_params::bypass.section, nullptr);
    EXPECT_EQ (colourOf (*plain).toString().toUpperCase(), "FFAEAEAE");

    auto untouched = std::make_shared<juce::Component>();
    setComponentProperty (untouched, nullptr);
    EXPECT_FALSE (untouched->getProperties().contains (TITLE_PROPERTY));
}

TEST (ComponentLabel, sectionFormsFillAnEmptyCaptionFromTheSection)
{
    juce::Component withSection, withoutSection;
    setComponentProperty (&withSection, "text", &bq_sections::breath, {});
    EXPECT_EQ (titleOf (withSection), "Breath");
    EXPECT_EQ (colourOf (withSection), bq_sections::breath.getColour());

    // With neither a caption nor a section the title is empty and the colour falls back to the
    // default.
    setComponentProperty (&withoutSection, "text", nullptr, {});
    EXPECT_EQ (titleOf (withoutSection), "");
    EXPECT_EQ (colourOf (withoutSection), defaultLabelColour());

    setComponentProperty (static_cast<juce::Component*> (nullptr), "text", &bq_sections::breath, "x"); // left alone
    // There is nothing to compare for a null component; the calls pass by returning without a
    // crash.
    applyComponentLabel (nullptr, "a", "b", juce::Colours::red);
}
