#include "Vst3AraDocument.h"
#include "Vst3BundleTest.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <qv_util/files/ProductFolders.h>

#include <support/GuiTestWindow.h>
#include <support/TestAudio.h>
#include <support/TimingFactor.h>
#include <support/ara/AraTestHost.h>

#include <malloc.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <map>
#include <thread>

namespace
{
class Vst3Editor : public vst3_test::Vst3BundleTest
{
protected:
    void SetUp() override
    {
        // The consent question comes five seconds after an editor opens; a slower build
        // stretches these tests past that, and the question would sit over the ruler. The
        // plug-in reads the answer from the settings file, written here before it starts.
        ApplicationSettings().setValue (SettingsKeys::cookieChoiceSelected, true);
        Vst3BundleTest::SetUp();
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance() override { return createPluginInstance (48000.0, 512); }
};

/** The window as the X server shows it, the plug-in's own embedded window included (the
    host's components alone would paint an empty frame). */
juce::Image grabWindow (juce::ComponentPeer& peer, int width, int height)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    XSync (display, False);
    // From the screen, which holds what every window shows; only the part of the window on
    // the screen is kept.
    const auto root = DefaultRootWindow (display);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, (Window) (juce::pointer_sized_uint) peer.getNativeHandle(), root, 0, 0, &x, &y, &child);
    const juce::Rectangle<int> screen (0, 0, DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)));
    const auto area = screen.getIntersection ({ x, y, width, height });
    juce::Image image (juce::Image::RGB, width, height, true);
    if (! area.isEmpty())
        if (auto* grabbed = XGetImage (display, root, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            for (int row = 0; row < area.getHeight(); ++row)
                for (int column = 0; column < area.getWidth(); ++column)
                {
                    const auto pixel = XGetPixel (grabbed, column, row);
                    image.setPixelAt (area.getX() - x + column, area.getY() - y + row,
                                      juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
                }
            XDestroyImage (grabbed);
        }
    XCloseDisplay (display);
    return area.isEmpty() ? image : image.getClippedImage (area - juce::Point<int> (x, y));
}

/** The editor's window as the X server shows it, saved among the screenshots. */
void saveScreenshot (qv_test::GuiTestWindow& window, juce::Component& editor, const juce::String& name)
{
    // The test window opens a little in from the corner; a 1280-pixel editor on the
    // 1280-pixel test screen would lose its right edge.
    auto& peer = window.getPeer();
    peer.setBounds (peer.getBounds().withPosition (0, 0), false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    const auto image = grabWindow (window.getPeer(), editor.getWidth(), editor.getHeight());
    ASSERT_TRUE (image.isValid());
    const auto file = qv_test::getScreenshotFolder ("bq_vst3_editor_tests").getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Every window on the display, top-level or embedded. */
int countWindows()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return -1;
    XSync (display, False);
    std::function<int (Window)> count = [&] (Window parent)
    {
        Window root = 0, ignored = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree (display, parent, &root, &ignored, &children, &n) == 0)
            return 0;
        int total = (int) n;
        for (unsigned int i = 0; i < n; ++i)
            total += count (children[i]);
        if (children != nullptr)
            XFree (children);
        return total;
    };
    const int total = count (DefaultRootWindow (display));
    XCloseDisplay (display);
    return total;
}

/** Bytes the heap holds for the program now, the plug-in's share included. */
std::size_t heapInUse()
{
    malloc_trim (0);
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

juce::Point<int> expectedSize()
{
    // The editor opens at its stored size (1280 x 780 on a fresh installation), limited to
    // the display.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    return { juce::jmin (1280, juce::jmax (1040, area.getWidth())), juce::jmin (780, juce::jmax (600, area.getHeight())) };
}
} // namespace

TEST_F (Vst3Editor, theHostShowsTheProductsEditorAndCanOpenItAgain)
{
    ASSERT_TRUE (instance->hasEditor());
    instance->prepareToPlay (48000.0, 512);

    for (int opening = 0; opening < 3; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), expectedSize());
        {
            // The host's side of the editor embeds the plug-in's own native window.
            qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            EXPECT_TRUE (editor->isShowing());
            if (opening == 0)
                saveScreenshot (window, *editor, "vst3_editor_in_host");
        }
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr) << "closing lets go of the editor";
    }
    instance->releaseResources();
}

TEST_F (Vst3Editor, closingAndReopeningLeavesNoWindowAndNoMemoryBehind)
{
    instance->prepareToPlay (48000.0, 512);
    const auto openAndClose = [this] (std::size_t* whileOpen)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        {
            qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            if (whileOpen != nullptr)
                *whileOpen = heapInUse();
        }
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    };

    // The first openings build what lives for the whole process (fonts, images, caches).
    openAndClose (nullptr);
    openAndClose (nullptr);
    const int windowsBefore = countWindows();
    const auto heapBefore = heapInUse();
    std::size_t heapOpen = 0;
    openAndClose (&heapOpen);
    // The sanitizers' allocators keep no malloc statistics (all read 0); there LeakSanitizer
    // looks for what is left behind, and only the windows are counted here.
    const bool heapCounted = heapOpen != 0;
    if (heapCounted)
        ASSERT_GT (heapOpen, heapBefore);
    const auto oneEditor = heapOpen > heapBefore ? heapOpen - heapBefore : 0;

    constexpr int reopenings = 8;
    for (int i = 0; i < reopenings; ++i)
    {
        openAndClose (nullptr);
        EXPECT_EQ (countWindows(), windowsBefore) << "closing takes the editor's windows away, opening " << i;
    }
    const auto heapAfter = heapInUse();
    const auto grown = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    // An editor, or any sizeable part of it, left behind at each closing adds up with every
    // reopening; what the process keeps anyway (log lines, usage events) stays far below that.
    if (heapCounted)
        EXPECT_LT (grown, reopenings * oneEditor / 4) << "one editor takes " << oneEditor << " bytes; " << reopenings << " reopenings kept " << grown;
    instance->releaseResources();
}

