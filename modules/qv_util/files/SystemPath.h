#pragma once

#include <string>

namespace qv_util
{
/** A full path's bytes taken as the system takes them: a ".." is the folder the system reaches
    through it, so after a link the parent of the link's target (a path cleaned up as text
    would drop the component before it instead). Everything up to the last ".." is resolved
    through realpath and must exist; the rest is kept as written. The bytes need not be UTF-8.
    [any thread] */
struct SystemPath
{
    /** The resolved path; empty on failure. */
    std::string path;
    /** The part up to the last ".." when it leads to no folder; empty otherwise. */
    std::string failedPart;
    /** errno of that failure; 0 when the path resolved. */
    int error = 0;

    [[nodiscard]] bool failed() const noexcept { return error != 0; }
    /** The part that failed does not exist: the system finds nothing under the whole path. */
    [[nodiscard]] bool missing() const noexcept;
};

/** `fullPath` starts with '/'. */
[[nodiscard]] SystemPath resolveAsTheSystemDoes (const std::string& fullPath);
} // namespace qv_util
