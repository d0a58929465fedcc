/*
 * Splits a full path after its last ".." component, has realpath resolve the first part and
 * appends the rest unchanged. A path without ".." comes back as written, without touching the
 * disk.
 */
#include "SystemPath.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace qv_util
{
namespace
{
struct FreeDeleter
{
    // realpath allocates its result with malloc when given a null buffer.
    void operator() (char* text) const noexcept { std::free (text); }
};

/** Where the last ".." component of `path` ends; npos when it has none. */
std::string::size_type endOfLastParentStep (const std::string& path)
{
    auto found = std::string::npos;

    for (std::string::size_type start = 0; start <= path.size();)
    {
        auto end = path.find ('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Compares whole components, so a name such as "..a" is no match.
        if (path.compare (start, end - start, "..") == 0)
            found = end;
        start = end + 1;
    }

    return found;
}
} // namespace

bool SystemPath::missing() const noexcept
{
    return error == ENOENT || error == ENOTDIR;
}

SystemPath resolveAsTheSystemDoes (const std::string& fullPath)
{
    SystemPath resolved;
    const auto end = endOfLastParentStep (fullPath);
    if (end == std::string::npos)
    {
        resolved.path = fullPath;
        return resolved;
    }

    const auto throughParent = fullPath.substr (0, end);
    const std::unique_ptr<char, FreeDeleter> reached (::realpath (throughParent.c_str(), nullptr));
    if (reached == nullptr)
    {
        // Must not be 0 here, as failed() tests nothing else.
        resolved.error = errno != 0 ? errno : ENOENT;
        resolved.failedPart = throughParent;
        return resolved;
    }

    // The root reached: what follows brings its own separator.
    const std::string base (reached.get());
    // If /l links to /data/x, "/l/../b.wav" becomes "/data" + "/b.wav".
    resolved.path = (base == "/" ? std::string() : base) + fullPath.substr (end);
    // "/.." leaves both parts empty.
    if (resolved.path.empty())
        resolved.path = "/";
    return resolved;
}
} // namespace qv_util