TEST_F (Vst3Editor, anAraHostGetsTheSameEditorAndCanOpenItAgain)
{
    using qv_test::ara::AraTestHost;
    auto host = AraTestHost::create (AraTestHost::getFactoryOf (*instance), "Editor document");
    ASSERT_NE (host, nullptr);
    // Roles are bound before the instance is prepared, as ARA asks.
    const auto* extension = host->bind (*instance, AraTestHost::allRoles);
    ASSERT_NE (extension, nullptr);
    ASSERT_NE (extension->editorViewRef, nullptr);
    instance->prepareToPlay (48000.0, 512);

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        {
            qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            EXPECT_TRUE (editor->isShowing());
            if (opening == 0)
                saveScreenshot (window, *editor, "vst3_editor_in_ara_host");
        }
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
    instance->releaseResources();
    instance.reset(); // a plug-in instance goes before its document controller
}

namespace
{
/** The host's transport as a play head: a tempo and the cycle in quarter notes. */
struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (0);
        info.setTimeInSeconds (0.0);
        info.setPpqPosition (0.0);
        info.setIsLooping (cycleOn);
        info.setLoopPoints (juce::AudioPlayHead::LoopPoints { cycleStart, cycleEnd });
        return info;
    }

    bool cycleOn = true;
    double cycleStart = 0.0, cycleEnd = 0.0;
};

/** The columns of the image's ruler band (rows 60 to 100) painted in the loop's yellow; an
    empty range when none is. */
juce::Range<int> loopColumns (const juce::Image& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        int yellow = 0;
        for (int y = 60; y < juce::jmin (100, image.getHeight()); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            yellow += (c.getRed() > c.getBlue() + 40 && c.getGreen() > c.getBlue() + 30) ? 1 : 0;
        }
        if (yellow >= 8)
        {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

/** The X server's own pointer over a window: its moves and button presses reach the
    window's owner as from a real mouse. */
class ScreenPointer
{
public:
    explicit ScreenPointer (juce::ComponentPeer& peer) : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
        {
            Window child = 0;
            XTranslateCoordinates (display, (Window) (juce::pointer_sized_uint) peer.getNativeHandle(), DefaultRootWindow (display), 0, 0,
                                   &x, &y, &child);
        }
    }
    ~ScreenPointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    bool isOpen() const { return display != nullptr; }
    void moveTo (juce::Point<int> p, int waitMs)
    {
        XTestFakeMotionEvent (display, -1, x + p.x, y + p.y, 0);
        flush (waitMs);
    }
    void button (bool down, int waitMs)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, 0);
        flush (waitMs);
    }

private:
    void flush (int waitMs)
    {
        XFlush (display);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (waitMs);
    }
    Display* display = nullptr;
    int x = 0, y = 0;
    JUCE_DECLARE_NON_COPYABLE (ScreenPointer)
};

/** A drag of the left button from one point of a window to another. */
void dragOnScreen (juce::ComponentPeer& peer, juce::Point<int> from, juce::Point<int> to)
{
    ScreenPointer pointer (peer);
    ASSERT_TRUE (pointer.isOpen());
    pointer.moveTo (from, 30);
    pointer.button (true, 0);
    for (int step = 1; step <= 10; ++step)
        pointer.moveTo (from + (to - from) * step / 10, 30);
    pointer.button (false, 0);
}
} // namespace

