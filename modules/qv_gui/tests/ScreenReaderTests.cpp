/*
 * Checks spoken announcements by replacing the sink and the screen reader detector with lambdas
 * that record into local variables, and checks that the elevated file drop calls do nothing, even
 * with a null window. An announcement asks the detector, whose answer is cached, and reaches the
 * sink if a reader was found. Sink, detector and cache are shared by the whole process, so the
 * test has to put them back.
 */
#include <qv_gui/qv_gui.h>

#include <gtest/gtest.h>

namespace
{
struct Announced
{
    juce::String text;
    juce::AccessibilityHandler::AnnouncementPriority priority;
};

TEST (ScreenReader, announcementsReachTheSinkOnlyWhileAReaderRunsAndDetectionIsCached)
{
    std::vector<Announced> announced;
    int detections = 0;
    bool running = false;
    qv_gui::setAnnouncementSink ([&announced] (const juce::String& text, auto priority) { announced.push_back ({ text, priority }); });
    qv_gui::setScreenReaderDetector ([&] { ++detections; return running; });
    // Drops an answer cached before the detector was replaced.
    qv_gui::resetScreenReaderDetection();

    qv_gui::announceForScreenReader ("Three mouth clicks found", 0);
    EXPECT_TRUE (announced.empty());
    running = true;   // started in between: noticed only after the cache runs out
    qv_gui::announceForScreenReader ("again", 0);
    EXPECT_TRUE (announced.empty());
    EXPECT_EQ (detections, 1);

    qv_gui::resetScreenReaderDetection();   // as if 5000 ms had passed
    qv_gui::announceForScreenReader ("Analysis finished", 0);
    qv_gui::announceForScreenReader ("Export failed", 1);
    EXPECT_EQ (detections, 2);
    ASSERT_EQ (announced.size(), 2u);
    EXPECT_EQ (announced[0].text, "Analysis finished");
    EXPECT_EQ (announced[0].priority, juce::AccessibilityHandler::AnnouncementPriority::medium);
    EXPECT_EQ (announced[1].priority, juce::AccessibilityHandler::AnnouncementPriority::high);
    EXPECT_TRUE (qv_gui::isScreenReaderRunning());

    // The lambdas refer to this test's locals and must not stay installed after it returns.
    qv_gui::setScreenReaderDetector (nullptr);
    qv_gui::setAnnouncementSink (nullptr);
    qv_gui::resetScreenReaderDetection();
    EXPECT_FALSE (qv_gui::isScreenReaderRunning()) << "nothing detects a reader on this platform";
}

TEST (ElevatedFileDrop, isANoOpHere)
{
    juce::Component window;
    qv_gui::enableElevatedFileDrop (&window);
    qv_gui::enableElevatedFileDrop (nullptr);
    qv_gui::disableElevatedFileDrop (&window);
    qv_gui::disableElevatedFileDrop (nullptr);
    EXPECT_EQ (window.getPeer(), nullptr);
}
} // namespace
