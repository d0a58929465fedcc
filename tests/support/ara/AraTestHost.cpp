/*
 * Plays the host's part of ARA for tests: it keeps sources, modifications, contexts, sequences and
 * regions in lists and mirrors each one into a plug-in's document controller through JUCE's host
 * model objects. A call usually fills a list element first, then sends properties built from it to
 * the plug-in, so the element is the source of truth and its address serves as a host ref. Objects
 * depend on one another (a region on its modification and sequence, a modification on its source),
 * so creation goes from the source up and removal goes the other way. Regions also record which
 * renderers hold them, and that record is worked off before a region is destroyed.
 */
#include "AraTestHost.h"

// The suppression covers only the VST3 and ARA SDK headers and ends before the namespace, so the
// code below still gets the full warning set.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wextra-semi",
                                     "-Wpedantic", "-Wunused-parameter", "-Wsign-conversion")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <ARA_API/ARAVST3.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace qv_test::ara
{
namespace
{
    // ARA host refs are opaque pointer types that the plug-in only hands back, so an object's
    // address can serve as one. The object must therefore keep its address as long as the plug-in
    // knows it.
    template <typename Ref, typename T>
    Ref hostRef (T* object)
    {
        return reinterpret_cast<Ref> (object);
    }

    // The returned struct borrows the name and id from source through c_str(), so it must be used
    // before either string changes or the source goes.
    ARA::ARAAudioSourceProperties sourceProperties (const AraTestHost::Source& source)
    {
        auto props = juce::ARAHostModel::AudioSource::getEmptyProperties();
        props.name = source.name.c_str();
        props.persistentID = source.persistentId.c_str();
        props.sampleCount = source.audio->numSamples;
        props.sampleRate = source.audio->sampleRate;
        props.channelCount = source.audio->numChannels;
        // The host's samples are 32-bit floats, so 64-bit reads would gain the plug-in nothing.
        props.merits64BitSamples = false;
        return props;
    }

    // Reads through region.sequence to its context, so the sequence pointer must be set and both
    // of those models must exist before this is called.
    ARA::ARAPlaybackRegionProperties regionProperties (const AraTestHost::Region& region)
    {
        auto props = juce::ARAHostModel::PlaybackRegion::getEmptyProperties();
        // With time stretching allowed, the two durations may differ: 2 s of the modification
        // placed over 4 s of playback plays at half speed.
        props.transformationFlags = ARA::kARAPlaybackTransformationTimestretch;
        props.startInModificationTime = region.times.startInModification;
        props.durationInModificationTime = region.times.durationInModification;
        props.startInPlaybackTime = region.times.startInPlayback;
        props.durationInPlaybackTime = region.times.durationInPlayback;
        props.musicalContextRef = region.sequence->context->model->getPluginRef();
        props.regionSequenceRef = region.sequence->model->getPluginRef();
        return props;
    }
} // namespace

// The controllers given here by reference or pointer belong to the document, so these members are
// valid only while it lives. The three pointers are null for controllers the test switched off.
AraTestHost::AraTestHost (juce::ARAFactoryWrapper factoryIn, std::unique_ptr<juce::ARAHostDocumentController> documentIn,
                          TestAudioAccessController& audio, TestArchivingController& archive, TestContentAccessController* content,
                          TestModelUpdateController* updates, TestPlaybackController* playbackController)
    : audioAccess (audio), archiving (archive), contentAccess (content), modelUpdates (updates), playback (playbackController),
      factory (std::move (factoryIn)), document (std::move (documentIn))
{
}

AraTestHost::~AraTestHost()
{
    // A host tears its model down inside one edit bracket, regions first.
    {
        // The inner scope closes the bracket before the document is reset; the guard's end still
        // calls the document controller.
        const auto guard = edit();
        // Goes through the helper and not regions.clear(), so that regions still assigned to a
        // renderer are taken out of it first.
        destroyRegionsWhere ([] (const Region&) { return true; });
        sequences.clear();
        contexts.clear();
        modifications.clear();
        // Within a Source, model is declared after audio and so is destroyed first: the HostAudio
        // behind the host ref outlives the plug-in's audio source.
        sources.clear();
    }
    document.reset();
}

// Gives the host all three optional controllers, as the defaults in Controllers are true.
std::unique_ptr<AraTestHost> AraTestHost::create (juce::ARAFactoryWrapper factory, const juce::String& documentName)
{
    return create (std::move (factory), documentName, Controllers {});
}

// Returns null both for an empty factory wrapper and when JUCE can't make the document controller,
// so callers have a single failure to check.
std::unique_ptr<AraTestHost> AraTestHost::create (juce::ARAFactoryWrapper factory, const juce::String& documentName,
                                                  Controllers controllers)
{
    if (factory.get() == nullptr)
        return {};

    auto audio = std::make_unique<TestAudioAccessController>();
    auto archive = std::make_unique<TestArchivingController>();
    // A controller that is switched off stays null and is passed on as null, which lets a test
    // meet the plug-in with a host lacking that interface.
    auto content = controllers.contentAccess ? std::make_unique<TestContentAccessController>() : nullptr;
    auto updates = controllers.modelUpdate ? std::make_unique<TestModelUpdateController>() : nullptr;
    auto playbackController = controllers.playbackControl ? std::make_unique<TestPlaybackController>() : nullptr;

    // The references and pointers are taken before the unique_ptrs are moved into the document;
    // afterwards the local pointers are empty.
    auto& audioRef = *audio;
    auto& archiveRef = *archive;
    // Archives being read are reported under the factory's own archive id, so the plug-in sees
    // them as its current format. A test can change archiveId later to present another one.
    archiveRef.archiveId = factory.get()->documentArchiveID;
    auto* contentPtr = content.get();
    auto* updatesPtr = updates.get();
    auto* playbackPtr = playbackController.get();

    auto doc = juce::ARAHostDocumentController::create (factory, documentName, std::move (audio), std::move (archive),
                                                        std::move (content), std::move (updates), std::move (playbackController));
    if (doc == nullptr)
        return {};

    // The factory is moved only here, after its last use. The constructor is private, so
    // std::make_unique could not call it.
    return std::unique_ptr<AraTestHost> (new AraTestHost (std::move (factory), std::move (doc), audioRef, archiveRef, contentPtr,
                                                          updatesPtr, playbackPtr));
}

juce::ARAFactoryWrapper AraTestHost::getFactoryOf (juce::AudioPluginInstance& instance)
{
    juce::ARAFactoryWrapper result;
    juce::createARAFactoryAsync (instance, [&result] (juce::ARAFactoryWrapper wrapper) { result = std::move (wrapper); });
    return result;
}

// A null factory gives an empty wrapper, which create() then turns into a null host.
juce::ARAFactoryWrapper AraTestHost::wrapFactory (const ARA::ARAFactory* araFactory)
{
    if (araFactory == nullptr)
        return {};
    // The factory of this process lives as long as the process.
    return juce::ARAFactoryWrapper (std::shared_ptr<const ARA::ARAFactory> (araFactory, [] (const ARA::ARAFactory*) {}));
}

// When the bundle holds several plug-ins, the first one found is loaded. The error text comes from
// here if none is found, and otherwise from JUCE when it can't create the instance.
std::unique_ptr<juce::AudioPluginInstance> AraTestHost::loadVst3 (const juce::File& bundle, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "no plug-in in " + bundle.getFullPathName();
        return {};
    }
    return format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
}

