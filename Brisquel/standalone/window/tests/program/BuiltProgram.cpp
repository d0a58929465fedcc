#include "BuiltProgram.h"

#include <support/TimingFactor.h>

#include <qv_util/files/ProductFolders.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qv_test
{
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += distance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 24 ? 1 : 0;
    return changed;
}

namespace
{
/** The window's picture once `area` of it has kept still for a moment (and `ready` holds of
    it), or the last one grabbed when that did not come about in time: what lies there may
    still be drawing on a busy message thread (a slow build, an analysis under way). */
juce::Image grabOnceStill (XConnection& x, Window window, juce::Rectangle<int> area,
                           const std::function<bool (const juce::Image&)>& ready = {})
{
    auto before = x.grab (window);
    const auto stillUntil = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (10000);
    for (bool still = false; ! still && juce::Time::getMillisecondCounter() < stillUntil;)
    {
        pause (300);
        const auto now = x.grab (window);
        still = now.isValid() && before.isValid() && changedPixels (before, now, area) < 20 && (ready == nullptr || ready (now));
        before = now;
    }
    return before;
}
} // namespace

juce::File programScreenshot (const juce::String& name)
{
    return getScreenshotFolder ("bq_standalone_window_tests").getChildFile (name);
}

WindowSeen BuiltProgramTest::runOnce (const juce::String& screenshotName, const std::function<void (XConnection&, Window)>& whileOpen)
{
    WindowSeen seen;
    XConnection x;
    EXPECT_TRUE (x.isOpen()) << "the test runs on an X server";
    if (! x.isOpen())
        return seen;

    juce::ChildProcess program;
    EXPECT_TRUE (program.start (juce::StringArray { QV_TEST_BRISQUEL_PROGRAM }, 0));

    // Settled: the same window at the same size for a second, giving the window manager
    // its smallest size, which it does once the editor is in it (the program makes its
    // window anew while it starts, and on a loaded machine its first, empty one can stand
    // still for a second; a close asked of that one is lost).
    std::optional<Window> window;
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (60000);
    for (int stable = 0; stable < 10 && program.isRunning() && juce::Time::getMillisecondCounter() < until;)
    {
        pause (100);
        const auto now = x.findWindow ("Brisquel");
        const auto nowSeen = now ? x.look (*now) : WindowSeen {};
        stable = now && now == window && nowSeen.width == seen.width && nowSeen.height == seen.height && nowSeen.width > 0
                         && (nowSeen.hints.flags & PMinSize) != 0
                     ? stable + 1
                     : 0;
        window = now;
        seen = nowSeen;
    }
    EXPECT_TRUE (window.has_value()) << "the program's window opened";
    if (! window)
    {
        program.kill();
        return seen;
    }
    x.saveScreenshot (*window, programScreenshot (screenshotName + ".png"));

    if (whileOpen)
        whileOpen (x, *window);

    // A close that reaches the window before the program listens for it is lost, as a
    // click would be: a user clicks again. What the window shows then is kept, so that a
    // program that stays open for a reason of its own can be seen.
    x.askToClose (*window);
    if (! program.waitForProcessToFinish (scaledTimeoutMs (10000)))
    {
        x.saveScreenshot (*window, programScreenshot (screenshotName + "_after_first_close.png"));
        x.askToClose (*window);
    }
    EXPECT_TRUE (program.waitForProcessToFinish (scaledTimeoutMs (30000))) << "the program ended when its window closed";
    if (program.isRunning())
        program.kill();
    return seen;
}

std::optional<Window> waitForWindow (XConnection& x, const juce::String& title, int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (ms);
    for (;;)
    {
        if (const auto found = x.windowsNamed (title); ! found.empty())
            return found.front();
        if (juce::Time::getMillisecondCounter() > until)
            return std::nullopt;
        pause (100);
    }
}

void typeIntoFileDialog (XConnection& x, Window dialog, const juce::File& file, const juce::String& screenshotName)
{
    // A dialog is mapped before it is painted and takes keys, and a busy message thread (a
    // sanitizer's build, an analysis under way) takes a while to get there: what is typed
    // before went to the window behind it, as its shortcuts. It is typed into once its picture
    // has kept still for a moment, and it has the keyboard's focus.
    pause (500);
    const auto area = x.areaOf (dialog);
    const auto whole = area.withZeroOrigin();
    const juce::Image unpainted (juce::Image::RGB, juce::jmax (1, whole.getWidth()), juce::jmax (1, whole.getHeight()), true);
    grabOnceStill (x, dialog, whole,
                   [&] (const juce::Image& now) { return changedPixels (unpainted, now, whole) > whole.getWidth() * whole.getHeight() / 2; });
    x.saveScreenshot (dialog, programScreenshot (screenshotName + ".png"));
    x.focus (dialog);
    x.click (dialog, { 150, area.getHeight() - 61 });
    x.type (file.getFullPathName());
    x.press (XK_Return);
    pause (scaledTimeoutMs (500));
    x.press (XK_Return);
}

