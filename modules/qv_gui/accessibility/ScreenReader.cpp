/*
 * Gates announcements behind a cached screen-reader check, with the detector, the sink and the
 * last answer held in one shared record.
 */
#include "ScreenReader.h"

namespace qv_gui
{
namespace
{
// Message thread only, as every caller is; no lock.
struct DetectionCache
{
    bool detectedOnce = false;
    bool lastAnswer = false;
    juce::uint32 lastTime = 0;
    ScreenReaderDetector detector;
    AnnouncementSink sink;

    static DetectionCache& get()
    {
        static DetectionCache cache;
        return cache;
    }
};

constexpr juce::uint32 cacheMs = 5000;
} // namespace

bool isScreenReaderRunning()
{
    auto& cache = DetectionCache::get();
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction survives the counter's wrap: from 4294967000 to 704 is 1000 ms.
    if (cache.detectedOnce && now - cache.lastTime < cacheMs)
        return cache.lastAnswer;

    cache.lastAnswer = cache.detector != nullptr && cache.detector();
    cache.detectedOnce = true;
    cache.lastTime = now;
    return cache.lastAnswer;
}

void announceForScreenReader (const juce::String& text, int priority)
{
    if (! isScreenReaderRunning())
        return;
    // Shifts the priority onto JUCE's low, medium and high (0 to 2) and clamps the rest: -5 gives
    // low, 7 gives high.
    const auto level = static_cast<juce::AccessibilityHandler::AnnouncementPriority> (juce::jlimit (0, 2, priority + 1));
    auto& sink = DetectionCache::get().sink;
    if (sink != nullptr)
        sink (text, level);
    else
        juce::AccessibilityHandler::postAnnouncement (text, level);
}

void setAnnouncementSink (AnnouncementSink sink)
{
    DetectionCache::get().sink = std::move (sink);
}

void setScreenReaderDetector (ScreenReaderDetector detector)
{
    // The cached answer stays, so a new detector may go unasked for up to 5 seconds unless
    // resetScreenReaderDetection is called too.
    DetectionCache::get().detector = std::move (detector);
}

void resetScreenReaderDetection()
{
    DetectionCache::get().detectedOnce = false;
}

void enableElevatedFileDrop (juce::Component*) {}
void disableElevatedFileDrop (juce::Component*) {}
} // namespace qv_gui
