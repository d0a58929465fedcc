/*
 * Exercises the path by which an outdated default preset is recognised, offered for replacement
 * and replaced by the factory defaults. Tests put a preset into the presets folder, call the free
 * functions under test, then compare exact file bytes, folder listings and settings entries. The
 * revision in the file's root element and the revision last answered in the settings together
 * decide whether an offer is made. The fixture supplies one settings object per test, so a test
 * that runs several cases has to reset file and settings itself. Failure is tested with real file
 * system obstacles, not with mocks.
 */
#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/DefaultPresetUpdate.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_util/qv_util.h>
#include <support/TempHome.h>
#include <support/TestFiles.h>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
using qv_test::bytesOf;

/** Files of this process cannot grow past `bytes` for the object's lifetime; a write past
    that fails (EFBIG) instead of raising SIGXFSZ. */
class ScopedFileSizeLimit
{
public:
    // Affects the whole process, so keep the object's scope down to the one call that has to fail.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // Ignored before the limit is lowered: with the default action, an oversized write in
        // between would end the process.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Only the soft limit is lowered. An unprivileged process may raise it again up to the
        // hard limit, but could not undo a lowered hard limit.
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    // Restores in reverse order: the old limit comes back while the signal is still ignored, so
    // the default action never meets the small limit.
    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

// Carries no revision property, which reads as revision 0.
const char* const olderPreset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Analysable GateMinimumLength=\"400.0\"/>\r\n";
// Differs from the older preset only by the revision property, so differing results between the
// two come from that property alone.
const char* const currentPreset =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Analysable GateMinimumLength=\"400.0\" FactoryDefaultsRevision=\"2\"/>\r\n";

// Gives the byte form the tests expect of a preset file: writeString stores the text as UTF-8
// followed by a terminating zero byte. Writing the bare text would break the exact comparisons
// with files made by the update.
juce::MemoryBlock presetBytes (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeString (text);
    return out.getMemoryBlock();
}

// Builds a tree with the default of each registered parameter plus three properties set by hand.
// No revision is set here, so a test can tell that the update added it.
juce::ValueTree factoryDefaults()
{
    juce::ValueTree tree ("Analysable");
    tree.setProperty ("SibilanceDetectionMethod", 3, nullptr);
    for (const auto* parameter : AnalysableParameter::getAll())
        tree.setProperty (parameter->getId(), parameter->getDefaultValue(), nullptr);
    tree.setProperty ("BreathBelowVoiceMax", 48.0, nullptr);
    tree.setProperty ("SibilanceSensitivityScale", 2, nullptr);
    return tree;
}

class DefaultPresetUpdateTest : public qv_test::TempHomeTest
{
protected:
    // The base class goes first because the settings file lies in its home folder. A fatal failure
    // here makes GoogleTest skip the test body.
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        logger = qv_util::Logger::create ("preset_update_tests");
        ASSERT_TRUE (folder().createDirectory());
        juce::PropertiesFile::Options options;
        settings = std::make_unique<juce::PropertiesFile> (home().getChildFile ("test.settings"), options);
    }

    // Releases in reverse order. A PropertiesFile saves pending changes when destroyed, so it has
    // to go before the base class tears the home down.
    void TearDown() override
    {
        settings.reset();
        logger.reset();
        qv_test::TempHomeTest::TearDown();
    }

    static juce::File folder() { return qv_util::folders::getPresetsFolder(); }
    static juce::File defaultFile() { return qv_util::folders::getDefaultPresetFile(); }

    // A failed ASSERT only leaves this helper; the calling test carries on with whatever file is
    // there.
    static void writeDefault (const juce::MemoryBlock& content)
    {
        ASSERT_TRUE (defaultFile().replaceWithData (content.getData(), content.getSize()));
    }

