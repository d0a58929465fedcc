#pragma once

#include "AraHostControllers.h"

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv_test::ara
{
/** An ARA host inside a test: one document of a plug-in's ARA factory with host-side audio
    access, archiving, content access, model updates and playback control, and the host's
    own model (audio sources, modifications, musical contexts, region sequences, playback
    regions) that it creates, updates and destroys through JUCE's ARA hosting, inside edit
    brackets as the ARA SDK asks of hosts. Plug-in instances are bound to the document in
    the roles the test chooses. The plug-in side is either a loaded VST3 bundle or a factory
    in the test's own process. [message thread] */
class AraTestHost
{
public:
    struct Controllers
    {
        bool contentAccess = true;
        bool modelUpdate = true;
        bool playbackControl = true;
    };

    struct Source
    {
        std::unique_ptr<HostAudio> audio;
        std::string name, persistentId;
        std::unique_ptr<juce::ARAHostModel::AudioSource> model;
    };

    /** A modification the host made by cloning another: JUCE's host model only creates, so
        the clone's plug-in object is held here and destroyed inside an edit bracket. */
    struct ClonedModificationRef
    {
        ClonedModificationRef (ARA::Host::DocumentController& dc, ARA::ARAAudioModificationRef ref) : controller (dc), pluginRef (ref) {}
        ~ClonedModificationRef();
        ARA::Host::DocumentController& controller;
        ARA::ARAAudioModificationRef pluginRef;
    };

    struct Modification
    {
        Source* source = nullptr;
        std::string name, persistentId;
        std::unique_ptr<juce::ARAHostModel::AudioModification> model; // null for a clone
        std::unique_ptr<ClonedModificationRef> cloned;

        ARA::ARAAudioModificationRef getPluginRef() const { return model != nullptr ? model->getPluginRef() : cloned->pluginRef; }
    };

    struct MusicalContext
    {
        std::unique_ptr<juce::ARAHostModel::MusicalContext> model;
    };

    struct RegionSequence
    {
        MusicalContext* context = nullptr;
        std::string name;
        std::unique_ptr<juce::ARAHostModel::RegionSequence> model;
    };

    struct RegionTimes
    {
        double startInModification = 0.0, durationInModification = 0.0;
        double startInPlayback = 0.0, durationInPlayback = 0.0;
    };

    struct Region
    {
        Modification* modification = nullptr;
        RegionSequence* sequence = nullptr;
        RegionTimes times;
        std::unique_ptr<juce::ARAHostModel::PlaybackRegion> model;
        // The renderers it was added to (true: playback renderer), left before it goes.
        std::vector<std::pair<const ARA::ARAPlugInExtensionInstance*, bool>> renderers;
    };

    /** Null when the factory refuses to make a document controller. */
    static std::unique_ptr<AraTestHost> create (juce::ARAFactoryWrapper factory, const juce::String& documentName,
                                                Controllers controllers);
    static std::unique_ptr<AraTestHost> create (juce::ARAFactoryWrapper factory, const juce::String& documentName);
    ~AraTestHost();

    /** The factory of a plug-in instance (null when it has none). */
    static juce::ARAFactoryWrapper getFactoryOf (juce::AudioPluginInstance& instance);
    /** A factory in this process, made by the given function. */
    static juce::ARAFactoryWrapper wrapFactory (const ARA::ARAFactory* factory);

    /** A VST3 bundle's plug-in, loaded through JUCE's hosting; null with the reason when it fails. */
    static std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, juce::String& error);

    //==============================================================================
    ARA::Host::DocumentController& getDocumentController() const;
    [[nodiscard]] const ARA::ARAFactory* getFactory() const { return factory.get(); }

    /** Edit brackets; nested scopes open the bracket once. */
    [[nodiscard]] juce::ARAEditGuard edit() const { return juce::ARAEditGuard (getDocumentController()); }

    Source& addAudioSource (std::unique_ptr<HostAudio> audio, const std::string& persistentId);
    /** Sends the audio's current rate, channel count and length as the source's properties. */
    void updateAudioSourceProperties (Source& source);
    void enableSamplesAccess (Source& source, bool enable);
    void notifyAudioSourceContentChanged (Source& source, ARA::ContentUpdateScopes scopes);
    void deactivateForUndoHistory (Source& source, bool deactivate);
    void removeAudioSource (Source& source);

    Modification& addAudioModification (Source& source, const std::string& persistentId);
    /** A copy of a modification of the same source, as hosts make when the user duplicates
        an edited region; regions can't be placed on it. */
    Modification* findModification (const std::string& persistentId);
    Modification& cloneAudioModification (Modification& original, const std::string& persistentId);
    void updateAudioModificationProperties (Modification& modification, const std::string& newPersistentId);
    void deactivateForUndoHistory (Modification& modification, bool deactivate);
    void removeAudioModification (Modification& modification);

    MusicalContext& addMusicalContext();
    void removeMusicalContext (MusicalContext& context);
    RegionSequence& addRegionSequence (MusicalContext& context, const std::string& name);
    void removeRegionSequence (RegionSequence& sequence);

    Region& addPlaybackRegion (Modification& modification, RegionSequence& sequence, RegionTimes times);
    void updatePlaybackRegion (Region& region, RegionTimes times);
    void removePlaybackRegion (Region& region);

    /** The plug-in's document archive; false when it reports failure. */
    /** Lets the plug-in send the model updates it has collected (as hosts do while idle). */
    void notifyModelUpdates();

    bool storeObjects (juce::MemoryBlock& archive, const ARA::ARAStoreObjectsFilter* filter = nullptr);
    bool restoreObjects (const juce::MemoryBlock& archive, const ARA::ARARestoreObjectsFilter* filter = nullptr);

    //==============================================================================
    /** Binds a loaded VST3 instance to this document in the given roles (the host knows all
        three, so the plug-in makes only the assigned ones); null when it refuses. */
    const ARA::ARAPlugInExtensionInstance* bind (juce::AudioPluginInstance& instance, ARA::ARAPlugInInstanceRoleFlags roles);
    /** Binds a plug-in extension of this process to this document. */
    const ARA::ARAPlugInExtensionInstance* bind (ARA::PlugIn::PlugInExtension& extension, ARA::ARAPlugInInstanceRoleFlags roles);

    /** Region assignments; a region leaves its renderers before the host destroys it. The
        instance must be unprepared (before prepareToPlay or after releaseResources). */
    static void addToPlaybackRenderer (const ARA::ARAPlugInExtensionInstance& instance, Region& region);
    static void removeFromPlaybackRenderer (const ARA::ARAPlugInExtensionInstance& instance, Region& region);
    static void addToEditorRenderer (const ARA::ARAPlugInExtensionInstance& instance, Region& region);
    static void removeFromEditorRenderer (const ARA::ARAPlugInExtensionInstance& instance, Region& region);

    /** The user's selection in the host, sent to an instance's editor view; a time range is
        {start, duration} in seconds. */
    static void notifySelection (const ARA::ARAPlugInExtensionInstance& instance, const std::vector<Region*>& regions,
                                 const std::vector<RegionSequence*>& sequences,
                                 std::optional<std::pair<double, double>> timeRange = std::nullopt);
    static void notifyHiddenRegionSequences (const ARA::ARAPlugInExtensionInstance& instance,
                                             const std::vector<RegionSequence*>& sequences);

    static constexpr ARA::ARAPlugInInstanceRoleFlags allRoles = ARA::kARAPlaybackRendererRole | ARA::kARAEditorRendererRole
                                                                | ARA::kARAEditorViewRole;

    TestAudioAccessController& audioAccess;
    TestArchivingController& archiving;
    TestContentAccessController* const contentAccess;
    TestModelUpdateController* const modelUpdates;
    TestPlaybackController* const playback;

private:
    static void assign (const ARA::ARAPlugInExtensionInstance& instance, Region& region, bool playback, bool add);
    static void leaveRenderers (Region& region);
    void destroyRegionsWhere (const std::function<bool (const Region&)>& condition);

    AraTestHost (juce::ARAFactoryWrapper factory, std::unique_ptr<juce::ARAHostDocumentController> document,
                 TestAudioAccessController& audio, TestArchivingController& archive, TestContentAccessController* content,
                 TestModelUpdateController* updates, TestPlaybackController* playbackController);

    juce::ARAFactoryWrapper factory;
    std::unique_ptr<juce::ARAHostDocumentController> document;
    std::list<Source> sources;
    std::list<Modification> modifications;
    std::list<MusicalContext> contexts;
    std::list<RegionSequence> sequences;
    std::list<Region> regions;
};
} // namespace qv_test::ara
