#include "ProductFolders.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#ifndef QV_PROGRAM_DATA_DIR
 #error "QV_PROGRAM_DATA_DIR must be defined by the build"
#endif

namespace qv_util::folders
{
juce::File getUserApplicationData() { return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory); }
juce::File getMakerFolder() { return getUserApplicationData().getChildFile ("Quorvane"); }
juce::File getGlobalPropertiesFile() { return getMakerFolder().getChildFile ("global.settings"); }
juce::File getApplicationDataFolder() { return getMakerFolder().getChildFile ("Brisquel"); }
juce::File getUserSettingsFile() { return getApplicationDataFolder().getChildFile ("Brisquel.settings"); }
juce::File getConsentFlagFile() { return getApplicationDataFolder().getChildFile ("cookie_enabled.flag"); }
juce::File getLogFolder() { return getApplicationDataFolder().getChildFile ("logs"); }
juce::File getDeviceIdentityFolder() { return getApplicationDataFolder().getChildFile ("sentry"); }
juce::File getTemporaryFolder() { return getApplicationDataFolder().getChildFile ("temp"); }
juce::File getHandOffFolder() { return getTemporaryFolder().getChildFile ("ipc_cache"); }
juce::File getAnalysableCacheFolder() { return getApplicationDataFolder().getChildFile ("analysable_cache"); }
juce::File getTransferCacheFolder() { return getApplicationDataFolder().getChildFile ("transfer_mode_cache"); }
juce::File getProjectsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Brisquel Projects"); }
juce::File getPresetsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quorvane").getChildFile ("Brisquel Presets"); }
juce::File getDefaultPresetFile() { return getPresetsFolder().getChildFile ("Default.QV"); }

juce::File getDialogStartFolder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    return desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File getProgramDataFolder() { return juce::File (QV_PROGRAM_DATA_DIR); }
juce::File getInferenceWorkerProgram() { return getProgramDataFolder().getChildFile ("qv_inference_util"); }
juce::File getModelsFolder() { return getProgramDataFolder().getChildFile ("models"); }
juce::File getVoiceIsolationModel() { return getModelsFolder().getChildFile ("593.ort"); }
juce::File getBandwidthExtensionModelFolder() { return getModelsFolder().getChildFile ("605"); }
juce::File getSoundEventModel() { return getModelsFolder().getChildFile ("482.onnx"); }
juce::File getPitchModel() { return getModelsFolder().getChildFile ("826.onnx"); }

bool isLongerThanAnyRealPath (const juce::File& file)
{
    return file.getFullPathName().getNumBytesAsUTF8() >= PATH_MAX;
}

bool isFullPathFromOutside (const juce::String& path)
{
    return path.startsWithChar ('/');
}

namespace
{
    struct Descriptor
    {
        int fd = -1;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }
    };

    /** The path the system keeps for an open descriptor: links and ".." resolved, as realpath
        gives it, without walking the path again. */
    std::optional<std::string> pathOfDescriptor (int fd)
    {
        std::string path (PATH_MAX, '\0');
        const auto link = "/proc/self/fd/" + std::to_string (fd);
        const auto length = ::readlink (link.c_str(), path.data(), path.size());
        if (length <= 0 || (size_t) length >= path.size() || path.front() != '/')
            return std::nullopt;
        path.resize ((size_t) length);
        return path;
    }

    /** Every link on the way is resolved, not only the last component: a linked folder in the
        middle of a path must not lead out of the folder. A path that does not exist yet is
        judged by its deepest existing ancestor plus the rest of the path, joined literally
        (juce::File has removed the ".." that "/../" gave; a last one of a missing folder
        steps back over it). One open per component, each from the folder before: a walk up
        from the end, or a realpath, costs the square of the path's depth. */
    std::string resolvedPath (const juce::File& file)
    {
        const auto path = file.getFullPathName().toStdString();
        std::vector<std::string_view> parts;

        for (size_t start = 1; start < path.size();)
        {
            auto end = path.find ('/', start);
            if (end == std::string::npos)
                end = path.size();
            if (end > start)
                parts.push_back (std::string_view (path).substr (start, end - start));
            start = end + 1;
        }

        Descriptor current { ::open ("/", O_PATH | O_CLOEXEC) };
        size_t existing = 0;

        for (; current.fd >= 0 && existing < parts.size(); ++existing)
        {
            const std::string name (parts[existing]);
            const int next = ::openat (current.fd, name.c_str(), O_PATH | O_CLOEXEC);
            if (next < 0)
                break;
            ::close (current.fd);
            current.fd = next;
        }

        std::string prefix;
        for (size_t i = 0; i < existing; ++i)
            (prefix += '/') += parts[i];

        auto resolved = current.fd >= 0 ? pathOfDescriptor (current.fd) : std::nullopt;

        if (! resolved.has_value())
        {
            char buffer[PATH_MAX];
            const auto target = prefix.empty() ? std::string ("/") : prefix;
            resolved = ::realpath (target.c_str(), buffer) != nullptr ? std::string (buffer) : target;
        }

        std::vector<std::string_view> rest;
        for (size_t i = existing; i < parts.size(); ++i)
        {
            if (parts[i] == ".." && ! rest.empty())
                rest.pop_back();
            else if (parts[i] == "..")
                resolved->resize (std::max<size_t> (1, resolved->rfind ('/')));
            else if (parts[i] != ".")
                rest.push_back (parts[i]);
        }

        auto result = std::move (*resolved);
        for (const auto& part : rest)
        {
            if (result.back() != '/')
                result += '/';
            result += part;
        }
        return result;
    }
} // namespace

bool isInside (const juce::File& file, const juce::File& folder)
{
    if (file == juce::File() || folder == juce::File())
        return false;

    // A "~name" path is kept unexpanded by juce::File: it has no root to walk up to.
    if (! isFullPathFromOutside (file.getFullPathName()) || ! isFullPathFromOutside (folder.getFullPathName()))
        return false;

    if (isLongerThanAnyRealPath (file))
        return false;

    const auto candidate = resolvedPath (file);
    const auto root = resolvedPath (folder);

    return root == "/" || candidate == root
           || (candidate.size() > root.size() && candidate.compare (0, root.size(), root) == 0
               && candidate[root.size()] == '/');
}
} // namespace qv_util::folders

namespace qv_util::names
{
const juce::StringArray& getAcceptedAudioExtensions()
{
    static const juce::StringArray extensions { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".m4a", ".mp3", ".mp4" };
    return extensions;
}
} // namespace qv_util::names