TEST_F (Vst3Editor, theLoopShownFollowsTheHostsCycleAndARulerDragAsksTheHostForIt)
{
    using qv_test::ara::AraTestHost;
    vst3_test::TrackDocument document (*instance);
    auto& host = document.host;
    ASSERT_NE (host, nullptr);
    const auto* extension = host->bind (*instance, AraTestHost::allRoles);
    ASSERT_NE (extension, nullptr);
    // 120 bpm up to 4 s, 60 bpm from there on: {seconds, quarters}.
    host->contentAccess->tempoEntries[reinterpret_cast<ARA::ARAMusicalContextHostRef> (document.context)] = { { 0.0, 0.0 },
                                                                                                              { 4.0, 8.0 },
                                                                                                              { 8.0, 12.0 } };
    auto* region = document.showOneClip (*extension);

    HostTransport transport;
    instance->setPlayHead (&transport);
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The host plays a few blocks with its cycle: the plug-in hears of it in its process call.
    const auto cycle = [&] (bool on, double startQuarters, double endQuarters)
    {
        transport.cycleOn = on;
        transport.cycleStart = startQuarters;
        transport.cycleEnd = endQuarters;
        for (int block = 0; block < 4; ++block)
            instance->processBlock (buffer, midi);
    };

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
        // The loop as the ruler shows it, looked at until it is as wanted (the plug-in's
        // timers run on its own message thread) or 5 s (stretched by the build's timing
        // factor) have passed.
        const int looks = 50 * qv_test::timingFactor();
        const auto shownLoopOnceIt = [&] (const std::function<bool (juce::Range<int>)>& isAsWanted)
        {
            juce::Range<int> shown;
            for (int look = 0; look < looks; ++look)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                shown = loopColumns (grabWindow (window.getPeer(), editor->getWidth(), editor->getHeight()));
                if (isAsWanted (shown))
                    break;
            }
            return shown;
        };

        cycle (true, 2.0, 6.0); // 1 s to 3 s
        juce::Range<int> before;
        const auto first = shownLoopOnceIt (
            [&before] (juce::Range<int> shown)
            {
                const bool still = shown == before;
                before = shown;
                return still && shown.getLength() > 50;
            });
        ASSERT_GT (first.getLength(), 50) << "the host's cycle shows on the ruler";
        saveScreenshot (window, *editor, "vst3_ara_host_cycle_1_3");
        // The ruler's scale, from the cycle of 2 s (its edges add a column or two: a few
        // hundredths of a second).
        const double pixelsPerSecond = first.getLength() / 2.0, zeroX = first.getStart() - pixelsPerSecond;
        const auto xAt = [&] (double seconds) { return juce::roundToInt (zeroX + seconds * pixelsPerSecond); };
        const auto secondsAt = [&] (int x) { return (x - zeroX) / pixelsPerSecond; };
        constexpr double tolerance = 0.08;
        const auto expectShown = [&] (const char* state, double start, double end)
        {
            const auto shown = shownLoopOnceIt (
                [&] (juce::Range<int> columns) {
                    return std::abs (secondsAt (columns.getStart()) - start) < tolerance
                           && std::abs (secondsAt (columns.getEnd()) - end) < tolerance;
                });
            EXPECT_NEAR (secondsAt (shown.getStart()), start, tolerance) << state;
            EXPECT_NEAR (secondsAt (shown.getEnd()), end, tolerance) << state;
            saveScreenshot (window, *editor, juce::String ("vst3_ara_host_cycle_") + state);
        };

        // Across the tempo change: 2 s to 6 s (a constant 120 bpm would end it at 5 s).
        cycle (true, 4.0, 10.0);
        expectShown ("2_6", 2.0, 6.0);

        // A drag on the ruler from 7 s to 9 s asks the host to move its cycle there.
        static_cast<void> (host->playback->takeRequests()); // what came before the drag
        dragOnScreen (window.getPeer(), { xAt (7.0), 80 }, { xAt (9.0), 80 });
        juce::StringArray requests;
        for (int wait = 0; wait < looks && ! requests.contains ("enableCycle 1"); ++wait)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            requests.addArray (host->playback->takeRequests());
        }
        ASSERT_GE (requests.size(), 2) << requests.joinIntoString (", ");
        EXPECT_EQ (requests[requests.size() - 1], "enableCycle 1") << requests.joinIntoString (", ");
        const auto range = juce::StringArray::fromTokens (requests[requests.size() - 2], " ", "");
        ASSERT_EQ (range.size(), 3) << requests.joinIntoString (", ");
        EXPECT_EQ (range[0], "cycle");
        EXPECT_NEAR (range[1].getDoubleValue(), 7.0, 0.05) << "start in seconds";
        EXPECT_NEAR (range[2].getDoubleValue(), 2.0, 0.05) << "duration in seconds";

        // The host moves its cycle there (11 to 13 quarters at 60 bpm): the ruler keeps it.
        cycle (true, 11.0, 13.0);
        expectShown ("dragged", 7.0, 9.0);

        // The host switches its cycle off: the range stays, no longer in the loop's colour.
        cycle (false, 11.0, 13.0);
        EXPECT_TRUE (shownLoopOnceIt ([] (juce::Range<int> shown) { return shown.isEmpty(); }).isEmpty());
    }
    editor.reset();
    instance->releaseResources();
    instance->setPlayHead (nullptr);
    host->removePlaybackRegion (*region);
    instance.reset(); // a plug-in instance goes before its document controller
}

namespace
{
/** A host's transport that the user sets to another tempo or metre while it stands still. */
struct HostTempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm.load());
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator.load(), 4 });
        info.setTimeInSamples (0);
        info.setTimeInSeconds (0.0);
        info.setPpqPosition (0.0);
        return info;
    }

    std::atomic<double> bpm { 120.0 };
    std::atomic<int> numerator { 4 };
};

/** The columns of the ruler's tick lines in a screenshot: one-pixel lines of one colour, 12
    rows high, lighter than the ruler on both sides (the playhead is longer, the labels'
    strokes shorter), all starting on the same row (what lies below the ruler may hold a line
    or two of that length too, at other heights). */