void importThroughTheFileMenu (XConnection& x, Window window, const juce::File& file)
{
    // The menu opens inside the window, under the menu bar; its first item is "Import...".
    // A popup menu can miss a click that comes before it looks at the mouse: the user
    // tries again.
    std::optional<Window> dialog;
    for (int attempt = 0; attempt < 3 && ! dialog; ++attempt)
    {
        x.click (window, { 21, 12 });
        pause (700);
        if (attempt == 0)
            x.saveScreenshot (window, programScreenshot ("unsaved_changes_file_menu.png"));
        x.click (window, { 40, 33 });
        dialog = waitForWindow (x, "Please select the audio file", 5000);
        if (! dialog)
            x.press (XK_Escape);
    }
    ASSERT_TRUE (dialog.has_value()) << "the import dialog opened";
    typeIntoFileDialog (x, *dialog, file, "import_dialog");
}

int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

std::vector<ButtonSeen> popupButtons (const juce::Image& image)
{
    std::vector<ButtonSeen> buttons;
    const auto bright = [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.7f; };
    int row = -1, mainStart = 0, mainEnd = 0;
    for (int y = image.getHeight() / 3; y < image.getHeight() * 2 / 3 && row < 0; ++y)
    {
        juce::Colour runColour;
        for (int x = 0, run = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (bright (c) && run > 0 && distance (c, runColour) <= 8)
                ++run;
            else
            {
                run = bright (c) ? 1 : 0;
                runColour = c;
            }
            if (run == 30 && y + 10 < image.getHeight() && distance (image.getPixelAt (x - 15, y + 10), runColour) <= 8)
            {
                // Its extent a few rows lower, clear of its rounded corners.
                row = y + 4;
                const auto fill = [&] (int column) { return distance (image.getPixelAt (column, row), runColour) <= 8; };
                for (mainStart = x - 15; mainStart > 0 && fill (mainStart - 1); --mainStart) {}
                for (mainEnd = x - 15; mainEnd + 1 < image.getWidth() && fill (mainEnd + 1); ++mainEnd) {}
                break;
            }
        }
    }
    if (row < 0)
        return buttons;

    const auto panel = image.getPixelAt (mainStart - 4, row);
    const auto isPanel = [&] (int x) { return x >= 0 && x < image.getWidth() && distance (image.getPixelAt (x, row), panel) <= 6; };
    buttons.push_back ({ { mainStart, mainEnd + 1 }, true, row });
    // Outward from the main button, each way, as long as the row is the panel's.
    for (const int step : { -1, 1 })
    {
        std::optional<int> openEdge;
        int x = step < 0 ? mainStart - 1 : mainEnd + 1;
        while (x >= 0 && x < image.getWidth() && ! isPanel (x) && std::abs (x - (step < 0 ? mainStart : mainEnd)) < 4)
            x += step; // the main button's own soft edge
        while (x >= 0 && x < image.getWidth())
        {
            if (isPanel (x))
            {
                x += step;
                continue;
            }
            int length = 0;
            while (length < 150 && ! isPanel (x + step * length) && x + step * length >= 0 && x + step * length < image.getWidth())
                ++length;
            if (! isPanel (x + step * length))
                break; // beyond the popup's own edge
            const auto from = step < 0 ? x - length + 1 : x, to = step < 0 ? x + 1 : x + length;
            if (length <= 2 && openEdge)
            {
                buttons.push_back ({ { juce::jmin (*openEdge, from), juce::jmax (*openEdge, to) }, false, row });
                openEdge.reset();
            }
            else if (length <= 2)
                openEdge = step < 0 ? to : from;
            else if (length >= 20 && ! openEdge)
                buttons.push_back ({ { from, to }, true, row });
            x += step * length;
        }
    }
    std::sort (buttons.begin(), buttons.end(), [] (const ButtonSeen& a, const ButtonSeen& b) { return a.columns.getStart() < b.columns.getStart(); });
    return buttons;
}

