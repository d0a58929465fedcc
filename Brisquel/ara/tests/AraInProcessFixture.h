#pragma once

#include <Brisquel/ara/LyrAraController.h>
#include <Brisquel/ara/LyrAudioModification.h>
#include <Brisquel/ara/LyrAudioSource.h>
#include <Brisquel/ara/LyrDocument.h>
#include <Brisquel/processor/AudioProcessor.h>

#include <support/TestAudio.h>
#include <support/ara/AraTestHost.h>

#include <gtest/gtest.h>

const ARA::ARAFactory* JUCE_CALLTYPE createARAFactory();

namespace bq_ara_test
{
using qv_test::ara::AraTestHost;
using qv_test::ara::HostAudio;

/** The product's ARA factory hosted in this process, with one processor bound in every role
    so that the plug-in side (the controller) is reachable. */
struct InProcessDocument
{
    explicit InProcessDocument (AraTestHost::Controllers controllers = {})
        : host (AraTestHost::create (AraTestHost::wrapFactory (createARAFactory()), "Test document", controllers))
    {
        if (host != nullptr)
            instance = host->bind (processor, AraTestHost::allRoles);
    }

    LyrAraController* controller() const
    {
        return LyrAraController::getFromDocumentController (processor.getDocumentController());
    }

    AraTestHost::Source& addSource (const juce::AudioBuffer<float>& samples, double rate, const std::string& id)
    {
        const auto guard = host->edit();
        auto& source = host->addAudioSource (HostAudio::fromBuffer (samples, rate), id);
        host->addAudioModification (source, id + "-modification");
        return source;
    }

    /** The plug-in's modification with the given persistent id, or null. */
    LyrAudioModification* pluginModification (const std::string& persistentId) const
    {
        if (auto* document = controller()->getDocument<LyrDocument>())
            for (auto* source : document->getAudioSources<LyrAudioSource>())
                for (auto* modification : source->getAudioModifications<LyrAudioModification>())
                    if (modification->getPersistentID() == persistentId)
                        return modification;
        return nullptr;
    }

    std::unique_ptr<AraTestHost> host;
    // Declared after the host: a plug-in instance goes before its document controller.
    AudioProcessor processor { HostWrapper::vst3 };
    const ARA::ARAPlugInExtensionInstance* instance = nullptr;
};
} // namespace bq_ara_test
