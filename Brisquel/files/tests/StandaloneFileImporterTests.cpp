/*
 * Checks how the importer takes a file from a direct call or a drag and hands it to an audio file
 * target, using a target that records whatever it receives. The fixture gives the importer a root
 * object, a callback that yields the target or null, and a warning presenter that collects titles
 * and texts. Tests then compare the return value, the recorded files, the warnings and the drop
 * state.
 */
#include <Brisquel/files/import/StandaloneFileImporter.h>
#include <Brisquel/settings/ApplicationSettings.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

namespace
{
struct OpenedFiles : StandaloneAudioFileTarget
{
    juce::Result initFromAudioFile (const juce::File& file) override
    {
        // Recorded before the result is chosen, so a file that was handed over and rejected can be
        // told from one that never arrived.
        opened.push_back (file);
        return file.getFileName().startsWith ("junk") ? juce::Result::fail ("Error: junk") : juce::Result::ok();
    }
    std::vector<juce::File> opened;
};

class StandaloneFileImporterTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        root = std::make_unique<PluginModelObject> (nullptr);
        target = std::make_shared<OpenedFiles>();
        // The callback reads the flag on each call, so a test can make the target vanish after the
        // importer is built.
        importer = std::make_unique<StandaloneFileImporter> (root.get(), [this] { return reachable ? target : nullptr; });
        importer->setWarningPresenter (
            [this] (const juce::String& title, const juce::String& text)
            {
                warnings.add (title);
                warningTexts.add (text);
            });
    }

    void TearDown() override
    {
        // The importer was given a bare pointer to root, so it is destroyed first.
        importer.reset();
        root.reset();
        TempHomeTest::TearDown();
    }

    juce::File sparseFile (const juce::String& name, juce::int64 size)
    {
        const auto file = home().getChildFile (name);
        file.create();
        // Truncating upwards extends the file without writing its bytes, so a size beyond 2 GiB
        // needs hardly any disk space where sparse files are supported. It needs an existing file,
        // hence the create call before it.
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
        return file;
    }

    std::unique_ptr<PluginModelObject> root;
    std::shared_ptr<OpenedFiles> target;
    std::unique_ptr<StandaloneFileImporter> importer;
    juce::StringArray warnings, warningTexts;
    bool reachable = true;
};
} // namespace

TEST (StandaloneFileImporterExtensions, theSupportedFileTestLooksOnlyAtTheEndOfThePath)
{
    struct Case
    {
        const char* path;
        bool supported;
    };
    const Case cases[] = { { "/rec/TAKE.WAV", true },  { "voice.Mp3", true },     { "clip.mp4", true },
                           { "a.aif", true },          { "take.wav.bak", false }, { "take.wma", false },
                           { "take", false },          { "", false } };

    for (const auto& c : cases)
        EXPECT_EQ (StandaloneFileImporter::isSupportedAudioFile (c.path), c.supported) << c.path;

    // Compared as a whole string, so a new format or another order must be repeated here.
    EXPECT_EQ (StandaloneFileImporter::getSupportedWildcard(), "*.wav;*.aiff;*.aif;*.flac;*.ogg;*.m4a;*.mp3;*.mp4");
}

TEST_F (StandaloneFileImporterTest, filesUpToTwoGibibytesAreHandedOverAndTheirFolderRemembered)
{
    const auto limit = sparseFile ("rec/limit.wav", StandaloneFileImporter::maxFileSize);
    const auto over = sparseFile ("rec/over.wav", StandaloneFileImporter::maxFileSize + 1);

    // The refused file goes first, while no folder is remembered yet. Both files lie in the same
    // folder, so after an accepted import a wrongly stored folder would go unnoticed.
    EXPECT_FALSE (importer->importFile (over));
    EXPECT_EQ (warnings, juce::StringArray ("File Too Large"));
    EXPECT_EQ (importer->getLastImportFolder(), juce::File()) << "a refused file is not remembered";

    EXPECT_TRUE (importer->importFile (limit));
    ASSERT_EQ (target->opened.size(), 1u);
    EXPECT_EQ (target->opened[0], limit);
    EXPECT_EQ (ApplicationSettings::getInstance()->getValue ("lastSelectedImportFolder", {}),
               limit.getParentDirectory().getFullPathName());

    // A new importer starts from the remembered folder.
    StandaloneFileImporter next (root.get(), {});
    // This importer has an empty callback and imported nothing, so its folder can only come from
    // the settings.
    EXPECT_EQ (next.getLastImportFolder(), limit.getParentDirectory());
}

TEST_F (StandaloneFileImporterTest, missingFilesAndAMissingControllerImportNothing)
{
    EXPECT_FALSE (importer->importFile (home().getChildFile ("gone.wav")));

    const auto file = home().getChildFile ("take.wav");
    file.replaceWithText ("x");
    reachable = false;
    EXPECT_FALSE (importer->importFile (file));
    EXPECT_TRUE (target->opened.empty());
    // Both failures are silent, so the return value is the caller's only sign of them.
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (StandaloneFileImporterTest, aDropImportsOnlyTheFirstFileAndTheDropStateFollowsTheDrag)
{
    const auto a = home().getChildFile ("a.wav"), b = home().getChildFile ("b.wav");
    a.replaceWithText ("x");
    b.replaceWithText ("x");
    const juce::StringArray paths { a.getFullPathName(), b.getFullPathName(), "/elsewhere/c.wav" };

    EXPECT_TRUE (importer->isInterestedInFileDrag (paths));
    EXPECT_FALSE (importer->isInterestedInFileDrag ({}));
    EXPECT_FALSE (importer->isInterestedInFileDrag ({ "notes.txt" }));

    EXPECT_EQ (importer->getDropState(), 0);
    importer->fileDragEnter (paths, 0, 0);
    EXPECT_EQ (importer->getDropState(), 1);
    // The drop alone brings the state back to 0; no drag exit follows it.
    importer->filesDropped (paths, 0, 0);
    EXPECT_EQ (importer->getDropState(), 0);
    ASSERT_EQ (target->opened.size(), 1u);
    EXPECT_EQ (target->opened[0], a);

    importer->fileDragEnter (paths, 0, 0);
    importer->fileDragExit (paths);
    EXPECT_EQ (importer->getDropState(), 0);
}

TEST_F (StandaloneFileImporterTest, aFileTheControllerCannotOpenIsReportedWithItsTextAndTheDropEnds)
{
    const auto junk = home().getChildFile ("junk.wav");
    junk.replaceWithText ("not audio");

    importer->fileDragEnter ({ junk.getFullPathName() }, 0, 0);
    importer->filesDropped ({ junk.getFullPathName() }, 0, 0);

    // The name passes the extension test, so the file does reach the target and the refusal comes
    // from there.
    ASSERT_EQ (target->opened.size(), 1u);
    EXPECT_EQ (warnings, juce::StringArray ("File Not Opened"));
    EXPECT_EQ (warningTexts, juce::StringArray ("Error: junk")) << "the controller's own text";
    EXPECT_EQ (importer->getDropState(), 0) << "no file stays hovered";
}
