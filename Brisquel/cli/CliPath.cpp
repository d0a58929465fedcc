#include "CliPath.h"

#include <qv_util/files/SystemPath.h>
#include <qv_util/text/Utf8Text.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace
{
struct FreeDeleter
{
    void operator() (char* text) const noexcept { std::free (text); }
};

using SystemText = std::unique_ptr<char, FreeDeleter>;

CliPath::Resolved failure (const juce::String& why, bool missing = false)
{
    return { {}, why, missing };
}
} // namespace

namespace CliPath
{
Resolved resolve (const std::string& text)
{
    if (text.empty())
        return {};

    auto path = text;

    if (path.front() != '/')
    {
        // JUCE's working folder is an empty path when getcwd fails, and the path below it
        // would be one below the root.
        const SystemText workingFolder (::getcwd (nullptr, 0));
        if (workingFolder == nullptr)
        {
            const auto error = errno;
            return failure ("the working folder cannot be found (" + juce::String (std::strerror (error))
                            + "), so a relative path names nothing; give a full path");
        }
        path = std::string (workingFolder.get()) + "/" + path;
    }

    if (const auto reached = qv_util::resolveAsTheSystemDoes (path); reached.failed())
    {
        const auto shown = qv_util::stringFromUtf8Replacing (reached.failedPart);
        return failure ("'" + shown + "' leads to no folder (" + juce::String (std::strerror (reached.error)) + ")", reached.missing());
    }
    else
    {
        path = reached.path;
    }

    // A folder's path that is not UTF-8 would become the path of another file.
    const auto utf8 = qv_util::stringFromUtf8 (path);
    if (! utf8.has_value())
        return failure ("the path of its folder is not valid UTF-8 text");

    return { juce::File (*utf8), {}, false };
}

juce::String describeFailure (const std::string& text, const Resolved& resolved)
{
    return "Cannot use the path '" + qv_util::stringFromUtf8Replacing (text) + "': " + resolved.failure + ".";
}
} // namespace CliPath
