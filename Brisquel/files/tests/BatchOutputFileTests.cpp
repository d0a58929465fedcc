/*
 * Checks how batch::makeOutputFile names an output from the input, the folder mode, the suffix and
 * a predicate for taken names, and which BatchSettings are complete enough for a run. The naming
 * cases are tables of made-up paths, so only one test touches the disk. A candidate that is taken,
 * or that is the input itself, is passed over in favour of the next number.
 */
#include <Brisquel/files/batch/BatchOutputFile.h>
#include <Brisquel/files/batch/BatchSettings.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

TEST (BatchOutputFile, namesFollowModeSuffixAndTakenCandidates)
{
    // Mode 0 writes beside the input and ignores the folder; mode 1 writes into the folder.
    struct Case
    {
        const char* name;
        const char* input;
        int mode;
        const char* folder;
        const char* suffix;
        std::vector<const char*> taken;
        const char* expected;
    };

    // Cleaning comes before joining to the folder: "a:b?c" with " <x>" gives "abc x", and "take"
    // with "/../../etc" loses its slashes and becomes the harmless name "take....etc". Numbers
    // start at 2, and a name with nothing left falls back to "Brisquel".
    const Case cases[] = {
        { "beside the input", "/audio/talk.mp3", 0, "", " Brisquel", {}, "/audio/talk Brisquel.wav" },
        { "taken name gets a number", "/audio/talk.mp3", 0, "", " Brisquel", { "/audio/talk Brisquel.wav" },
          "/audio/talk Brisquel 2.wav" },
        { "numbers go on", "/audio/talk.mp3", 0, "", " Brisquel",
          { "/audio/talk Brisquel.wav", "/audio/talk Brisquel 2.wav" }, "/audio/talk Brisquel 3.wav" },
        { "chosen folder", "/in/talk.wav", 1, "/out", " Brisquel", {}, "/out/talk Brisquel.wav" },
        { "the input itself is passed over", "/in/talk.wav", 1, "/in", "", {}, "/in/talk 2.wav" },
        // Linux names are case-sensitive: talk.wav is not the input talk.WAV.
        { "another case is another file", "/in/talk.WAV", 1, "/in", "", {}, "/in/talk.wav" },
        { "illegal characters removed", "/in/a:b?c.wav", 0, "", " <x>", {}, "/in/abc x.wav" },
        { "blank suffix: trimmed, and the input is passed over", "/in/take.wav", 0, "", "   ", {}, "/in/take 2.wav" },
        { "nothing left", "/in/?.wav", 1, "/out", "", {}, "/out/Brisquel.wav" },
        { "slashes cannot leave the folder", "/in/take.wav", 1, "/out", "/../../etc", {}, "/out/take....etc.wav" },
        // JUCE takes a child name that starts with '~' for a path from a home folder.
        { "a name that starts with a tilde stays in the folder", "/in/~take.wav", 0, "", " Brisquel", {}, "/in/~take Brisquel.wav" },
        { "and so does its numbered name", "/in/~take.wav", 1, "/out", "", { "/out/~take.wav" }, "/out/~take 2.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto taken = c.taken;
        // Stands in for the disk, so a case can declare a path taken without creating it.
        const auto isTaken = [taken] (const juce::File& file)
        {
            for (const auto* path : taken)
                if (file == juce::File (path))
                    return true;
            return false;
        };

        EXPECT_EQ (batch::makeOutputFile (juce::File (c.input), c.mode, c.folder, c.suffix, isTaken).getFullPathName(),
                   juce::String (c.expected));
    }
}

TEST (BatchOutputFile, longNamesAreCutTo128Characters)
{
    const auto longName = juce::String::repeatedString ("a", 200);
    // The name would have 200 characters plus 9 of the suffix; the cut to 128 applies to the sum,
    // so here the suffix is lost entirely. The empty predicate means that nothing is taken.
    const auto output = batch::makeOutputFile (juce::File ("/in/" + longName + ".wav"), 0, {}, " Brisquel", {});

    EXPECT_EQ (output.getFileNameWithoutExtension(), juce::String::repeatedString ("a", 128));
    EXPECT_EQ (output.getParentDirectory(), juce::File ("/in"));
}

TEST (BatchOutputFile, anExistingFileIsTakenThroughThePredicate)
{
    qv_test::ScopedTempFolder folder;
    // The input is never created, because only its path matters for the name.
    const auto input = folder.child ("talk.wav");
    ASSERT_TRUE (folder.child ("talk Brisquel.wav").replaceWithText ("earlier output"));

    const auto output = batch::makeOutputFile (input, 0, {}, " Brisquel", [] (const juce::File& f) { return f.exists(); });

    EXPECT_EQ (output, folder.child ("talk Brisquel 2.wav"));
}

TEST (BatchSettings, aRunNeedsAFolderInFolderModeAndASuffixBesideTheInput)
{
    struct Case
    {
        int mode;
        const char* folder;
        const char* suffix;
        bool hasFolder, hasSuffix;
    };

    // Each requirement holds in one mode only: a blank suffix is refused beside the input but
    // accepted with a chosen folder, and a missing folder matters only in mode 1.
    const Case cases[] = {
        { 0, "", " Brisquel", true, true },
        { 0, "", "  \t", true, false },
        { 1, "", "", false, true },
        { 1, "/out", "", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " '" + c.folder + "' '" + c.suffix + "'");
        batch::BatchSettings settings;
        settings.outputFolderMode = c.mode;
        settings.outputFolder = c.folder;
        settings.suffix = c.suffix;
        EXPECT_EQ (settings.hasOutputFolder(), c.hasFolder);
        EXPECT_EQ (settings.hasSuffix(), c.hasSuffix);
    }

    // Other expected names such as "talk Brisquel.wav" rest on this default.
    EXPECT_EQ (batch::BatchSettings().suffix, " Brisquel");
}