std::vector<int> rulerTickColumns (const juce::Image& image)
{
    std::vector<std::pair<int, int>> lines; // column, first row
    const auto light = [&] (int x, int y) { return (int) (image.getPixelAt (x, y).getPerceivedBrightness() * 255.0f); };
    for (int x = 1; x + 1 < image.getWidth(); ++x)
    {
        int run = 0, runLight = -1;
        for (int y = 55; y < juce::jmin (130, image.getHeight()); ++y)
        {
            const auto here = light (x, y);
            const bool line = here > light (x - 1, y) + 6 && here > light (x + 1, y) + 6 && (run == 0 || std::abs (here - runLight) <= 2);
            if (! line && run >= 11 && run <= 13)
            {
                lines.push_back ({ x, y - run });
                break;
            }
            run = line ? run + 1 : 0;
            runLight = line ? here : -1;
        }
    }
    std::map<int, int> starts;
    for (const auto& line : lines)
        ++starts[line.second];
    const auto rulerRow = std::max_element (starts.begin(), starts.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<int> columns;
    for (const auto& line : lines)
        if (rulerRow != starts.end() && line.second == rulerRow->first)
            columns.push_back (line.first);
    return columns;
}

/** The distance in pixels from one tick line to the next, the middle one of all (0 with
    fewer than three lines). */
double tickSpacing (const std::vector<int>& columns)
{
    std::vector<int> gaps;
    for (size_t i = 1; i < columns.size(); ++i)
        gaps.push_back (columns[i] - columns[i - 1]);
    if (gaps.size() < 2)
        return 0.0;
    std::sort (gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

class Vst3EditorInBars : public Vst3Editor
{
protected:
    void SetUp() override
    {
        // The ruler's unit as the user left it in an earlier session.
        ApplicationSettings().setValue ("lastTimelineFormatSelected", 2);
        Vst3Editor::SetUp();
    }
    void TearDown() override { ApplicationSettings().setValue ("lastTimelineFormatSelected", 1); }
};
} // namespace

// The user reads the ruler in bars. The host changes its tempo while nothing of the project
// changes: the ruler's bar lines move apart or together as the new tempo spaces them.
TEST_F (Vst3EditorInBars, theBarsRulerFollowsAHostsTempoChangeWithoutAnyProjectChange)
{
    using qv_test::ara::AraTestHost;
    vst3_test::TrackDocument document (*instance);
    auto& host = document.host;
    ASSERT_NE (host, nullptr);
    const auto* extension = host->bind (*instance, AraTestHost::allRoles);
    ASSERT_NE (extension, nullptr);
    auto* region = document.showOneClip (*extension);

    HostTempo transport;
    instance->setPlayHead (&transport);
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto hostPlaysAt = [&] (double bpm)
    {
        transport.bpm = bpm;
        for (int block = 0; block < 4; ++block)
            instance->processBlock (buffer, midi);
    };
    hostPlaysAt (120.0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
        auto& peer = window.getPeer();
        peer.setBounds (peer.getBounds().withPosition (0, 0), false);
        const auto ruler = [&] { return grabWindow (peer, editor->getWidth(), editor->getHeight()); };
        // The spacing shown, looked at until it has stood still for half a second or 5 s
        // (stretched by the build's timing factor) have passed.
        const auto settledSpacing = [&]
        {
            double last = -1.0;
            for (int look = 0, still = 0; look < 50 * qv_test::timingFactor() && still < 5; ++look)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                const auto now = tickSpacing (rulerTickColumns (ruler()));
                still = now == last && now > 0.0 ? still + 1 : 0;
                last = now;
            }
            return last;
        };
        const auto at120 = settledSpacing();
        saveScreenshot (window, *editor, "vst3_bars_ruler_120bpm");
        ASSERT_GT (at120, 20.0) << "the ruler shows bar lines";

        // A bar of 4/4 lasts 2 s at 120 bpm, 2.4 s at 100 bpm and 1.6 s at 150 bpm, one of
        // 3/4 at 150 bpm 1.2 s; the ruler's scale stays as it was.
        struct Change
        {
            double bpm;
            int numerator;
            const char* screenshot;
        };
        for (const auto& change : { Change { 100.0, 4, "vst3_bars_ruler_100bpm" }, Change { 150.0, 4, "vst3_bars_ruler_150bpm" },
                                    Change { 150.0, 3, "vst3_bars_ruler_150bpm_3_4" } })
        {
            transport.numerator = change.numerator;
            hostPlaysAt (change.bpm);
            const auto spacing = settledSpacing();
            saveScreenshot (window, *editor, change.screenshot);
            const auto barSeconds = change.numerator * 60.0 / change.bpm;
            EXPECT_NEAR (spacing / at120, barSeconds / 2.0, 0.03)
                << change.bpm << " bpm in " << change.numerator << "/4: " << spacing << " px against " << at120;
        }
    }
    editor.reset();
    instance->releaseResources();
    instance->setPlayHead (nullptr);
    host->removePlaybackRegion (*region);
    instance.reset(); // a plug-in instance goes before its document controller
}

namespace
{
/** Keys typed on the plug-in's own window inside the host's, made by the X server itself:
    the window gets the keyboard focus first, as a click into it would give. */
void typeOnPluginWindow (juce::ComponentPeer& hostPeer, std::initializer_list<KeySym> keys)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    // The plug-in's own window lies inside the host's embedding window: the deepest of the
    // last children. Keys go to the focused window, or to the window under the pointer when
    // that lies inside it, so the pointer is put over the plug-in's window too: left where an
    // earlier test's drag ended, over the host's part, it would take the keys away.
    auto plugin = (Window) (juce::pointer_sized_uint) hostPeer.getNativeHandle();
    for (;;)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        ASSERT_NE (XQueryTree (display, plugin, &root, &parent, &children, &count), 0);
        const auto last = count > 0 ? children[count - 1] : Window (0);
        if (children != nullptr)
            XFree (children);
        if (last == 0)
            break;
        plugin = last;
    }
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, plugin, &attributes) != 0)
        XWarpPointer (display, None, plugin, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSetInputFocus (display, plugin, RevertToParent, CurrentTime);
    XFlush (display);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    for (const auto key : keys)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, 0);
        XTestFakeKeyEvent (display, code, False, 0);
        XFlush (display);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    }
    XCloseDisplay (display);
}

/** The host's idle time while its window is up: its run loop and its model updates. */
void hostIdles (vst3_test::TrackDocument& document, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        document.host->notifyModelUpdates();
    }
}

/** Bounces the document until two bounces agree (the analysis has settled); empty when
    it never does. */
/** Settled: the renders agree for two seconds. One step of the analysis (the worker's start
    and its models' loading included) can take longer than the half second between two. */
constexpr int agreeingRendersWhenSettled = 4;