ARA::Host::DocumentController& AraTestHost::getDocumentController() const
{
    return document->getDocumentController();
}

//==============================================================================
AraTestHost::Source& AraTestHost::addAudioSource (std::unique_ptr<HostAudio> audio, const std::string& persistentId)
{
    // The lists are std::list because its elements never move: references returned to tests and
    // addresses used as host refs survive later additions and the removal of other elements.
    auto& source = sources.emplace_back();
    source.audio = std::move (audio);
    source.persistentId = persistentId;
    source.name = "source " + persistentId;

    // Here the host ref is the address of the HostAudio, not of the Source, because the audio
    // access controller casts it back to that type. Opens no edit bracket: the caller holds edit()
    // around this call.
    source.model = std::make_unique<juce::ARAHostModel::AudioSource> (hostRef<ARA::ARAAudioSourceHostRef> (source.audio.get()),
                                                                      getDocumentController(), sourceProperties (source));
    return source;
}

// Change the fields of source.audio first, then call this inside an edit() scope; the properties
// are read afresh from them.
void AraTestHost::updateAudioSourceProperties (Source& source)
{
    source.model->update (sourceProperties (source));
}

// ARA sources start with sample access off, so a test has to enable it before the plug-in can
// read.
void AraTestHost::enableSamplesAccess (Source& source, bool enable)
{
    // Not a model edit: hosts make this call outside the edit brackets.
    getDocumentController().enableAudioSourceSamplesAccess (source.model->getPluginRef(), enable);
}

