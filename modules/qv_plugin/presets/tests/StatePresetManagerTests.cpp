/*
 * Checks the preset manager against real files in a temporary folder, and the parameter id renamer
 * against a small tree. The fixture gives the manager two parameter states, each with its own
 * processor, and records the events it reports. Preset tests set parameters, save, change them
 * again and load, so that a value read back shows what the load did. The main state holds the
 * sound parameters under test, while the second tree also carries the location of the last preset.
 */
#include <qv_plugin/qv_plugin.h>

#include <support/TempHome.h>

#include <support/NullAudioProcessor.h>

#include <gtest/gtest.h>

namespace
{
// The id doubles as the display name. The range 0 to 1 makes plain and normalised values equal, so
// set() can pass a normalised value and get() can read the plain one without conversion.
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (0.0f, 1.0f),
                                                        defaultValue);
}

struct Event
{
    juce::String name, presetName, category;
};

class StatePresetManagerTest : public ::testing::Test
{
protected:
    qv_test::ScopedTempFolder temp;
    // Members are built from top to bottom and destroyed in reverse: the folder needs temp, the
    // states need their processors, and the manager needs both states and the folder. Keep this
    // order.
    juce::File folder = temp.child ("Presets");
    qv_test::NullAudioProcessor mainHost, secondHost;
    juce::AudioProcessorValueTreeState mainState { mainHost, nullptr, "Main", { floatParameter ("gain", 0.5f), floatParameter ("mix", 0.2f) } };
    juce::AudioProcessorValueTreeState secondState { secondHost, nullptr, "Second", { floatParameter ("width", 0.1f) } };
    qv_plugin::DualTreePresetManager presets { mainState, secondState, nullptr, folder, nullptr };
    std::vector<Event> events;

    void SetUp() override
    {
        // The properties are copied out as strings, and a property the event lacks becomes an
        // empty string.
        presets.trackEvent = [this] (const juce::String& name, const juce::StringPairArray& properties)
        { events.push_back ({ name, properties["preset_name"], properties["preset_category"] }); };
    }

    void set (juce::AudioProcessorValueTreeState& state, const char* id, float value)
    {
        // The id must exist in the given state, since getParameter() returns null for an unknown
        // one.
        state.getParameter (id)->setValueNotifyingHost (value);
    }
    float get (juce::AudioProcessorValueTreeState& state, const char* id) { return state.getRawParameterValue (id)->load(); }

    // Sets the gain, saves under a name relative to the preset folder and returns the file
    // expected on disk: "Vocals/B" gives Vocals/B.QV. The parent is created first so that names
    // with a subfolder work.
    juce::File save (const juce::String& relativeName, float gain)
    {
        set (mainState, "gain", gain);
        const auto file = folder.getChildFile (relativeName);
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a file.
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (presets.savePresetAs (file)) << relativeName;
        return file.withFileExtension (".QV");
    }
};
} // namespace

TEST_F (StatePresetManagerTest, savesLoadsAndStepsWithWrapAndReportsEachAsAnEvent)
{
    EXPECT_EQ (presets.getCurrentPresetName(), "Default");
    const auto a = save ("A", 0.1f);
    const auto b = save ("Vocals/B", 0.9f);
    ASSERT_TRUE (a.existsAsFile());
    EXPECT_EQ (presets.getCurrentPresetName(), "B");
    // One event for each save. A lies directly in the preset folder and has the category "None"; B
    // takes the name of its subfolder.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].category, "None");
    EXPECT_EQ (events[1].category, "Vocals");

    const auto files = presets.getPresetFiles();
    ASSERT_EQ (files.size(), 2);
    ASSERT_TRUE (presets.loadPresetFile (files[0]));
    // The test does not rely on which file is listed first. The gains 0.1 and 0.9 differ, so a
    // changed value proves that the step loaded the other preset.
    const float first = get (mainState, "gain");
    ASSERT_TRUE (presets.loadNextPreset());
    EXPECT_NE (get (mainState, "gain"), first);
    // With two files the index runs 0, 1, 0 going forward, and the step back from 0 lands on 1.
    ASSERT_TRUE (presets.loadNextPreset()) << "past the last comes the first";
    EXPECT_EQ (presets.getCurrentIndex(), 0);
    EXPECT_EQ (get (mainState, "gain"), first);
    ASSERT_TRUE (presets.loadPreviousPreset()) << "before the first comes the last";
    EXPECT_EQ (presets.getCurrentIndex(), 1);
    EXPECT_EQ (events.back().name, "preset_loaded");

    presets.resetToDefault();
    EXPECT_EQ (presets.getCurrentPresetName(), "Default");
    // 0.5 is the default given to "gain" in the fixture, and neither preset holds it.
    EXPECT_FLOAT_EQ (get (mainState, "gain"), 0.5f);
}

TEST_F (StatePresetManagerTest, savingAsAnExistingNameReplacesThatPreset)
{
    const auto defaultPreset = save ("Default", 0.3f);
    const auto before = defaultPreset.getLastModificationTime();
    save ("Default", 0.8f);
    // Moves the gain away from both saved values, so 0.8 can only come from the file.
    set (mainState, "gain", 0.0f);
    ASSERT_TRUE (presets.loadPresetFile (defaultPreset));
    EXPECT_NEAR (get (mainState, "gain"), 0.8f, 1.0e-6f) << "the second save replaced the first";
    // Not a strict comparison, because two quick saves can get the same time stamp.
    EXPECT_GE (defaultPreset.getLastModificationTime(), before);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true).size(), 1) << "no temporary file left behind";
}

