/*
 * Checks how presets are saved, read, migrated and chosen at start, using a fake analysis inside a
 * temporary home folder. A manager writes the fake's parameter tree as XML text and, on loading,
 * hands a tree back to it. The fake logs each write with its source and the undo flag of that
 * moment. The manager does not keep its analysis alive, so the test owns it. Files are mostly
 * written byte for byte by hand, because the zero byte at the end, damaged text and older content
 * are part of what is tested.
 */
#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** The parts of an analysis that presets touch, kept the way the analysis keeps them. */
class FakeAnalysable : public AnalysablePresetTarget
{
public:
    // One write as it arrived. The undo flag is copied at that moment, because by the time a test
    // looks the manager has switched it back.
    struct Change
    {
        juce::String id;
        juce::var value;
        ParameterChangeSource source;
        bool recordingUndo;
    };

    FakeAnalysable()
    {
        // Null is passed as the undo manager throughout the fake, so its tree changes leave no
        // steps. Properties keep the order in which they are added, and a saved preset lists them
        // in that order.
        state.setProperty ("SibilanceDetectionMethod", 3, nullptr);
        for (const auto* parameter : AnalysableParameter::getAll())
            state.setProperty (parameter->getId(), parameter->getDefaultValue(), nullptr);
        // A preset saved from the fake carries these two values. The handwritten older preset
        // further down lacks the scale and has a maximum of 40.0, and its values are converted on
        // loading.
        state.setProperty ("BreathBelowVoiceMax", 48.0, nullptr);
        state.setProperty ("SibilanceSensitivityScale", 2, nullptr);
    }

    juce::ValueTree getParameterState() const override { return state; }

    // Walks the registered parameters rather than the properties of the tree, so a parameter the
    // tree lacks is written too, with its default. Other properties in the tree are not taken
    // over.
    void applyParameterValues (const juce::ValueTree& tree) override
    {
        for (const auto* parameter : AnalysableParameter::getAll())
            setParameterValue (*parameter, parameter->parameter->getValue (tree), ParameterChangeSource::loaded);
    }

    void setParameterValue (const AnalysableParameter& parameter, const juce::var& value,
                            ParameterChangeSource source) override
    {
        state.setProperty (parameter.getId(), value, nullptr);
        changes.push_back ({ parameter.getId().toString(), value, source, recordingUndo });
    }

    // Just remembers the flag. The next writes copy it into their log entries.
    void setRecordParameterChangesInUndo (bool shouldRecord) override { recordingUndo = shouldRecord; }

    // Reads through the parameter's definition, as applyParameterValues does, rather than taking
    // the raw property.
    juce::var get (const AnalysableParameter& parameter) const { return parameter.parameter->getValue (state); }

    juce::ValueTree state { "Analysable" };
    // In order of arrival, which lets a test check what loading writes last.
    std::vector<Change> changes;
    bool recordingUndo = true;
};

// A file that does not exist gives an empty block, which differs from a preset holding nothing but
// the zero byte.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// The size is passed explicitly because the content may contain zero bytes. For a literal, its
// length plus one includes the terminator.
juce::MemoryBlock bytes (const char* data, size_t size)
{
    return juce::MemoryBlock (data, size);
}

// Makes a failed comparison readable. The text stops at the first zero byte, so the byte count is
// added to show a missing or extra terminator.
juce::String printable (const juce::MemoryBlock& block)
{
    return juce::String (static_cast<const char*> (block.getData()), block.getSize())
        .replace ("\r", "\\r").replace ("\n", "\\n") + "<" + juce::String (block.getSize()) + " bytes>";
}