void AraTestHost::notifyAudioSourceContentChanged (Source& source, ARA::ContentUpdateScopes scopes)
{
    const auto guard = edit();
    // The null time range means that the change may affect the whole source.
    getDocumentController().updateAudioSourceContent (source.model->getPluginRef(), nullptr, scopes);
}

// The source stays in the list and in the plug-in's model, so a later call with false brings it
// back.
void AraTestHost::deactivateForUndoHistory (Source& source, bool deactivate)
{
    const auto guard = edit();
    getDocumentController().deactivateAudioSourceForUndoHistory (source.model->getPluginRef(), deactivate);
}

void AraTestHost::removeAudioSource (Source& source)
{
    // As a host does: the source's modifications (and their regions) go first.
    const auto guard = edit();
    for (auto it = modifications.begin(); it != modifications.end();)
    {
        // The successor is taken before the removal, which invalidates only the iterator of the
        // erased element. With modifications A, B and C, where A and C use this source, A goes
        // while next points at B, B is kept, then C goes.
        auto next = std::next (it);
        if (it->source == &source)
            removeAudioModification (*it);
        it = next;
    }
    // Matched by address, so another source with the same persistent id stays.
    sources.remove_if ([&] (const Source& s) { return &s == &source; });
}

// Needs an edit() scope held by the caller, and a source whose model exists.
AraTestHost::Modification& AraTestHost::addAudioModification (Source& source, const std::string& persistentId)
{
    auto& modification = modifications.emplace_back();
    modification.source = &source;
    modification.persistentId = persistentId;
    modification.name = "modification " + persistentId;

    // The properties point into the element's strings, which is why name and persistentId are
    // stored in it before this.
    auto props = juce::ARAHostModel::AudioModification::getEmptyProperties();
    props.name = modification.name.c_str();
    props.persistentID = modification.persistentId.c_str();
    modification.model = std::make_unique<juce::ARAHostModel::AudioModification> (hostRef<ARA::ARAAudioModificationHostRef> (&modification), getDocumentController(),
                                                                                   *source.model, props);
    return modification;
}

// Finds clones as well. If several modifications share an id, the one added first is returned.
AraTestHost::Modification* AraTestHost::findModification (const std::string& persistentId)
{
    for (auto& modification : modifications)
        if (modification.persistentId == persistentId)
            return &modification;
    return nullptr;
}

// The plug-in's pending change reports arrive at the model update controller, where a test
// collects them with modelUpdates->takeEvents().
void AraTestHost::notifyModelUpdates()
{
    getDocumentController().notifyModelUpdates();
}

// Opens its own bracket so that destruction is valid wherever it happens; inside
// removeAudioModification() or the host's destructor it just nests.
AraTestHost::ClonedModificationRef::~ClonedModificationRef()
{
    const juce::ARAEditGuard guard (controller);
    controller.destroyAudioModification (pluginRef);
}

// The clone's model stays null and its plug-in ref lives in cloned, which getPluginRef() falls
// back to. That also lets a clone be cloned again.
AraTestHost::Modification& AraTestHost::cloneAudioModification (Modification& original, const std::string& persistentId)
{
    const auto guard = edit();
    auto& modification = modifications.emplace_back();
    modification.source = original.source;
    modification.persistentId = persistentId;
    modification.name = "modification " + persistentId;

    auto props = juce::ARAHostModel::AudioModification::getEmptyProperties();
    props.name = modification.name.c_str();
    props.persistentID = modification.persistentId.c_str();
    const auto ref = getDocumentController().cloneAudioModification (original.getPluginRef(),
                                                                     hostRef<ARA::ARAAudioModificationHostRef> (&modification), &props);
    modification.cloned = std::make_unique<ClonedModificationRef> (getDocumentController(), ref);
    return modification;
}