juce::AudioBuffer<float> settledBounce (juce::AudioPluginInstance& instance, vst3_test::TrackDocument& document, int length)
{
    auto last = vst3_test::renderTimeline (instance, document, {}, 0, length);
    for (int attempt = 0, agreeing = 0; attempt < 120; ++attempt)
    {
        hostIdles (document, 500);
        auto next = vst3_test::renderTimeline (instance, document, {}, 0, length);
        agreeing = vst3_test::firstDifference (last, next) < 0 ? agreeing + 1 : 0;
        if (agreeing == agreeingRendersWhenSettled)
            return next;
        last = std::move (next);
    }
    return {};
}
} // namespace

// The user works in the plug-in's editor on clips of two recordings while the host plays:
// the pauses lane, its first pause selected, the pause removed. The host hears of the edit,
// the project stores it, and the host's undo of a region move the user made afterwards leaves
// the edit as it was: the same samples play.
TEST_F (Vst3Editor, anEditMadeWhileTheHostPlaysSurvivesTheHostsUndoOfARegionMove)
{
    using vst3_test::AraTestHost;
    double rate = 0.0;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto say = [&] (const juce::String& name, const juce::String& text)
    {
        const auto file = home.getChildFile (name + ".wav");
        return qv_test::audio::speak (text, file) ? qv_test::audio::readFile (file, &rate) : juce::AudioBuffer<float>();
    };
    const auto first = say ("first", "Well, here we are. Seven silly swans sang softly.");
    const auto second = say ("second", "Then the quick brown fox jumped. Nobody minded at all.");
    ASSERT_GT (first.getNumSamples(), 0) << "espeak-ng gave no speech";
    ASSERT_GT (second.getNumSamples(), 0);

    vst3_test::TrackDocument document (*instance);
    ASSERT_NE (document.host, nullptr);
    const auto* extension = document.host->bind (*instance, AraTestHost::allRoles);
    ASSERT_NE (extension, nullptr);
    document.addClip ("a", first, rate);
    auto* clipA = document.lastRegion;
    document.addClip ("b", second, rate);
    auto* clipB = document.lastRegion;
    const double lengthA = first.getNumSamples() / rate, lengthB = second.getNumSamples() / rate;
    const AraTestHost::RegionTimes placeB { 0.0, lengthB, lengthA + 1.0, lengthB };
    {
        const auto guard = document.host->edit();
        document.host->updatePlaybackRegion (*clipB, placeB);
    }
    for (auto* clip : { clipA, clipB })
    {
        AraTestHost::addToPlaybackRenderer (*extension, *clip);
        AraTestHost::addToEditorRenderer (*extension, *clip);
    }
    AraTestHost::notifySelection (*extension, { clipA, clipB }, {});
    const auto length = (int) std::lround ((lengthA + 1.0 + lengthB + 0.5) * 48000.0);
    const auto analysed = settledBounce (*instance, document, length);
    ASSERT_EQ (analysed.getNumSamples(), length) << "the analysis settled";
    juce::MemoryBlock archiveBefore;
    ASSERT_TRUE (document.host->storeObjects (archiveBefore));

    // The host plays in real time, block after block, while the user works in the editor.
    vst3_test::HostPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->setNonRealtime (false);
    instance->prepareToPlay (48000.0, 512);
    std::atomic<bool> playing { true };
    playHead.playing = true;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (playing)
        {
            instance->processBlock (buffer, midi);
            playHead.position = (playHead.position + 512) % length;
            juce::Thread::sleep (10);
        }
    });

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::StringArray events;
    {
        qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
        hostIdles (document, 2000);
        saveScreenshot (window, *editor, "vst3_ara_two_recordings_playing");
        (void) document.host->modelUpdates->takeEvents();
        typeOnPluginWindow (window.getPeer(), { XK_3, XK_Right, XK_BackSpace });
        // The host hears of it once the chunk has been processed again, which under a sanitizer
        // takes a good deal longer.
        for (int wait = 0; wait < 50 * qv_test::timingFactor() && ! events.contains ("audioModificationContentChanged"); ++wait)
        {
            hostIdles (document, 100);
            events.addArray (document.host->modelUpdates->takeEvents());
        }
        saveScreenshot (window, *editor, "vst3_ara_pause_removed_while_playing");
    }
    editor.reset();
    playing = false;
    audio.join();
    instance->releaseResources();
    instance->setPlayHead (nullptr);
    EXPECT_TRUE (events.contains ("audioModificationContentChanged")) << "the host hears of the edit: " << events.joinIntoString (", ");

    const auto edited = settledBounce (*instance, document, length);
    ASSERT_EQ (edited.getNumSamples(), length);
    juce::MemoryBlock archiveEdited;
    ASSERT_TRUE (document.host->storeObjects (archiveEdited));
    EXPECT_FALSE (archiveEdited == archiveBefore) << "the project stores the edit";

    // The user drags the second clip half a second later; the host's undo puts it back.
    for (const auto& times : { AraTestHost::RegionTimes { 0.0, lengthB, lengthA + 1.5, lengthB }, placeB })
    {
        {
            const auto guard = document.host->edit();
            document.host->updatePlaybackRegion (*clipB, times);
        }
        hostIdles (document, 300);
    }
    EXPECT_EQ (vst3_test::firstDifference (edited, settledBounce (*instance, document, length)), -1) << "the undo leaves the edit";
    juce::MemoryBlock archiveUndone;
    ASSERT_TRUE (document.host->storeObjects (archiveUndone));
    EXPECT_FALSE (archiveUndone == archiveBefore) << "the edit is still stored after the undo";

    {
        const auto guard = document.host->edit();
        document.host->removePlaybackRegion (*clipA);
        document.host->removePlaybackRegion (*clipB);
    }
    instance.reset(); // a plug-in instance goes before its document controller
}