class AnalysablePresetFileManagerTest : public qv_test::TempHomeTest
{
protected:
    // The temporary home comes first, so that the logger and the preset folders are placed in it.
    // The start preset variable is removed because a value from the surrounding environment would
    // change which file is chosen.
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        logger = qv_util::Logger::create ("preset_tests");
        ::unsetenv (AnalysablePresetFileManager::startPresetVariable);
        analysable = std::make_shared<FakeAnalysable>();
        presets = std::make_unique<AnalysablePresetFileManager> (analysable);
    }

    void TearDown() override
    {
        ::unsetenv (AnalysablePresetFileManager::startPresetVariable);
        // Released in reverse order of creation, with the temporary home last, so that nothing
        // here still uses the folder when it is taken down.
        presets.reset();
        analysable.reset();
        logger.reset();
        qv_test::TempHomeTest::TearDown();
    }

    static juce::String logText()
    {
        // Flushed first, so that lines still waiting to be written are in the file when it is
        // read.
        qv_util::flushLog();
        return qv_util::readLatestLogFile();
    }

    // Writes the content byte for byte, replacing a file of the same name and creating the folder
    // if needed. An empty block gives an existing file of length zero.
    juce::File writePreset (const juce::String& name, const juce::MemoryBlock& content) const
    {
        const auto file = qv_util::folders::getPresetsFolder().getChildFile (name);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        if (content.isEmpty()) // replaceWithData would delete the file instead
            EXPECT_TRUE (file.deleteFile() && file.create().wasOk());
        else
            EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        return file;
    }

    /** Every registered parameter equals its default in the fake's tree. */
    void expectAllDefaults() const
    {
        for (const auto* parameter : AnalysableParameter::getAll())
            if (parameter != &bq_params::lastLoadedPresetName)
                EXPECT_EQ (analysable->get (*parameter), parameter->getDefaultValue()) << parameter->getId().toString();
    }

    std::shared_ptr<qv_util::Logger> logger;
    std::shared_ptr<FakeAnalysable> analysable;
    std::unique_ptr<AnalysablePresetFileManager> presets;
};
} // namespace

TEST_F (AnalysablePresetFileManagerTest, presetsLiveInTheProductsPresetsFolder)
{
    EXPECT_EQ (presets->getDefaultPresetFile(), qv_util::folders::getDefaultPresetFile());
    EXPECT_EQ (presets->getDefaultPresetFile().getFileName(), "Default.QV");
}

TEST_F (AnalysablePresetFileManagerTest, savedPresetIsTheTreesXmlTextWithRevisionAndOneZeroByte)
{
    // A small tree replaces the full one, so the expected bytes do not change whenever a parameter
    // is registered. The order of the properties here is the order of the attributes in the file.
    analysable->state = juce::ValueTree ("Analysable");
    analysable->state.setProperty ("EnableClean", true, nullptr);
    analysable->state.setProperty ("RecoverHighsAmount", 0.5, nullptr);
    analysable->state.setProperty ("LowcutMode", "Off", nullptr);
    analysable->state.setProperty ("BreathBelowVoice", 32.0, nullptr);
    analysable->state.setProperty ("LastLoadedPresetName", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 & \"Talk\"")), nullptr);

    const auto file = qv_util::folders::getPresetsFolder().getChildFile ("Talk.QV");
    EXPECT_TRUE (presets->savePreset (file, false));

    // Declaration, blank line, the element with its attributes wrapped once a line holds
    // more than 60 characters of them (indented by the tag's length plus one, then each
    // attribute's own blank), CR LF line ends, then the terminator.
    static const char expected[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<Analysable EnableClean=\"1\" RecoverHighsAmount=\"0.5\" LowcutMode=\"Off\" BreathBelowVoice=\"32.0\"\r\n"
        "            LastLoadedPresetName=\"Caf&#233; &amp; &quot;Talk&quot;\" FactoryDefaultsRevision=\"2\"/>\r\n";
    // The wrap can be traced: with their leading blanks the first three attributes take 16, 25 and
    // 17 characters, 58 in all, so the fourth still goes on the line. Its 24 make 82, more than
    // 60, and the next one starts a new line. "Analysable" has 10 letters, so the indent is 11
    // plus the attribute's own blank.
    EXPECT_EQ (bytesOf (file), bytes (expected, sizeof (expected))) // sizeof counts the zero byte
        << printable (bytesOf (file));

    // The revision goes into the file only.
    EXPECT_FALSE (analysable->state.hasProperty ("FactoryDefaultsRevision"));
}