void AraTestHost::updateAudioModificationProperties (Modification& modification, const std::string& newPersistentId)
{
    const auto guard = edit();
    // Stored before the properties are built, so they point at the new id. The name is sent
    // unchanged.
    modification.persistentId = newPersistentId;
    auto props = juce::ARAHostModel::AudioModification::getEmptyProperties();
    props.name = modification.name.c_str();
    props.persistentID = modification.persistentId.c_str();
    // Only created modifications have a JUCE model to update; for a clone the document controller
    // is called directly.
    if (modification.model != nullptr)
        modification.model->update (props);
    else
        getDocumentController().updateAudioModificationProperties (modification.getPluginRef(), &props);
}

void AraTestHost::deactivateForUndoHistory (Modification& modification, bool deactivate)
{
    const auto guard = edit();
    getDocumentController().deactivateAudioModificationForUndoHistory (modification.getPluginRef(), deactivate);
}

void AraTestHost::removeAudioModification (Modification& modification)
{
    const auto guard = edit();
    // Regions refer to the modification on both the host and the plug-in side, so they are
    // destroyed before it.
    destroyRegionsWhere ([&] (const Region& r) { return r.modification == &modification; });
    modifications.remove_if ([&] (const Modification& m) { return &m == &modification; });
}

// The context's address is its host ref, and so also the key under which the content access
// controller looks up its tempo entries. The caller holds the edit() scope.
AraTestHost::MusicalContext& AraTestHost::addMusicalContext()
{
    auto& context = contexts.emplace_back();
    auto props = juce::ARAHostModel::MusicalContext::getEmptyProperties();
    context.model = std::make_unique<juce::ARAHostModel::MusicalContext> (hostRef<ARA::ARAMusicalContextHostRef> (&context), getDocumentController(), props);
    return context;
}

// Takes no dependents along: sequences point to their context, so remove them first.
void AraTestHost::removeMusicalContext (MusicalContext& context)
{
    const auto guard = edit();
    contexts.remove_if ([&] (const MusicalContext& c) { return &c == &context; });
}

// The context must outlive the sequence, which keeps a pointer to it that regionProperties()
// follows later. The caller holds the edit() scope.
AraTestHost::RegionSequence& AraTestHost::addRegionSequence (MusicalContext& context, const std::string& name)
{
    auto& sequence = sequences.emplace_back();
    sequence.context = &context;
    sequence.name = name;
    auto props = juce::ARAHostModel::RegionSequence::getEmptyProperties();
    props.name = sequence.name.c_str();
    props.musicalContextRef = context.model->getPluginRef();
    sequence.model = std::make_unique<juce::ARAHostModel::RegionSequence> (hostRef<ARA::ARARegionSequenceHostRef> (&sequence), getDocumentController(), props);
    return sequence;
}

void AraTestHost::removeRegionSequence (RegionSequence& sequence)
{
    const auto guard = edit();
    // Removes the sequence's regions from every modification, while the modifications themselves
    // stay.
    destroyRegionsWhere ([&] (const Region& r) { return r.sequence == &sequence; });
    sequences.remove_if ([&] (const RegionSequence& s) { return &s == &sequence; });
}

AraTestHost::Region& AraTestHost::addPlaybackRegion (Modification& modification, RegionSequence& sequence, RegionTimes times)
{
    auto& region = regions.emplace_back();
    // These three fields are set before the model is made because regionProperties() reads the
    // sequence and times from the region.
    region.modification = &modification;
    region.sequence = &sequence;
    region.times = times;
    jassert (modification.model != nullptr); // regions go on created modifications only
    region.model = std::make_unique<juce::ARAHostModel::PlaybackRegion> (hostRef<ARA::ARAPlaybackRegionHostRef> (&region), getDocumentController(),
                                                                         *modification.model, regionProperties (region));
    return region;
}

// Replaces all four times at once, so pass the unchanged ones too. Renderer assignments are kept,
// and the caller holds the edit() scope.
void AraTestHost::updatePlaybackRegion (Region& region, RegionTimes times)
{
    region.times = times;
    region.model->update (regionProperties (region));
}