namespace
{
/** A click of the left button at a point of a window. The button is held long enough for a
    popup menu, which looks at the buttons on a timer, to see it go down and up. */
void clickOnScreen (juce::ComponentPeer& peer, juce::Point<int> at)
{
    ScreenPointer pointer (peer);
    ASSERT_TRUE (pointer.isOpen());
    pointer.moveTo (at, 200);
    pointer.button (true, 300);
    pointer.button (false, 500);
}

/** The host plays `input` (one channel, on both) through a plain instance from timeline
    sample `from` and stops; what it hears back, first channel. */
juce::AudioBuffer<float> playPlain (juce::AudioPluginInstance& plugin, vst3_test::HostPlayHead& transport, juce::int64 from,
                                    const juce::AudioBuffer<float>& input)
{
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> block (2, blockSize), heard (1, input.getNumSamples());
    juce::MidiBuffer midi;
    transport.playing = true;
    for (int done = 0; done < input.getNumSamples(); done += blockSize)
    {
        const auto n = juce::jmin (blockSize, input.getNumSamples() - done);
        block.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, 0, done, n);
        transport.position = from + done;
        plugin.processBlock (block, midi);
        heard.copyFrom (0, done, block, 0, 0, n);
    }
    // The host stops; the plug-in ends its recording on its message thread.
    block.clear();
    transport.playing = false;
    plugin.processBlock (block, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (qv_test::scaledTimeoutMs (300));
    return heard;
}
} // namespace

// A plain instance keeps its take with the project. The user records a new take from the
// editor's Transfer menu; the project as it was saved before still holds the first take, as
// does a copy of the track made from it.
TEST_F (Vst3Editor, aNewTakeLeavesTheTakeOfTheProjectSavedBeforeItAlone)
{
    double rate = 0.0;
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::speak ("Well, here we are. Seven silly swans sang softly.", file)) << "espeak-ng gave no speech";
    const auto speech = qv_test::audio::readFile (file, &rate);
    ASSERT_GT (speech.getNumSamples(), 0);
    juce::AudioBuffer<float> silence (1, speech.getNumSamples());
    silence.clear();
    const juce::int64 start = (juce::int64) rate;

    vst3_test::HostPlayHead transport;
    const auto prepared = [&] (juce::AudioPluginInstance& plugin)
    {
        plugin.setPlayHead (&transport);
        plugin.setPlayConfigDetails (2, 2, rate, 512);
        plugin.prepareToPlay (rate, 512);
    };
    // The level heard over the take's span while the host bounces silence there offline (in
    // real time, faster than the clock, the plug-in's read-ahead could not keep up).
    const auto heardLevel = [&] (juce::AudioPluginInstance& plugin)
    {
        plugin.setNonRealtime (true);
        const auto level = playPlain (plugin, transport, start, silence).getRMSLevel (0, 0, speech.getNumSamples());
        plugin.setNonRealtime (false);
        return level;
    };

    instance->releaseResources();
    prepared (*instance);
    playPlain (*instance, transport, start, speech);
    EXPECT_GT (heardLevel (*instance), 0.01f) << "the spoken take is heard";
    juce::MemoryBlock savedBefore;
    instance->getStateInformation (savedBefore);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
        auto& peer = window.getPeer();
        peer.setBounds (peer.getBounds().withPosition (0, 0), false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        // Transfer ▸ Record, until the recording banner is up over the voice (a popup menu
        // can miss a click that comes before it looks at the buttons).
        const auto bannerShown = [&]
        {
            const auto c = grabWindow (peer, editor->getWidth(), editor->getHeight()).getPixelAt (700, 100);
            return c.getRed() > c.getGreen() + 15 && c.getRed() > 60;
        };
        for (int attempt = 0; attempt < 5 && ! bannerShown(); ++attempt)
        {
            clickOnScreen (peer, { 990, 32 });
            // The menu is a window of its own: on a loaded machine it opens a while after the
            // click, and a click on its item before then goes to the editor instead.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200 + 200 * attempt);
            clickOnScreen (peer, { 990, 67 });
            // On a loaded machine the banner can take a moment to be drawn: it is waited for
            // before Record is chosen again.
            for (int waited = 0; waited < 2000 && ! bannerShown(); waited += 100)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }
        ASSERT_TRUE (bannerShown()) << "the record action armed the instance";
        saveScreenshot (window, *editor, "vst3_transfer_armed_again");
        playPlain (*instance, transport, start, silence); // a silent take over the same span
    }
    editor.reset();
    EXPECT_LT (heardLevel (*instance), 1e-3f) << "the new, silent take replaces the spoken one";

    // The project reopened without saving, and a copy of the track made before the new take.
    for (int copy = 0; copy < 2; ++copy)
    {
        auto restored = createPluginInstance (rate, 512);
        ASSERT_NE (restored, nullptr);
        prepared (*restored);
        restored->setStateInformation (savedBefore.getData(), (int) savedBefore.getSize());
        EXPECT_GT (heardLevel (*restored), 0.01f) << "the project saved before plays its own spoken take";
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
        EXPECT_GT (heardLevel (*restored), 0.01f) << "and goes on playing it once the plug-in has looked at it again";
        restored->setPlayHead (nullptr);
    }
    instance->setPlayHead (nullptr);
}

