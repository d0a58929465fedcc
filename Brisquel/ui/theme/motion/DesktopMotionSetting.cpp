#include "DesktopMotionSetting.h"
#include "ProgramOutput.h"

#include <qv_util/files/RegularFile.h>
#include <qv_util/text/Utf8Text.h>

#include <atomic>
#include <future>
#include <mutex>

namespace bq2::motion
{
namespace
{
    juce::File configFolder()
    {
        const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
            return juce::File (xdg);
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    }

    std::optional<bool> animationsInGsettings()
    {
        const auto program = juce::File ("/usr/bin/gsettings");
        if (! program.existsAsFile())
            return std::nullopt;
        const auto answer = runForOutput ({ program.getFullPathName(), "get", "org.gnome.desktop.interface", "enable-animations" }, 2000);
        if (! answer.has_value())
            return std::nullopt;
        if (answer->trim() == "false")
            return false;
        if (answer->trim() == "true")
            return true;
        return std::nullopt;
    }

    /** How long an answer stands before it is read again. */
    constexpr juce::uint32 refreshMs = 5000;

    // Kept until the end of the program, whose exit then waits for a reading under way:
    // that is why the program asked is given a time limit.
    struct Reading
    {
        std::mutex lock;
        std::future<bool> pending;
        juce::uint32 readAt = 0;
        bool started = false;
        std::atomic<bool> answer { false };
    };

    Reading& reading()
    {
        static Reading r;
        return r;
    }
} // namespace

std::optional<bool> animationsInGtkSettings (const juce::String& text)
{
    std::optional<bool> found;
    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();
        if (line.upToFirstOccurrenceOf ("=", false, false).trim() != "gtk-enable-animations" || ! line.containsChar ('='))
            continue;
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().toLowerCase();
        if (value == "0" || value == "false")
            found = false;
        else if (value == "1" || value == "true")
            found = true;
    }
    return found;
}

bool readDesktopReducesMotion()
{
    for (const auto* folder : { "gtk-4.0", "gtk-3.0" })
    {
        const auto file = configFolder().getChildFile (folder).getChildFile ("settings.ini");
        // A settings file is a few lines; anything large is not one. A named pipe in its place
        // would hold this reading in open() for ever, and the program's exit waits for it.
        juce::String fault;
        if (const auto bytes = qv_util::readRegularFile (file, 1024 * 1024, fault))
            if (const auto animations = animationsInGtkSettings (qv_util::stringFromUtf8Replacing (*bytes)))
                if (! *animations)
                    return true;
    }
    const auto gnome = animationsInGsettings();
    return gnome.has_value() && ! *gnome;
}

bool desktopReducesMotion()
{
    auto& r = reading();
    const std::scoped_lock guard (r.lock);
    const auto now = juce::Time::getMillisecondCounter();
    if (r.pending.valid() && r.pending.wait_for (std::chrono::seconds (0)) == std::future_status::ready)
    {
        r.answer = r.pending.get();
        r.readAt = now;
    }
    if (! r.pending.valid() && (! r.started || now - r.readAt >= refreshMs))
    {
        r.started = true;
        r.readAt = now;
        r.pending = std::async (std::launch::async, readDesktopReducesMotion);
    }
    return r.answer;
}
} // namespace bq2::motion