void AraTestHost::removePlaybackRegion (Region& region)
{
    const auto guard = edit();
    destroyRegionsWhere ([&] (const Region& r) { return &r == &region; });
}

// Works in two passes, so the condition runs twice per region and must answer the same both times.
// It must not look at region.renderers, which the first pass empties.
void AraTestHost::destroyRegionsWhere (const std::function<bool (const Region&)>& condition)
{
    for (auto& region : regions)
        if (condition (region))
            leaveRenderers (region);
    // Erasing an element destroys its model and with it the plug-in's region, so the surrounding
    // edit bracket has to be open by now.
    regions.remove_if (condition);
}

void AraTestHost::leaveRenderers (Region& region)
{
    // Iterates over a copy because assign() erases from region.renderers, which would invalidate
    // the loop's iterators. The instances are dereferenced here, so each must outlive its
    // assignments.
    const auto assignments = region.renderers;
    for (const auto& [instance, playback] : assignments)
        assign (*instance, region, playback, false);
}

//==============================================================================
bool AraTestHost::storeObjects (juce::MemoryBlock& archive, const ARA::ARAStoreObjectsFilter* filter)
{
    // Clears old content first, so a block can be reused without bytes of a longer earlier archive
    // staying at its end. A null filter stores the whole document.
    archive.reset();
    auto& dc = getDocumentController();
    return dc.storeObjectsToArchive (reinterpret_cast<ARA::ARAArchiveWriterHostRef> (&archive), filter);
}

// Restores state into objects that already exist: a test first adds sources and modifications
// whose persistent ids match the archive, unless the filter maps them to others.
bool AraTestHost::restoreObjects (const juce::MemoryBlock& archive, const ARA::ARARestoreObjectsFilter* filter)
{
    const auto guard = edit();
    auto& dc = getDocumentController();
    // The const is cast away only because reader host refs are pointers to a non-const
    // MemoryBlock.
    auto* readerRef = reinterpret_cast<ARA::ARAArchiveReaderHostRef> (const_cast<juce::MemoryBlock*> (&archive));
    return dc.restoreObjectsFromArchive (readerRef, filter);
}

//==============================================================================
const ARA::ARAPlugInExtensionInstance* AraTestHost::bind (juce::AudioPluginInstance& instance, ARA::ARAPlugInInstanceRoleFlags roles)
{
    // JUCE exposes the VST3 component only through a visitor. Just the VST3 callback is
    // overridden, so for an instance of another format result stays null and bind() returns null.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            auto* component = client.getIComponentPtr();
            ARA::IPlugInEntryPoint2* entry = nullptr;
            if (component != nullptr
                && component->queryInterface (ARA::IPlugInEntryPoint2::iid, reinterpret_cast<void**> (&entry)) == Steinberg::kResultOk
                && entry != nullptr)
            {
                // The first flags name the roles this host knows, the second those this instance
                // gets. With only the playback renderer role assigned, the plug-in learns that the
                // other two are left to other instances.
                result = entry->bindToDocumentControllerWithRoles (documentRef, allRoles, assignedRoles);
                // Balances the reference that queryInterface added.
                entry->release();
            }
        }

        ARA::ARADocumentControllerRef documentRef = nullptr;
        ARA::ARAPlugInInstanceRoleFlags assignedRoles = 0;
        const ARA::ARAPlugInExtensionInstance* result = nullptr;
    } visitor;

    // The fields must be filled before getExtensions(), which calls the visitor back before it
    // returns.
    visitor.documentRef = getDocumentController().getRef();
    visitor.assignedRoles = roles;
    instance.getExtensions (visitor);
    return visitor.result;
}

const ARA::ARAPlugInExtensionInstance* AraTestHost::bind (ARA::PlugIn::PlugInExtension& extension, ARA::ARAPlugInInstanceRoleFlags roles)
{
    return extension.bindToARA (getDocumentController().getRef(), allRoles, roles);
}

