#include "AccessiblePathValidator.h"

#include "CliPath.h"

#include <qv_util/files/RegularFile.h>

#include <filesystem>

CLI::Validator accessiblePathValidator (bool mustBeFile)
{
    return CLI::Validator (
        [mustBeFile] (std::string& path) -> std::string
        {
            // The file the run will use, not the text: the two must never name different files.
            const auto resolved = CliPath::resolve (path);

            if (resolved.failed() && ! resolved.missing)
                return CliPath::describeFailure (path, resolved).toStdString();

            const auto file = resolved.file.getFullPathName().toStdString();
            std::error_code error;
            const auto status = file.empty() ? std::filesystem::file_status (std::filesystem::file_type::not_found)
                                             : std::filesystem::status (file, error);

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
                // Opening is the only true test of reading: permission bits say nothing about
                // root, access lists or a file system that refuses. A named pipe or a device
                // would block the read or never end.
                const auto check = qv_util::checkRegularFile (file.c_str());
                if (check.kind == qv_util::FileCheck::unreadable)
                    return "Permission denied: " + path + " (" + check.reason.toStdString() + ")."
                           + " Check the permissions of the file or folder.";
                if (! check.isRegular())
                    return "Path is not a regular file: " + path;
            }

            path = file;
            return {};
        },
        mustBeFile ? "FILE" : "PATH");
}
