#include "AccessiblePathValidator.h"

#include <filesystem>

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

            return {};
        },
        mustBeFile ? "FILE" : "PATH");
}