juce::String describe (const std::vector<ButtonSeen>& buttons)
{
    juce::StringArray seen;
    for (const auto& b : buttons)
        seen.add (juce::String (b.filled ? "filled " : "outlined ") + juce::String (b.columns.getStart()) + "-" + juce::String (b.columns.getEnd()));
    return seen.joinIntoString (", ");
}

bool chooseFromFileMenu (XConnection& x, Window window, const std::vector<KeySym>& keys, const juce::String& screenshotName)
{
    x.focus (window);
    // The menu opens inside the window, under the menu bar.
    const juce::Rectangle<int> menuArea (0, 30, 200, 100);
    // The menu is told from what lies there once that has kept still.
    const auto before = grabOnceStill (x, window, menuArea);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && ! opened && before.isValid(); ++attempt)
    {
        x.click (window, { 21, 12 });
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (3000);
        while (! (opened = changedPixels (before, x.grab (window), menuArea) > 300) && juce::Time::getMillisecondCounter() < until)
            pause (100);
    }
    if (! opened)
        return false;
    // A user's pace: on a loaded machine a submenu opened by Right takes a moment to take keys.
    for (const auto key : keys)
    {
        x.press (key);
        pause (scaledTimeoutMs (150));
    }
    pause (scaledTimeoutMs (500));
    x.saveScreenshot (window, programScreenshot (screenshotName + ".png"));
    x.press (XK_Return);
    return true;
}

std::optional<Window> chooseUntilWindowOpens (XConnection& x, Window window, const std::vector<KeySym>& keys,
                                              const juce::String& screenshotName, const juce::String& title)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (! chooseFromFileMenu (x, window, keys, screenshotName + (attempt > 0 ? "_again" + juce::String (attempt) : juce::String())))
            return std::nullopt;
        if (const auto opened = waitForWindow (x, title, 5000))
            return opened;
        x.press (XK_Escape);
        pause (300);
        x.press (XK_Escape);
        if (const auto opened = waitForWindow (x, title, 1000))
            return opened;
    }
    return std::nullopt;
}

bool saveAsThroughTheFileMenu (XConnection& x, Window window, const juce::File& file, const juce::String& screenshotName)
{
    // Up from the foot of the menu: Down would pass over Open Recent only while it has entries.
    const auto dialog = chooseUntilWindowOpens (x, window, { XK_Up, XK_Up }, screenshotName, "Please select the output destination");
    if (! dialog.has_value())
        return false;
    typeIntoFileDialog (x, *dialog, file, screenshotName + "_dialog");
    return comesAbout ([&] { return file.existsAsFile(); }, 10000);
}

bool pressOkOnPopup (XConnection& x, Window popup, const juce::String& title)
{
    const auto closed = [&] { return x.windowsNamed (title).empty(); };
    for (int press = 0; press < 3 && ! closed(); ++press)
    {
        x.focus (popup);
        x.press (XK_Return);
        comesAbout (closed, 3000);
    }
    return closed();
}

bool comesAbout (const std::function<bool()>& condition, int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (ms);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        pause (100);
    }
    return true;
}

juce::String programLog()
{
    juce::String text;
    for (const auto& file : qv_util::folders::getLogFolder().findChildFiles (juce::File::findFiles, false, "*.log"))
        text << file.loadFileAsString();
    return text;
}

void closeWithoutSaving (XConnection& x, Window window)
{
    x.askToClose (window);
    std::vector<ButtonSeen> buttons;
    for (int look = 0; look < 10 * timingFactor() && buttons.size() != 3; ++look)
    {
        pause (500);
        const auto image = x.grab (window);
        if (! image.isValid())
            return; // closed without asking
        buttons = popupButtons (image);
    }
    if (buttons.size() == 3)
        x.click (window, { (buttons[0].columns.getStart() + buttons[0].columns.getEnd()) / 2, buttons[0].row });
}

std::optional<int> findStartedProgram()
{
    const auto program = juce::File (QV_TEST_BRISQUEL_PROGRAM).getLinkedTarget().getFullPathName();
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto pid = entry.getFileName().getIntValue();
        if (pid <= 0 || juce::String (pid) != entry.getFileName())
            continue;
        // The fields after the name, which may hold spaces and brackets: state, then the parent.
        const auto afterName = entry.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim();
        const auto parent = juce::StringArray::fromTokens (afterName, " ", "")[1].getIntValue();
        if (parent == (int) ::getpid() && entry.getChildFile ("exe").getLinkedTarget().getFullPathName() == program)
            return pid;
    }
    return std::nullopt;
}
} // namespace qv_test
