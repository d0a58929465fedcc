#include "AccessiblePathValidator.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Opening is the only true test of reading: permission bits say nothing about root, access
// lists or a file system that refuses. Only called for regular files, so it cannot block.
std::string openingError (const std::string& path)
{
    const int descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (descriptor < 0)
        return std::strerror (errno);

    ::close (descriptor);
    return {};
}
} // namespace

CLI::Validator accessiblePathValidator (bool mustBeFile)
{
    return CLI::Validator (
        [mustBeFile] (std::string& path) -> std::string
        {
            std::error_code error;
            const auto status = std::filesystem::status (path, error);

            if (status.type() == std::filesystem::file_type::not_found)
                return "Path does not exist: " + path;

            if (error || status.type() == std::filesystem::file_type::unknown
                || status.type() == std::filesystem::file_type::none)
                return "Permission denied: " + path + " (" + error.message() + ")."
                       + " Check the permissions of the file or folder.";

            if (mustBeFile && status.type() == std::filesystem::file_type::directory)
                return "Path is a directory, expected a file: " + path;

            if (mustBeFile)
            {
                // A named pipe or a device would block the read or never end.
                if (status.type() != std::filesystem::file_type::regular)
                    return "Path is not a regular file: " + path;

                if (const auto reason = openingError (path); ! reason.empty())
                    return "Permission denied: " + path + " (" + reason + ")." + " Check the permissions of the file or folder.";
            }

            return {};
        },
        mustBeFile ? "FILE" : "PATH");
}