TEST_F (StatePresetManagerTest, namesAreMadeLegalAndNothingIsWrittenOutsideThePresetFolder)
{
    struct Case
    {
        const char* name;
        juce::File file;
        bool saved;
    };
    // "Lo:ud*?" shrinks to "Loud" and is saved, while the next two names leave nothing usable. The
    // last path begins with the preset folder's own path but resolves to a sibling of that folder,
    // so comparing the path's beginning would not be enough to refuse it.
    const Case cases[] = {
        { "forbidden characters", folder.getChildFile ("Lo:ud*?"), true },
        { "a name with nothing left", folder.getChildFile ("\"*?"), false },
        { "dots only", folder.getChildFile ("..."), false },
        { "outside", temp.child ("Elsewhere"), false },
        { "climbing out", juce::File (folder.getFullPathName() + "/sub/../../Escaped"), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (presets.savePresetAs (c.file), c.saved);
    }
    EXPECT_TRUE (folder.getChildFile ("Loud.QV").existsAsFile());
    EXPECT_FALSE (temp.child ("Elsewhere.QV").exists());
    EXPECT_FALSE (temp.child ("Escaped.QV").exists());

    // An existing folder of that name cannot be a preset.
    ASSERT_TRUE (folder.getChildFile ("Band.QV").createDirectory());
    // The extension turns "Band" into "Band.QV", the directory just created.
    EXPECT_FALSE (presets.savePresetAs (folder.getChildFile ("Band")));
}

TEST_F (StatePresetManagerTest, aStoredLocationOutsideTheFolderIsDropped)
{
    // Written straight into the second tree, without going through the manager, as a path beside
    // the preset folder.
    secondState.state.setProperty (qv_plugin::PresetManager::lastPresetLocationId, temp.child ("Other.QV").getFullPathName(),
                                   nullptr);
    EXPECT_EQ (presets.getLastPresetLocation(), juce::File());
    // The bad location is removed from the tree as well, not merely hidden by the getter.
    EXPECT_FALSE (secondState.state.hasProperty (qv_plugin::PresetManager::lastPresetLocationId));
    EXPECT_FALSE (presets.loadNextPreset()) << "no presets at all";
}

TEST_F (StatePresetManagerTest, keptParametersSurviveALoadAlsoWhenThePresetLacksThem)
{
    const auto preset = save ("Keep", 0.9f);
    // A preset without "mix" at all.
    juce::MemoryBlock data;
    // The preset file holds JUCE's binary form of an XML element, so it is unpacked, edited and
    // packed again with the matching pair of functions.
    ASSERT_TRUE (preset.loadFileAsData (data));
    auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    ASSERT_NE (xml, nullptr);
    auto* mainXml = xml->getChildElement (0);
    for (auto* child = mainXml->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getStringAttribute ("id") == "mix")
        {
            mainXml->removeChildElement (child, true);
            // The removed element has been deleted, so the loop must end here before it asks that
            // element for its successor.
            break;
        }
    juce::MemoryBlock stripped;
    juce::AudioProcessor::copyXmlToBinary (*xml, stripped);
    ASSERT_TRUE (preset.replaceWithData (stripped.getData(), stripped.getSize()));

    // Both values differ from what a load could bring: gain is 0.9 in the file, and mix, absent
    // there, has the default 0.2. Finding 0.2 and 0.7 afterwards shows that they were kept.
    set (mainState, "gain", 0.2f);
    set (mainState, "mix", 0.7f);
    presets.setKeptParameters ({ { "gain", false }, { "mix", false } });
    ASSERT_TRUE (presets.loadPresetFile (preset));
    EXPECT_NEAR (get (mainState, "gain"), 0.2f, 1.0e-6f);
    EXPECT_NEAR (get (mainState, "mix"), 0.7f, 1.0e-6f);
    EXPECT_EQ (presets.getCurrentPresetName(), "Keep") << "the location is kept in the plug-in's own tree";
    EXPECT_EQ (secondState.state[qv_plugin::PresetManager::lastPresetLocationId].toString(), preset.getFullPathName());

    // Data that is not a preset leaves both states alone.
    ASSERT_TRUE (preset.replaceWithText ("not a preset"));
    EXPECT_FALSE (presets.loadPresetFile (preset));
    EXPECT_NEAR (get (mainState, "mix"), 0.7f, 1.0e-6f);
}

TEST (ParameterIdRenamer, refusesSelfAndSwappedRenamesAndFollowsChains)
{
    qv_plugin::ParameterIdRenamer renamer;
    renamer.addRename ("a", "a");
    EXPECT_EQ (renamer.getRenames().size(), 0);
    renamer.addRename ("a", "b");
    // Together with a to b this would close a circle, so it is refused and the count stays at 1.
    renamer.addRename ("b", "a");
    EXPECT_EQ (renamer.getRenames().size(), 1);
    // Extends the chain to a, b, c, so apply() must take "a" all the way to "c" in one call.
    renamer.addRename ("b", "c");
    EXPECT_TRUE (renamer.isConsistent());

    juce::ValueTree tree ("Root");
    juce::ValueTree child ("PARAM");
    child.setProperty ("id", "a", nullptr);
    tree.appendChild (child, nullptr);
    renamer.apply (tree);
    // A ValueTree is a handle to shared data, so the change made through the root shows up in
    // child.
    EXPECT_EQ (child["id"].toString(), "c");
}