// A fresh plain instance is armed: the banner over the voice says it is ready and waits, its
// dot dim and still, until the host plays; then the dot pulses while the take is recorded.
TEST_F (Vst3Editor, theRecordingBannerWaitsUntilTheHostPlays)
{
    vst3_test::HostPlayHead transport;
    instance->setPlayHead (&transport);
    instance->setPlayConfigDetails (2, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
        auto& peer = window.getPeer();
        peer.setBounds (peer.getBounds().withPosition (0, 0), false);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        // The brightest red of the banner's dot over three seconds, the host playing or not.
        const auto brightestDot = [&]
        {
            int red = 0;
            for (int look = 0; look < 12; ++look)
            {
                for (int played = 0; played < 24; ++played)
                {
                    block.clear();
                    instance->processBlock (block, midi);
                    if (transport.playing)
                        transport.position = transport.position + 512;
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
                }
                const auto image = grabWindow (peer, editor->getWidth(), editor->getHeight());
                red = juce::jmax (red, (int) image.getPixelAt (235, 108).getRed());
            }
            return red;
        };
        // Background 75, dot at 35 % 132, at full opacity 239.
        EXPECT_LT (brightestDot(), 185) << "armed, nothing recorded yet";
        saveScreenshot (window, *editor, "vst3_transfer_ready_to_record");
        transport.playing = true;
        EXPECT_GT (brightestDot(), 185) << "recording";
        saveScreenshot (window, *editor, "vst3_transfer_recording");
    }
    editor.reset();
    instance->setPlayHead (nullptr);
}

namespace
{
/** The top bar's Export button; its menu's first row, Processed Voice, lies below it. */
const juce::Point<int> exportButton { 1225, 32 };
/** The switch of the pauses lane: off, no pause is turned down. */
const juce::Point<int> pausesSwitch { 198, 577 };

/** The processed exports in the plug-in's export cache. */
juce::Array<juce::File> processedExports()
{
    return qv_util::folders::getApplicationDataFolder().getChildFile ("export_cache").findChildFiles (juce::File::findFiles, false,
                                                                                                      "*_processed_audio.wav");
}

/** The level in dB of each tenth of a second of the first channel. */
std::vector<float> levelsPerTenth (const juce::AudioBuffer<float>& audio, double rate)
{
    std::vector<float> levels;
    const auto step = (int) (rate / 10.0);
    for (int start = 0; start + step <= audio.getNumSamples(); start += step)
        levels.push_back (juce::Decibels::gainToDecibels (audio.getRMSLevel (0, start, step), -200.0f));
    return levels;
}

/** A spoken take of 2.5 minutes over a room's faint hiss (what a pause is turned down to is
    heard): long enough that processing it again takes longer than a user's two clicks. */
juce::AudioBuffer<float> longSpokenTake (double& rate)
{
    const auto spoken = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("export take.wav");
    juce::String text;
    for (int i = 0; i < 30; ++i)
        text << "Well, here we are. Seven silly swans sang softly. Then nobody minded at all. ";
    if (! qv_test::audio::speak (text, spoken))
        return {};
    auto take = qv_test::audio::readFile (spoken, &rate);
    take.addFrom (0, 0, qv_test::audio::noise (rate, take.getNumSamples() / rate + 1.0, 0.004f), 0, 0, take.getNumSamples());
    return take;
}

/** The user switches the pauses off and at once chooses Export ▸ Processed Voice, as quick as
    a hand is, until the button offers the file for dragging ("Drag Me" is wider than
    "Export"; a popup menu can miss a click that comes before it looks at the buttons). */
void switchPausesOffAndExportAtOnce (qv_test::GuiTestWindow& window, juce::Component& editor)
{
    for (const auto& earlier : processedExports())
        earlier.deleteFile();
    auto& peer = window.getPeer();
    const auto buttonLeft = [&]
    {
        const auto image = grabWindow (peer, editor.getWidth(), editor.getHeight());
        for (int x = 1100; x < exportButton.x; ++x)
            if (const auto c = image.getPixelAt (x, exportButton.y); c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() < 100)
                return x;
        return exportButton.x;
    };
    const auto exportShown = buttonLeft();
    {
        ScreenPointer pointer (peer);
        ASSERT_TRUE (pointer.isOpen());
        const auto click = [&] (juce::Point<int> at, int thenWaitMs)
        {
            pointer.moveTo (at, 100);
            pointer.button (true, 150);
            pointer.button (false, thenWaitMs);
        };
        click (pausesSwitch, 0);
        for (int attempt = 0; attempt < 5 && (attempt == 0 || buttonLeft() >= exportShown - 4); ++attempt)
        {
            if (attempt > 0)
            {
                // A menu still open goes with Escape; a new one opens only a while after.
                typeOnPluginWindow (peer, { XK_Escape });
                juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
            }
            click (exportButton, attempt == 0 ? 300 : 700);
            click (exportButton + juce::Point<int> (-30, 35), 300);
        }
    }
    ASSERT_LT (buttonLeft(), exportShown - 4) << "the button offers the export for dragging";
}

/** Every processed export written (each one the user could have dragged into the host) holds
    the edit: over the tenths of a second where the edit changed what is heard by more than
    6 dB, the export sounds as the host hears the edited take (`from` is where the take starts
    in the host's audio and in the export). */
void expectEveryExportHoldsTheEdit (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& edited, int from)
{
    const auto exports = processedExports();
    ASSERT_FALSE (exports.isEmpty()) << "the export was written";
    const auto levelsBefore = levelsPerTenth (before, 48000.0), levelsEdited = levelsPerTenth (edited, 48000.0);
    for (const auto& exported : exports)
    {
        SCOPED_TRACE (exported.getFileName());
        double exportedRate = 0.0;
        const auto file = qv_test::audio::readFile (exported, &exportedRate);
        EXPECT_EQ (exportedRate, 48000.0) << "at the host's rate";
        // The take as recorded: a recording fed offline faster than the disk takes it ends
        // early, and the host's audio after it is silence in both.
        const auto length = juce::jmin (before.getNumSamples(), file.getNumSamples() - from);
        ASSERT_GT (length, before.getNumSamples() / 2);
        juce::AudioBuffer<float> take (1, length);
        take.copyFrom (0, 0, file, 0, from, length);
        const auto levelsExported = levelsPerTenth (take, 48000.0);
        int changed = 0, heard = 0;
        for (size_t i = 0; i < levelsExported.size(); ++i)
            if (std::abs (levelsEdited[i] - levelsBefore[i]) > 6.0f)
            {
                ++changed;
                heard += std::abs (levelsExported[i] - levelsEdited[i]) < 2.0f ? 1 : 0;
            }
        EXPECT_GT (changed, 10) << "the pauses switched off are heard";
        EXPECT_EQ (heard, changed) << "tenths of a second of the export that hold the edit";
    }
}
} // namespace