TEST_F (AnalysablePresetFileManagerTest, loadingWhatWasSavedRestoresEveryParameterAndNamesThePreset)
{
    // One value of each kind, all unlike the state of a fresh fake, so a parameter that is not
    // restored is noticed. The section name contains markup characters and a non-ASCII letter to
    // test the escaping.
    analysable->setParameterValue (bq_params::rideTargetLufsI, -18.5, ParameterChangeSource::user);
    analysable->setParameterValue (bq_params::mouthNoiseMethod, 1, ParameterChangeSource::user);
    analysable->setParameterValue (bq_params::bypass, true, ParameterChangeSource::user);
    analysable->setParameterValue (bq_params::gateMode, 1, ParameterChangeSource::user);
    analysable->setParameterValue (bq_params::lowcutMode, "Custom", ParameterChangeSource::user);
    analysable->setParameterValue (bq_params::selectedSectionName, juce::String (juce::CharPointer_UTF8 ("Br\xc3\xa4th <&>")), ParameterChangeSource::user);
    analysable->setParameterValue (*bq_sections::gate.getEnableParameter(), false, ParameterChangeSource::user);
    analysable->setParameterValue (bq_params::presetWasEdited, true, ParameterChangeSource::user);
    // A real copy is needed, because a ValueTree is a handle to shared data and would follow later
    // changes.
    const auto saved = analysable->state.createCopy();

    // The test does not create the subfolder "Mine", so saving has to.
    const auto file = qv_util::folders::getPresetsFolder().getChildFile ("Mine/Narration.QV");
    ASSERT_TRUE (presets->savePreset (file, false));

    auto fresh = std::make_shared<FakeAnalysable>();
    AnalysablePresetFileManager freshPresets (fresh);
    freshPresets.loadPreset (file);

    // Loading sets two parameters itself, the edited flag and the preset name, so they are left
    // out here and checked below.
    for (const auto* parameter : AnalysableParameter::getAll())
    {
        const auto& id = parameter->getId();
        if (id == bq_params::presetWasEdited.getId() || id == bq_params::lastLoadedPresetName.getId())
            continue;
        EXPECT_EQ (fresh->get (*parameter).toString(), parameter->parameter->getValue (saved).toString()) << id.toString();
    }
    EXPECT_FALSE (static_cast<bool> (fresh->get (bq_params::presetWasEdited)));
    EXPECT_EQ (fresh->get (bq_params::lastLoadedPresetName).toString(), "Narration");
    EXPECT_EQ (freshPresets.getCurrentPresetFile(), file);
    EXPECT_FALSE (freshPresets.getLastReadPresetTree().isValid()); // a current preset needs no pops migration

    // The name is a finished change of the user's; the preset's own values are loaded ones.
    const auto& last = fresh->changes.back();
    EXPECT_EQ (last.id, "PRESET_WAS_EDITED");
    EXPECT_EQ (last.source, ParameterChangeSource::loaded);
    // The name is written just before the flag is cleared. The order matters: a name written
    // afterwards as a user's change could mark the freshly loaded preset as edited.
    const auto& name = fresh->changes[fresh->changes.size() - 2];
    EXPECT_EQ (name.id, "LastLoadedPresetName");
    EXPECT_EQ (name.source, ParameterChangeSource::user);
}

