#pragma once

#include "Vst3AraDocument.h"

#include <memory>
#include <string>

namespace vst3_test
{
/** A project with one clip as a host opens it: a new instance bound to a new document, the
    clip's recording, modification and region made under their ids and, when there is an
    archive, the archive restored in the same edit cycle; then the samples made accessible and
    the region handed to the playback and editor renderers. */
struct OpenedProject
{
    OpenedProject (std::unique_ptr<juce::AudioPluginInstance> made, const juce::AudioBuffer<float>& samples, double rate,
                   const std::string& id, const juce::MemoryBlock* archive)
        : instance (std::move (made))
    {
        if (instance == nullptr)
            return;
        document = std::make_unique<TrackDocument> (*instance);
        if (document->host == nullptr)
            return;
        extension = document->host->bind (*instance, AraTestHost::allRoles);
        if (extension == nullptr)
            return;
        auto& host = *document->host;
        const auto seconds = samples.getNumSamples() / rate;
        AraTestHost::Region* region = nullptr;
        {
            const auto guard = host.edit();
            source = &host.addAudioSource (HostAudio::fromBuffer (samples, rate), id);
            auto& modification = host.addAudioModification (*source, id + "-modification");
            region = &host.addPlaybackRegion (modification, *document->track, { 0.0, seconds, 0.0, seconds });
            if (archive != nullptr)
                restored = host.restoreObjects (*archive);
        }
        host.enableSamplesAccess (*source, true);
        AraTestHost::addToPlaybackRenderer (*extension, *region);
        AraTestHost::addToEditorRenderer (*extension, *region);
    }

    /** The host deletes the recording; the instance goes before the document. */
    ~OpenedProject()
    {
        if (document != nullptr && document->host != nullptr && source != nullptr)
            document->host->removeAudioSource (*source);
        instance.reset();
        document.reset();
    }

    OpenedProject (const OpenedProject&) = delete;
    OpenedProject& operator= (const OpenedProject&) = delete;

    bool isOpen() const { return source != nullptr && extension != nullptr; }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<TrackDocument> document;
    const ARA::ARAPlugInExtensionInstance* extension = nullptr;
    AraTestHost::Source* source = nullptr;
    bool restored = false;
};
} // namespace vst3_test