// Right after switching the pauses off in the plug-in's editor the user chooses Export ▸
// Processed Voice: the file the top bar then offers for dragging into the host holds the edit,
// and no file of the audio from before it is offered meanwhile. In an ARA host, and in a plain
// instance that recorded the take from the host.
TEST_F (Vst3Editor, anExportRightAfterAnEditInAnAraHostHoldsTheEdit)
{
    double rate = 0.0;
    const auto take = longSpokenTake (rate);
    ASSERT_GT (take.getNumSamples(), 0) << "espeak-ng gave no speech";

    vst3_test::TrackDocument document (*instance);
    ASSERT_NE (document.host, nullptr);
    const auto* extension = document.host->bind (*instance, vst3_test::AraTestHost::allRoles);
    ASSERT_NE (extension, nullptr);
    document.addClip ("take", take, rate);
    auto* clip = document.lastRegion;
    vst3_test::AraTestHost::addToPlaybackRenderer (*extension, *clip);
    vst3_test::AraTestHost::addToEditorRenderer (*extension, *clip);
    vst3_test::AraTestHost::notifySelection (*extension, { clip }, {});
    const auto length = (int) std::lround ((take.getNumSamples() / rate) * 48000.0);
    const auto before = settledBounce (*instance, document, length);
    ASSERT_EQ (before.getNumSamples(), length) << "the analysis settled";

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
        auto& peer = window.getPeer();
        peer.setBounds (peer.getBounds().withPosition (0, 0), false);
        hostIdles (document, 2000);
        switchPausesOffAndExportAtOnce (window, *editor);
        saveScreenshot (window, *editor, "vst3_ara_export_offered");
        for (int wait = 0; wait < 600 && processedExports().isEmpty(); ++wait)
            hostIdles (document, 100);
        hostIdles (document, 1000);
    }
    editor.reset();

    const auto edited = settledBounce (*instance, document, length);
    ASSERT_EQ (edited.getNumSamples(), length);
    expectEveryExportHoldsTheEdit (before, edited, 0);

    {
        const auto guard = document.host->edit();
        document.host->removePlaybackRegion (*clip);
    }
    instance.reset(); // a plug-in instance goes before its document controller
}

TEST_F (Vst3Editor, anExportRightAfterAnEditInAPlainInstanceHoldsTheEdit)
{
    double rate = 0.0;
    auto take = longSpokenTake (rate);
    ASSERT_GT (take.getNumSamples(), 0) << "espeak-ng gave no speech";
    // The host's project runs at 48 kHz: the take as it plays there.
    juce::AudioBuffer<float> played (1, (int) std::lround (take.getNumSamples() * 48000.0 / rate));
    {
        juce::LagrangeInterpolator resampler;
        resampler.process (rate / 48000.0, take.getReadPointer (0), played.getWritePointer (0), played.getNumSamples());
    }
    juce::AudioBuffer<float> silence (1, played.getNumSamples());
    silence.clear();
    const juce::int64 start = 48000;

    vst3_test::HostPlayHead transport;
    instance->setPlayHead (&transport);
    instance->setPlayConfigDetails (2, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);
    // The host records the take offline, then bounces silence over its span until the bounces
    // agree for two seconds: the analysis has settled.
    instance->setNonRealtime (true);
    playPlain (*instance, transport, start, played);
    const auto settled = [&]
    {
        auto last = playPlain (*instance, transport, start, silence);
        for (int attempt = 0, agreeing = 0; attempt < 120; ++attempt)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
            auto next = playPlain (*instance, transport, start, silence);
            agreeing = vst3_test::firstDifference (last, next) < 0 ? agreeing + 1 : 0;
            if (agreeing == agreeingRendersWhenSettled)
                return next;
            last = std::move (next);
        }
        return juce::AudioBuffer<float>();
    };
    const auto before = settled();
    ASSERT_EQ (before.getNumSamples(), played.getNumSamples()) << "the analysis settled";
    ASSERT_GT (before.getRMSLevel (0, 0, before.getNumSamples()), 0.01f) << "the take is heard";

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        qv_test::GuiTestWindow window (*editor, editor->getWidth(), editor->getHeight());
        auto& peer = window.getPeer();
        peer.setBounds (peer.getBounds().withPosition (0, 0), false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
        switchPausesOffAndExportAtOnce (window, *editor);
        saveScreenshot (window, *editor, "vst3_plain_export_offered");
        for (int wait = 0; wait < 600 && processedExports().isEmpty(); ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    }
    editor.reset();

    const auto edited = settled();
    ASSERT_EQ (edited.getNumSamples(), played.getNumSamples());
    expectEveryExportHoldsTheEdit (before, edited, (int) start);
    instance->setPlayHead (nullptr);
}