// Adds or removes one region in one renderer and keeps region.renderers in step. The instance must
// have been bound with the matching role, as the renderer interface used below comes from that
// binding.
void AraTestHost::assign (const ARA::ARAPlugInExtensionInstance& instance, Region& region, bool playback, bool add)
{
    // An instance's two renderers are separate entries, so a region can be in both, and leaving
    // one keeps the other.
    const auto key = std::make_pair (&instance, playback);
    const auto entry = std::find (region.renderers.begin(), region.renderers.end(), key);
    // True when the wanted state already holds: adding with an entry found, or removing with none.
    // A repeated call thus never reaches the plug-in.
    if (add == (entry != region.renderers.end()))
        return; // already in (or not in) that renderer

    const auto regionRef = region.model->getPluginRef();
    if (playback)
        add ? instance.playbackRendererInterface->addPlaybackRegion (instance.playbackRendererRef, regionRef)
            : instance.playbackRendererInterface->removePlaybackRegion (instance.playbackRendererRef, regionRef);
    else
        add ? instance.editorRendererInterface->addPlaybackRegion (instance.editorRendererRef, regionRef)
            : instance.editorRendererInterface->removePlaybackRegion (instance.editorRendererRef, regionRef);

    if (add)
        region.renderers.push_back (key);
    else
        region.renderers.erase (entry);
}

// Region and sequence pointers must be non-null, but either list may be empty and is then sent
// with a count of 0.
void AraTestHost::notifySelection (const ARA::ARAPlugInExtensionInstance& instance, const std::vector<Region*>& regions,
                                   const std::vector<RegionSequence*>& sequences, std::optional<std::pair<double, double>> timeRange)
{
    std::vector<ARA::ARAPlaybackRegionRef> regionRefs;
    for (auto* region : regions)
        regionRefs.push_back (region->model->getPluginRef());
    std::vector<ARA::ARARegionSequenceRef> sequenceRefs;
    for (auto* sequence : sequences)
        sequenceRefs.push_back (sequence->model->getPluginRef());
    ARA::ARAContentTimeRange range {};
    // The pair {1.5, 2.0} selects from 1.5 s to 3.5 s, since the second value is a duration and
    // not an end.
    if (timeRange.has_value())
        range = { timeRange->first, timeRange->second };

    // The struct size tells the plug-in that the fields up to timeRange are filled in. The
    // selection points at local vectors and the local range, so it is valid only during the call
    // below.
    const ARA::ARAViewSelection selection { ARA_IMPLEMENTED_STRUCT_SIZE (ARAViewSelection, timeRange),
                                            (ARA::ARASize) regionRefs.size(),
                                            regionRefs.data(),
                                            (ARA::ARASize) sequenceRefs.size(),
                                            sequenceRefs.data(),
                                            timeRange.has_value() ? &range : nullptr };
    instance.editorViewInterface->notifySelection (instance.editorViewRef, &selection);
}

// An empty list is still sent, with a count of 0, so a test can report that nothing is hidden any
// more.
void AraTestHost::notifyHiddenRegionSequences (const ARA::ARAPlugInExtensionInstance& instance,
                                               const std::vector<RegionSequence*>& sequences)
{
    std::vector<ARA::ARARegionSequenceRef> sequenceRefs;
    for (auto* sequence : sequences)
        sequenceRefs.push_back (sequence->model->getPluginRef());
    instance.editorViewInterface->notifyHideRegionSequences (instance.editorViewRef, (ARA::ARASize) sequenceRefs.size(),
                                                             sequenceRefs.data());
}

// Static, like the other three wrappers, because the assignment is recorded in the region and not
// in the host.
void AraTestHost::addToPlaybackRenderer (const ARA::ARAPlugInExtensionInstance& instance, Region& region)
{
    assign (instance, region, true, true);
}

void AraTestHost::removeFromPlaybackRenderer (const ARA::ARAPlugInExtensionInstance& instance, Region& region)
{
    assign (instance, region, true, false);
}

// Uses the editor renderer's own entry, so it neither needs nor changes a playback assignment of
// the same region.
void AraTestHost::addToEditorRenderer (const ARA::ARAPlugInExtensionInstance& instance, Region& region)
{
    assign (instance, region, false, true);
}

void AraTestHost::removeFromEditorRenderer (const ARA::ARAPlugInExtensionInstance& instance, Region& region)
{
    assign (instance, region, false, false);
}
} // namespace qv_test::ara
