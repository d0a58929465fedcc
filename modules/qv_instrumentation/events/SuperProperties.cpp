/*
 * Assembles the property sets for events and for the device profile, and keeps the registered
 * extras in one process-wide map. The map is touched only under its mutex, and readers get a copy,
 * so events are built without holding the lock. Extras are laid over the fixed properties, so an
 * extra with the same key wins.
 */
#include "SuperProperties.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <mutex>

#ifndef QV_PRODUCT_VERSION
 #error "QV_PRODUCT_VERSION must be defined by the build"
#endif

namespace qv_instrumentation
{
namespace
{
    struct ExtraSuperProperties
    {
        std::mutex lock;
        Properties values;
    };

    ExtraSuperProperties& extras()
    {
        static ExtraSuperProperties e;
        return e;
    }

    juce::String describeHost()
    {
        if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
            return "Standalone";

        // Finding the host reads the executable's path: done once, not for every event.
        static const juce::String hostDescription { juce::PluginHostType().getHostDescription() };
        return hostDescription;
    }
} // namespace

Properties buildSuperProperties()
{
    Properties p;
    // The explicit juce::String matters: in a variant that also holds bool, a bare literal can end
    // up as bool, because a pointer converts to it.
    p["env"] = juce::String ("Release");
    p["host"] = describeHost();
    // The framework this build really links, as (major << 16) + (minor << 8) + build.
    p["juce_version"] = static_cast<double> (JUCE_VERSION);
    p["plugin_name"] = juce::String ("Brisquel");
    p["plugin_version"] = juce::String (QV_PRODUCT_VERSION);

    // The loop runs over its own copy of the map, so moving the values out leaves the registered
    // ones intact.
    for (auto& [key, value] : getRegisteredSuperProperties())
        p[key] = std::move (value);

    return p;
}

Properties buildDeviceProperties()
{
    using S = juce::SystemStats;
    const auto language = S::getUserLanguage();

    Properties p;
    p["$name"] = S::getLogonName();
    p["device_manufacturer"] = S::getDeviceManufacturer();
    p["language"] = language.isNotEmpty() ? language : juce::String ("en");
    p["cpu_model"] = S::getCpuModel();
    p["cpu_vendor"] = S::getCpuVendor();
    p["operating_system"] = S::getOperatingSystemName();
    // An int does not convert to PropertyValue, whose only number kind is double, hence the casts.
    p["cpu_cores"] = static_cast<double> (S::getNumCpus());
    p["memory_size"] = static_cast<double> (S::getMemorySizeInMegabytes());
    return p;
}

void registerSuperProperty (const juce::String& key, PropertyValue value)
{
    const std::lock_guard<std::mutex> guard (extras().lock);
    extras().values[key] = std::move (value);
}

void setStringSuperProperty (const juce::String& key, const juce::String& text)
{
    // No lock is held here, since both functions take the mutex themselves and a std::mutex must
    // not be locked twice by one thread.
    if (text.isEmpty())
        unregisterSuperProperty (key);
    else
        registerSuperProperty (key, text);
}

void unregisterSuperProperty (const juce::String& key)
{
    const std::lock_guard<std::mutex> guard (extras().lock);
    extras().values.erase (key);
}

Properties getRegisteredSuperProperties()
{
    const std::lock_guard<std::mutex> guard (extras().lock);
    // The copy is complete before the guard lets go of the lock.
    return extras().values;
}
} // namespace qv_instrumentation