TEST_F (AnalysablePresetFileManagerTest, olderPresetIsMigratedAndWhatItLacksTakesItsDefault)
{
    // Written by hand the way an older version wrote it: no pops switch, the older
    // sensitivity scale and breath scale, few parameters.
    struct Case { const char* name; juce::MemoryBlock content; };
    // GateMinimumLength shows that a plain value passes unchanged. The other attributes each
    // trigger a conversion or feed one.
    static const char withTerminator[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
        "<Analysable EnableClean=\"1\" EnableLowend=\"0\" RecoverHighsAmount=\"0.5\" SibilanceSensitivity=\"0.5\"\r\n"
        "           GateMinimumLength=\"400.0\" BreathBelowVoice=\"45.0\" BreathBelowVoiceMax=\"40.0\"/>\r\n";
    const auto text = juce::String (withTerminator);
    // sizeof includes the terminator and sizeof - 1 leaves it out. The third case appends a second
    // element after the zero byte. If that were read, the gate length would be 1.0 instead of
    // 400.0.
    const Case cases[] = {
        { "with the zero byte", bytes (withTerminator, sizeof (withTerminator)) },
        { "without the zero byte", bytes (withTerminator, sizeof (withTerminator) - 1) },
        { "with bytes after the zero byte", [&] {
              auto b = bytes (withTerminator, sizeof (withTerminator));
              b.append ("<Analysable GateMinimumLength=\"1.0\"/>", 37);
              return b; }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto target = std::make_shared<FakeAnalysable>();
        // Changed beforehand, so the default found after loading must have been written by the
        // load and not merely left in place.
        target->setParameterValue (bq_params::rideSpeed, 0.9, ParameterChangeSource::user);
        AnalysablePresetFileManager manager (target);
        const auto file = writePreset ("Old.QV", c.content);
        manager.loadPreset (file);

        EXPECT_EQ (static_cast<double> (target->get (bq_params::gateMinimumLength)), 400.0);
        EXPECT_EQ (target->get (bq_params::rideSpeed), bq_params::rideSpeed.getDefaultValue()); // lacking: default
        // Pops follow the stored low-end switch; the low end then runs only the highs recovery.
        EXPECT_FALSE (static_cast<bool> (target->get (bq_params::enablePops)));
        EXPECT_TRUE (static_cast<bool> (target->get (*bq_sections::lowend.getEnableParameter())));
        EXPECT_EQ (static_cast<double> (target->get (bq_params::recoverLowend)), 0.0);
        EXPECT_EQ (target->get (bq_params::lowcutMode).toString(), "Off");
        // The older scale is converted by the factor 10/13: the stored 0.5 becomes about 0.385.
        EXPECT_NEAR (static_cast<double> (target->get (bq_params::sibilanceSensitivity)), 10.0 / 13.0 * 0.5, 1.0e-9);
        // The stored 45.0 exceeds the preset's own maximum of 40.0. It becomes 49.0, one above the
        // current maximum of 48.0.
        EXPECT_EQ (static_cast<double> (target->get (bq_params::breathBelowVoice)), 49.0); // beyond the old maximum: removed
        EXPECT_EQ (target->get (bq_params::lastLoadedPresetName).toString(), "Old");

        // The command line couples against the tree as read, before the pops migration.
        const auto kept = manager.getLastReadPresetTree();
        ASSERT_TRUE (kept.isValid());
        EXPECT_FALSE (kept.hasProperty ("EnablePops"));
        EXPECT_FALSE (static_cast<bool> (kept.getProperty ("EnableLowend")));
        EXPECT_EQ (static_cast<double> (kept.getProperty ("SibilanceSensitivity")), 0.5);
    }
}

TEST_F (AnalysablePresetFileManagerTest, presetsWithoutUsableTextAreHandledWithoutLosingTrack)
{
    // The three ways loading can end when the content is no ordinary preset. The checks in the
    // loop branch on them.
    enum Outcome
    {
        keeps,   // the parameters stay, the file still becomes the current preset
        resets,  // every parameter takes its default, with a log line
        refused, // too much to be a preset: nothing changes, not even the current preset
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        Outcome outcome;
    };
    // Builds well-formed XML of a chosen size: a root with one attribute of the given length and
    // that many small children side by side. It reaches one limit at a time.
    const auto flat = [] (const char* root, int elements, int attributeBytes)
    {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" << root << " Gain=\"" << juce::String::repeatedString ("1", attributeBytes) << "\">";
        for (int i = 0; i < elements; ++i)
            text << "<x a=\"1\"/>";
        text << "</" << root << ">";
        return text.getMemoryBlock();
    };
    // The element limit lies between 63 and 64 children. Deep nesting is a case of its own, since
    // a parser that recurses per level could run out of stack on 100000 of them.
    const Case cases[] = {
        { "empty file", {}, keeps },
        { "only the zero byte", bytes ("", 1), keeps },
        { "text that is not XML", bytes ("this is no preset", 17), resets },
        { "XML cut short", bytes ("<?xml version=\"1.0\"?>\r\n<Analysable GateMode=\"1\" Ride", 52), resets },
        { "XML of something else", bytes ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>", 50), resets },
        { "broken UTF-8", bytes ("<Analysable RideSpeed=\"\xf3\"/>", 27), resets },
        { "63 elements below another root", flat ("Other", 63, 1), resets }, // within the limit: read as any other tree
        { "nested 100000 deep", [] {
              juce::MemoryOutputStream deep;
              deep << "<Analysable>";
              for (int i = 0; i < 100000; ++i)
                  deep << "<a>";
              return deep.getMemoryBlock();
          }(), refused },
        { "64 elements below the root", flat ("Analysable", 64, 1), refused },
        { "one attribute of 2 MB", flat ("Analysable", 0, 2 * 1024 * 1024), refused },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto target = std::make_shared<FakeAnalysable>();
        // Both values differ from what a load would leave behind, so it can be seen whether the
        // parameters and the flag were touched.
        target->setParameterValue (bq_params::rideSpeed, 0.9, ParameterChangeSource::user);
        target->setParameterValue (bq_params::presetWasEdited, true, ParameterChangeSource::user);
        AnalysablePresetFileManager manager (target);
        const auto file = writePreset (juce::String ("Broken ") + c.name + ".QV", c.content);

        manager.loadPreset (file);

        // A refusal and an empty file both leave 0.9 in place. The current preset and the flag
        // tell those two apart below.
        EXPECT_EQ (static_cast<double> (target->get (bq_params::rideSpeed)),
                   c.outcome == resets ? static_cast<double> (bq_params::rideSpeed.getDefaultValue()) : 0.9);
        if (c.outcome == refused)
        {
            // A default File means that no preset has become current. The new manager had none
            // before.
            EXPECT_EQ (manager.getCurrentPresetFile(), juce::File());
            EXPECT_TRUE (static_cast<bool> (target->get (bq_params::presetWasEdited)));
            EXPECT_TRUE (AnalysablePresetFileManager::findPresetFault (file).contains ("more than any preset"))
                << AnalysablePresetFileManager::findPresetFault (file);
        }
        else
        {
            // It still becomes the current preset and is named after the file.
            EXPECT_EQ (manager.getCurrentPresetFile(), file);
            EXPECT_EQ (target->get (bq_params::lastLoadedPresetName).toString(), file.getFileNameWithoutExtension());
            EXPECT_FALSE (static_cast<bool> (target->get (bq_params::presetWasEdited)));
        }
        // A reset or a refusal never happens without a line in the log naming the file.
        const auto log = logText();
        EXPECT_EQ (log.contains ("AnalysablePresetFileManager::readFromStream - ") && log.contains (file.getFullPathName()),
                   c.outcome != keeps) << log;
    }
}

TEST_F (AnalysablePresetFileManagerTest, afterTheAnalysisIsGoneLoadingDoesNothingAndSavingWritesAnEmptyPreset)
{
    // 27 is the 26 characters of the text plus the zero byte.
    const auto existing = writePreset ("Voice.QV", bytes ("<Analysable GateMode=\"1\"/>", 27));
    // Drops the test's reference while the manager still exists. The manager does not own the
    // analysis, so from here on it finds none.
    analysable.reset();

    presets->loadPreset (existing); // must not crash
    // The file becomes current although no analysis could take its values.
    EXPECT_EQ (presets->getCurrentPresetFile(), existing);

    const auto file = qv_util::folders::getPresetsFolder().getChildFile ("Orphan.QV");
    EXPECT_TRUE (presets->savePreset (file, true));
    // With no tree to write, the text is empty and the terminator alone remains, a single byte.
    EXPECT_EQ (bytesOf (file), bytes ("", 1));
}

TEST_F (AnalysablePresetFileManagerTest, startPresetIsTheDefaultPresetOrTheFileNamedInTheEnvironment)
{
    const auto defaultFile = qv_util::folders::getDefaultPresetFile();
    // Lies beside the presets folder, so the variable may name a file outside it.
    const auto other = qv_util::folders::getPresetsFolder().getParentDirectory().getChildFile ("Elsewhere.QV");

    struct Case
    {
        const char* name;
        const char* variable; // nullptr: not set; "@other": the path of `other`
        bool defaultExists;
        bool otherExists;
        juce::File expected;
    };
    // The first row expects the default file although it does not exist: the function names a file
    // and does not promise that it is there. "/" exists but is not a file, so it falls back like a
    // missing one.
    const Case cases[] = {
        { "nothing set", nullptr, false, false, defaultFile },
        { "variable names an existing file", "@other", true, true, other },
        { "variable names a missing file", "@other", true, false, defaultFile },
        { "variable names a folder", "/", true, false, defaultFile },
        { "variable is empty", "", true, true, defaultFile },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both files are removed first, so that no row sees what the row before it left.
        defaultFile.deleteFile();
        other.deleteFile();
        if (c.defaultExists)
            writePreset ("Default.QV", bytes ("<Analysable/>", 14));
        if (c.otherExists)
            ASSERT_TRUE (other.replaceWithText ("<Analysable/>"));
        // An unset variable and an empty one are separate cases. The final 1 passed to setenv
        // overwrites the value of the previous row.
        if (c.variable == nullptr)
            ::unsetenv (AnalysablePresetFileManager::startPresetVariable);
        else
            ::setenv (AnalysablePresetFileManager::startPresetVariable,
                      juce::String (c.variable) == "@other" ? other.getFullPathName().toRawUTF8() : c.variable, 1);
        EXPECT_EQ (presets->getStartPresetFile(), c.expected);
    }
}

TEST_F (AnalysablePresetFileManagerTest, firstAnalysisWritesTheDefaultPresetFromItsParameters)
{
    // No default preset exists yet in the new home, so applying the start preset has to create it
    // from these values. 300.0 serves as the mark that later loads look for.
    analysable->setParameterValue (bq_params::gateMinimumLength, 300.0, ParameterChangeSource::user);
    analysable->setParameterValue (bq_params::presetWasEdited, true, ParameterChangeSource::user);
    presets->applyStartPreset();

    const auto defaultFile = qv_util::folders::getDefaultPresetFile();
    EXPECT_EQ (presets->getCurrentPresetFile(), defaultFile);
    EXPECT_EQ (analysable->get (bq_params::lastLoadedPresetName).toString(), "Default");
    EXPECT_FALSE (static_cast<bool> (analysable->get (bq_params::presetWasEdited)));

    // The next analysis starts from it at once, whether or not the disk has it yet.
    auto next = std::make_shared<FakeAnalysable>();
    AnalysablePresetFileManager nextPresets (next);
    // Must succeed even while the file is still being written, so the content has to be available
    // from somewhere other than the disk.
    nextPresets.applyStartPreset();
    EXPECT_EQ (static_cast<double> (next->get (bq_params::gateMinimumLength)), 300.0);
    EXPECT_EQ (nextPresets.getCurrentPresetFile(), defaultFile);
    EXPECT_TRUE (nextPresets.getPresetFiles().contains (defaultFile));

    // The save does not wait for the disk, but gets there whole.
    for (int waited = 0; ! defaultFile.existsAsFile() && waited < 20000; waited += 20)
        juce::Thread::sleep (20);
    // The loop above looks every 20 ms and gives up after 20 seconds, so a save that never arrives
    // fails here instead of hanging the test.
    ASSERT_TRUE (defaultFile.existsAsFile());
    auto later = std::make_shared<FakeAnalysable>();
    AnalysablePresetFileManager laterPresets (later);
    laterPresets.loadPreset (defaultFile);
    EXPECT_EQ (static_cast<double> (later->get (bq_params::gateMinimumLength)), 300.0);
    // No temporary file may remain beside the preset once it has been written.
    EXPECT_TRUE (defaultFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
}

TEST_F (AnalysablePresetFileManagerTest, startPresetLoadsWithoutUndoStepsAndRecordsAgainAfterwards)
{
    writePreset ("Default.QV", bytes ("<Analysable GateMinimumLength=\"333.0\"/>", 40));
    presets->applyStartPreset();

    EXPECT_EQ (static_cast<double> (analysable->get (bq_params::gateMinimumLength)), 333.0);
    // Without any changes the loop below would pass without checking anything.
    ASSERT_FALSE (analysable->changes.empty());
    for (const auto& change : analysable->changes)
        EXPECT_FALSE (change.recordingUndo) << change.id;
    // The flag is on again after loading, so edits the user makes later are recorded for undo.
    EXPECT_TRUE (analysable->recordingUndo);
}
