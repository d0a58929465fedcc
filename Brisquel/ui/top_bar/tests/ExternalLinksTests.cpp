/*
 * Checks which addresses openInBrowser() accepts and how the manual address is put together. A
 * recording launcher takes the place of the real one, so no browser starts and the exact arguments
 * can be compared.
 */
#include <Brisquel/ui/top_bar/ExternalLinks.h>

#include <gmock/gmock.h>

using namespace bq2::top_bar;

namespace
{
// Installs itself as the shared launcher for its lifetime. The lambda captures this, so the
// destructor must take it out again before the object goes.
struct RecordingLauncher
{
    RecordingLauncher()
    {
        setBrowserLauncher ([this] (const juce::StringArray& arguments) {
            calls.add (arguments);
            // Reports a successful launch, so openInBrowser() can return true for accepted
            // addresses.
            return true;
        });
    }
    ~RecordingLauncher() { setBrowserLauncher (nullptr); }
    juce::Array<juce::StringArray> calls;
};
} // namespace

TEST (ExternalLinks, onlyHttpsAddressesAreOpenedAndEachGoesAsOneArgument)
{
    RecordingLauncher launcher;
    const std::pair<const char*, bool> cases[] = {
        { "https://www.example.com/manuals/Brisquel2/2.0.15/index.html", true },
        { "HTTPS://example.com/", true },
        { "http://example.com/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { "https://example.com/a b", false },
        { "https://example.com/;rm -rf ~", false },
        { "https://example.com/\n--help", false },
        { "--version", false },
        { "", false },
    };
    for (auto [address, opens] : cases)
    {
        SCOPED_TRACE (address);
        // Calls pile up over the loop, so a case is measured against the count before it: one more
        // if accepted, none if refused.
        const int before = launcher.calls.size();
        EXPECT_EQ (openInBrowser (address), opens);
        ASSERT_EQ (launcher.calls.size(), before + (opens ? 1 : 0));
        if (opens)
            EXPECT_EQ (launcher.calls.getLast(), (juce::StringArray { "xdg-open", address }));
    }
}

TEST (ExternalLinks, manualAddressComesFromTheBuildVersion)
{
    // The base address is shared state and is put back at the end. The checks between are EXPECT,
    // since a failing ASSERT would return before the restore.
    const auto previous = getManualBaseAddress();
    setManualBaseAddress ("https://download.example.com/manuals/");

    // Version 2.0.15 goes to the folder Brisquel2, while 1.4.0 and 0.9 both use plain Brisquel.
    EXPECT_EQ (manualAddressFor ("2.0.15"), "https://download.example.com/manuals/Brisquel2/2.0.15/index.html");
    EXPECT_EQ (manualAddressFor ("1.4.0"), "https://download.example.com/manuals/Brisquel/1.4.0/index.html");
    EXPECT_EQ (manualAddressFor ("0.9"), "https://download.example.com/manuals/Brisquel/0.9/index.html");

    // The version is the project's, stamped by the build.
    EXPECT_THAT (productVersion().toStdString(), ::testing::MatchesRegex ("[0-9]+\\.[0-9]+\\.[0-9]+"));
    EXPECT_TRUE (isOpenableAddress (manualAddressFor (productVersion())));
    EXPECT_TRUE (isOpenableAddress (getWebsiteAddress()));
    EXPECT_FALSE (buildCommit().isEmpty());

    setManualBaseAddress (previous);
}
