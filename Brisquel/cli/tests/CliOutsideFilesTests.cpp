// The built program over files it finds rather than is given: names from a folder walk that
// are not UTF-8, and named pipes or oversized presets where it reads a file at start.
#include "CliProgramRun.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace
{
class CliOutsideFilesTest : public qv_test::TempHomeTest
{
protected:
    static cli_program_run::Result run (juce::StringArray arguments, int timeoutMs = 180000)
    {
        return cli_program_run::run (std::move (arguments), timeoutMs);
    }

    juce::File tone (const juce::String& relative) const
    {
        const auto file = home().getChildFile (relative);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::sine (16000.0, 0.5, 220.0), 16000.0));
        return file;
    }

    /** A copy of `source` under a name of raw bytes in `folder` (made as needed). */
    static void copyAs (const juce::File& source, const std::string& folder, const std::string& name)
    {
        ::mkdir (folder.c_str(), 0700);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (source.loadFileAsData (bytes));
        auto* out = std::fopen ((folder + "/" + name).c_str(), "wb");
        ASSERT_NE (out, nullptr);
        std::fwrite (bytes.getData(), 1, bytes.getSize(), out);
        std::fclose (out);
    }

    /** Every name below `folder`, as the bytes the file system holds. */
    static std::vector<std::string> namesBelow (const std::string& folder)
    {
        std::vector<std::string> names;
        if (auto* listing = ::opendir (folder.c_str()))
        {
            while (const auto* entry = ::readdir (listing))
            {
                const std::string name (entry->d_name);
                if (name == "." || name == "..")
                    continue;
                names.push_back (name);
                for (const auto& inner : namesBelow (folder + "/" + name))
                    names.push_back (name + "/" + inner);
            }
            ::closedir (listing);
        }
        std::sort (names.begin(), names.end());
        return names;
    }
};
} // namespace

// Archives often unpack to names in another encoding. Such a name once became an output name
// holding heap bytes; now each is refused on its own line, and the others are processed.
TEST_F (CliOutsideFilesTest, aFolderRunRefusesEachNameThatIsNotUtf8AndKeepsEveryOutputBelowTheOutputFolder)
{
    const auto ok = tone ("in/ok.wav");
    const auto in = home().getChildFile ("in").getFullPathName().toStdString();
    copyAs (ok, in, "x\xf0.wav");
    copyAs (ok, in, "\xc3.wav");
    copyAs (ok, in + "/sub\xff", "take.wav");
    // JUCE takes a child name that starts with '~' for a path from a home folder.
    copyAs (ok, in + "/~day", "~take.wav");

    const auto out = home().getChildFile ("out");
    const auto result = run ({ "--input", juce::String (in), "--output", out.getFullPathName(), "--export-noise" });

    EXPECT_EQ (result.exitCode, 6) << result.output;
    EXPECT_TRUE (result.output.contains ("Completed: 2/5 succeeded, 3 failed.")) << result.output;
    const juce::String shown = juce::String::fromUTF8 ("\xef\xbf\xbd");
    for (const auto& name : { "x" + shown + ".wav", shown + ".wav", "sub" + shown + "/take.wav" })
        EXPECT_TRUE (result.output.contains ("FAILED - File name is not valid UTF-8: " + juce::String (in) + "/" + name))
            << name << "\n" << result.output;
    EXPECT_EQ (namesBelow (out.getFullPathName().toStdString()),
               (std::vector<std::string> { "ok.wav", "ok_noise.wav", "~day", "~day/~take.wav", "~day/~take_noise.wav" }))
        << "nothing is written under a name that was not given, nor outside the output folder";
}

// Files the program opens on its own, at every start: a named pipe in their place once held
// every run in open() for ever, and a preset of millions of elements cost gigabytes each run.
TEST_F (CliOutsideFilesTest, filesReadAtStartThatAreNoRegularFileOrTooLargeAreLeftAsideAndTheRunEnds)
{
    const auto input = tone ("take.wav");
    const auto config = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto defaultPreset = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                   .getChildFile ("Quorvane/Brisquel Presets/Default.QV");
    const auto named = home().getChildFile ("start.QV");

    struct Case
    {
        const char* name;
        juce::File file;
        bool pipe;              // otherwise a preset of many small elements
        bool named;             // BRISQUEL_PRESET names it
        const char* keptAs;     // where it is afterwards, relative to its folder
    };
    const Case cases[] = {
        { "Default.QV is a named pipe", defaultPreset, true, false, "Default.QV" },
        { "BRISQUEL_PRESET names a named pipe", named, true, true, "start.QV" },
        { "the settings file is a named pipe", config.getChildFile ("Quorvane/Brisquel/Brisquel.settings"), true, false,
          "Brisquel.settings.unreadable" },
        { "Default.QV holds 300000 elements", defaultPreset, false, false, "Default.QV" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.file.getParentDirectory().createDirectory();
        c.file.deleteFile();
        if (c.pipe)
        {
            ASSERT_EQ (::mkfifo (c.file.getFullPathName().toRawUTF8(), 0600), 0);
        }
        else
        {
            juce::MemoryOutputStream text;
            text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Analysable Gain=\"1\">";
            for (int i = 0; i < 300000; ++i)
                text << "<x a=\"1\"/>";
            text << "</Analysable>";
            ASSERT_TRUE (c.file.replaceWithData (text.getData(), text.getDataSize()));
        }
        if (c.named)
            ::setenv ("BRISQUEL_PRESET", c.file.getFullPathName().toRawUTF8(), 1);

        const auto output = home().getChildFile ("out.wav");
        output.deleteFile();
        const auto result = run ({ "--input", input.getFullPathName(), "--output", output.getFullPathName() }, 120000);
        ::unsetenv ("BRISQUEL_PRESET");

        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (output.existsAsFile());
        const auto kept = c.file.getSiblingFile (c.keptAs);
        struct stat info {};
        ASSERT_EQ (::lstat (kept.getFullPathName().toRawUTF8(), &info), 0) << "nothing of the user's is lost";
        EXPECT_EQ (S_ISFIFO (info.st_mode), c.pipe);
        if (! c.pipe)
            EXPECT_GT (info.st_size, 3000000) << "a preset too large to read is not written over";
        kept.deleteFile();
        c.file.deleteFile();
    }
}

TEST_F (CliOutsideFilesTest, aGivenPresetLargerThanAnyPresetIsRefusedBeforeItIsRead)
{
    const auto input = tone ("take.wav");
    struct Case
    {
        const char* name;
        int elements, attributeBytes;
        const char* fault;
    };
    const Case cases[] = {
        { "many elements", 100, 1, "it holds more than 64 elements, more than any preset." },
        { "one huge value", 0, 2 * 1024 * 1024, "it holds more than 1048576 bytes, more than any preset." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream text;
        text << "<Analysable Gain=\"" << juce::String::repeatedString ("1", c.attributeBytes) << "\">";
        for (int i = 0; i < c.elements; ++i)
            text << "<x/>";
        text << "</Analysable>";
        const auto preset = home().getChildFile (juce::String (c.name) + ".QV");
        ASSERT_TRUE (preset.replaceWithData (text.getData(), text.getDataSize()));

        const auto result = run ({ "--input", input.getFullPathName(), "--output", home().getChildFile ("out.wav").getFullPathName(),
                                   "--preset", preset.getFullPathName() },
                                 60000);
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_TRUE (result.output.contains ("Error: Cannot load preset " + preset.getFullPathName() + ": " + c.fault))
            << result.output;
        EXPECT_FALSE (home().getChildFile ("out.wav").exists());
    }
}