    std::shared_ptr<qv_util::Logger> logger;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace

TEST_F (DefaultPresetUpdateTest, revisionIsReadFromThePresetsRootElement)
{
    struct Case { const char* name; const char* content; int expected; };
    const Case cases[] = {
        { "current", currentPreset, 2 },
        { "older, without the property", olderPreset, 0 },
        { "not XML", "no tree here", 0 },
        { "revision as plain text", "<Analysable FactoryDefaultsRevision=\"1\"/>", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeDefault (presetBytes (c.content));
        EXPECT_EQ (readFactoryDefaultsRevision (defaultFile()), c.expected);
    }
    // A missing file gives the same 0 as one without the property, so the revision alone does not
    // tell whether a preset exists.
    EXPECT_EQ (readFactoryDefaultsRevision (folder().getChildFile ("Missing.QV")), 0);
}

TEST_F (DefaultPresetUpdateTest, offerIsMadeOnceForADefaultPresetOfOlderFactoryDefaults)
{
    struct Case
    {
        const char* name;
        const char* content; // nullptr: no default preset
        int answeredRevision; // -1: not in the settings
        bool offered;
    };
    // An offer needs an existing file below revision 2 and no answer for revision 2. The older
    // preset (0) answered for 1 is offered again, while an answer for 2 silences it. Unreadable
    // content counts as revision 0.
    const Case cases[] = {
        { "no default preset", nullptr, -1, false },
        { "written with the current defaults", currentPreset, -1, false },
        { "older default preset", olderPreset, -1, true },
        { "older default preset, answered for an older revision", olderPreset, 1, true },
        { "older default preset, answered", olderPreset, 2, false },
        { "unreadable default preset", "not a tree", -1, true },
        { "unreadable default preset, answered", "not a tree", 2, false },
        { "empty default preset", "", -1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one folder and one settings object, so leftovers go first; otherwise the
        // file of one case would decide the next.
        defaultFile().deleteFile();
        if (c.content != nullptr)
            writeDefault (presetBytes (c.content));
        settings->clear();
        // With -1 the key stays absent, which is a different state from a stored 0.
        if (c.answeredRevision >= 0)
            settings->setValue ("defaultPresetUpdateAnsweredRevision", c.answeredRevision);
        EXPECT_EQ (shouldOfferDefaultPresetUpdate (defaultFile(), *settings), c.offered);
    }
}

TEST_F (DefaultPresetUpdateTest, answeringIsStoredInTheSettingsFile)
{
    writeDefault (presetBytes (olderPreset));
    ASSERT_TRUE (shouldOfferDefaultPresetUpdate (defaultFile(), *settings));

    EXPECT_TRUE (markDefaultPresetUpdateAnswered (*settings));
    // The preset is still the older one, so the stored answer alone ends the offer.
    EXPECT_FALSE (shouldOfferDefaultPresetUpdate (defaultFile(), *settings));

    // A second object reads the file from disk, which shows that the answer was saved and not just
    // held in memory.
    juce::PropertiesFile reread (home().getChildFile ("test.settings"), {});
    EXPECT_EQ (reread.getIntValue ("defaultPresetUpdateAnsweredRevision"), 2);
    EXPECT_TRUE (markDefaultPresetUpdateAnswered (*settings)); // nothing left to save

    // A settings file that cannot be written is reported.
    const auto blocked = home().getChildFile ("plain");
    ASSERT_TRUE (blocked.replaceWithText ("a file where a folder should be"));
    // The parent of this path is a plain file, so the settings file cannot be created, whatever
    // rights the process has.
    juce::PropertiesFile unwritable (blocked.getChildFile ("test.settings"), {});
    EXPECT_FALSE (markDefaultPresetUpdateAnswered (unwritable));
}

TEST_F (DefaultPresetUpdateTest, updateKeepsTheOldPresetAndWritesExactlyTheFactoryDefaults)
{
    const auto old = presetBytes (olderPreset);
    writeDefault (old);
    // Copies of a ValueTree share one node, so a property set inside the update shows up in this
    // variable.
    auto defaults = factoryDefaults();

    const auto kept = default_preset_update (defaultFile(), defaults);
    EXPECT_EQ (kept, folder().getChildFile ("Default (old).QV"));
    EXPECT_EQ (bytesOf (kept), old);

    // The caller's tree carries the revision too, and the file is that tree as a preset.
    EXPECT_EQ (static_cast<int> (defaults.getProperty ("FactoryDefaultsRevision")), 2);
    EXPECT_EQ (bytesOf (defaultFile()), presetBytes (defaults.toXmlString()));
    EXPECT_FALSE (shouldOfferDefaultPresetUpdate (defaultFile(), *settings));
    EXPECT_EQ (qv_test::namesBelow (folder(), false), "Default (old).QV|Default.QV");

    // Loading it afterwards gives the defaults and names the preset "Default".
    struct Target : AnalysablePresetTarget
    {
        juce::ValueTree state { "Analysable" };
        juce::ValueTree getParameterState() const override { return state; }
        void applyParameterValues (const juce::ValueTree& tree) override
        {
            for (const auto* p : AnalysableParameter::getAll())
                setParameterValue (*p, p->parameter->getValue (tree), ParameterChangeSource::loaded);
        }
        void setParameterValue (const AnalysableParameter& p, const juce::var& v, ParameterChangeSource) override
        {
            state.setProperty (p.getId(), v, nullptr);
        }
        void setRecordParameterChangesInUndo (bool) override {}
    };
    auto target = std::make_shared<Target>();
    // Starts at 400, the older preset's value, so that the default of 250 can only come from
    // loading.
    target->state.setProperty (bq_params::gateMinimumLength.getId(), 400.0, nullptr);
    AnalysablePresetFileManager presets (target);
    presets.loadPreset (defaultFile());
    EXPECT_EQ (target->state.getProperty (bq_params::gateMinimumLength.getId()).toString(),
               bq_params::gateMinimumLength.getDefaultValue().toString());
    EXPECT_EQ (target->state.getProperty (bq_params::lastLoadedPresetName.getId()).toString(), "Default");
}

TEST_F (DefaultPresetUpdateTest, updatingTwiceKeepsBothOldPresets)
{
    writeDefault (presetBytes (olderPreset));
    const auto first = default_preset_update (defaultFile(), factoryDefaults());
    // Taken before the second update moves this content into its own keep file.
    const auto afterFirst = bytesOf (defaultFile());

    // The default preset is already current here and is still replaced: the update itself does not
    // ask whether it is needed.
    const auto second = default_preset_update (defaultFile(), factoryDefaults());
    EXPECT_EQ (second, folder().getChildFile ("Default (old)(2).QV"));
    EXPECT_EQ (bytesOf (first), presetBytes (olderPreset));
    EXPECT_EQ (bytesOf (second), afterFirst);
    EXPECT_EQ (qv_test::namesBelow (folder(), false), "Default (old)(2).QV|Default (old).QV|Default.QV");
}

TEST_F (DefaultPresetUpdateTest, nothingIsReplacedWithoutADefaultPresetOrValidDefaults)
{
    // An empty File as result means that nothing was replaced. No file may appear in the folder
    // either.
    EXPECT_EQ (default_preset_update (defaultFile(), factoryDefaults()), juce::File());
    EXPECT_EQ (qv_test::namesBelow (folder(), false), "");

    writeDefault (presetBytes (olderPreset));
    // An invalid tree has to be refused before anything is touched, so not even a keep copy is
    // left.
    EXPECT_EQ (default_preset_update (defaultFile(), juce::ValueTree()), juce::File());
    EXPECT_EQ (bytesOf (defaultFile()), presetBytes (olderPreset));
    EXPECT_EQ (qv_test::namesBelow (folder(), false), "Default.QV");
}

TEST_F (DefaultPresetUpdateTest, aReplacementThatCannotBeWrittenKeepsTheOldPresetAndReportsFailure)
{
    writeDefault (presetBytes (olderPreset));

    {
        // Files may not grow past a few bytes while the update writes: its write fails, as on
        // a full disk (root, as in CI, writes into any folder, so permissions cannot do it).
        const ScopedFileSizeLimit limit (8);
        // Eight bytes are fewer than either preset needs. The block ends before the checks, so
        // these run under the normal limit.
        EXPECT_EQ (default_preset_update (defaultFile(), factoryDefaults()), juce::File());
    }
    EXPECT_EQ (bytesOf (defaultFile()), presetBytes (olderPreset));
    EXPECT_EQ (qv_test::namesBelow (folder(), false), "Default.QV"); // neither keep file nor temporary remains
    // A failed update must not count as an answer, so the user can be asked again.
    EXPECT_TRUE (shouldOfferDefaultPresetUpdate (defaultFile(), *settings));
}
