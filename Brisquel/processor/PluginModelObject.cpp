#include "PluginModelObject.h"

#include <Brisquel/processor/ModelTypes.h>

#include <qv_util/qv_util.h>

#include <juce_events/juce_events.h>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace
{
juce::String demangledClassName (const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle (type.name(), nullptr, nullptr, &status);
    juce::String result (status == 0 && name != nullptr ? name : type.name());
    std::free (name);
    return result;
}
} // namespace

PluginModelObject::PluginModelObject (PluginModelObject* parentToJoin)
    : parent (parentToJoin)
{
    if (parent == nullptr)
        return;

    parent->addChild (this);
    // Delivered while this node is still being built: it receives the base versions only.
    announceToTree();
}

PluginModelObject::~PluginModelObject()
{
    // The children close the gap: each moves up to this node's parent, in order.
    const auto orphans = children;
    for (auto* child : orphans)
        child->setParent (parent);

    if (parent != nullptr)
        parent->removeChild (this);

    children.clear();
    ++childListVersion;
}

//==============================================================================
std::shared_ptr<InstanceController> PluginModelObject::getInstanceController()
{
    return parent != nullptr ? parent->getInstanceController() : nullptr;
}

juce::Array<std::shared_ptr<Analysable>> PluginModelObject::getActiveAnalysables()
{
    return parent != nullptr ? parent->getActiveAnalysables() : juce::Array<std::shared_ptr<Analysable>> {};
}

juce::Array<ActivePlaybackRegion> PluginModelObject::getActivePlaybackRegions()
{
    return parent != nullptr ? parent->getActivePlaybackRegions() : juce::Array<ActivePlaybackRegion> {};
}

juce::Array<ActivePlaybackRegion> PluginModelObject::getActivePlaybackRegionsOf (std::shared_ptr<Analysable> analysable)
{
    return parent != nullptr ? parent->getActivePlaybackRegionsOf (std::move (analysable))
                             : juce::Array<ActivePlaybackRegion> {};
}

double PluginModelObject::getSampleRate()
{
    return parent != nullptr ? parent->getSampleRate() : 44100.0;
}

qv_dsp::PlayHeadState* PluginModelObject::getPlayHeadState()
{
    return parent != nullptr ? parent->getPlayHeadState() : nullptr;
}

AnalysisManager* PluginModelObject::getAnalysisManager()
{
    return parent != nullptr ? parent->getAnalysisManager() : nullptr;
}

std::shared_ptr<juce::UndoManager> PluginModelObject::getUndoManager()
{
    return parent != nullptr ? parent->getUndoManager() : nullptr;
}

std::shared_ptr<TransferController> PluginModelObject::getTransferController()
{
    return parent != nullptr ? parent->getTransferController() : nullptr;
}

void PluginModelObject::modelObjectAdded (PluginModelObject*) {}
void PluginModelObject::chunkAudioContentChanged (std::shared_ptr<AnalysableChunk>) {}
void PluginModelObject::chunkGuiContentChanged (std::shared_ptr<AnalysableChunk>) {}
void PluginModelObject::sectionRegionsChanged (Analysable*, juce::Range<double>) {}
void PluginModelObject::parameterChanged (std::shared_ptr<Analysable>, const AnalysableParameter&, const juce::var&, ParameterChangeSource) {}
void PluginModelObject::analysablePlaybackRegionChanged() {}
void PluginModelObject::analysisManagerStateChanged (AnalysisManager*, bool) {}
void PluginModelObject::sampleRateChanged (double) {}
void PluginModelObject::formatChanged (std::shared_ptr<Analysable>) {}
void PluginModelObject::loopChanged() {}
void PluginModelObject::playbackStateChanged() {}
void PluginModelObject::setEditingMode (EditingMode) {}
void PluginModelObject::transferStateChanged() {}

qv_gui::TimelineBarRequestHandler* PluginModelObject::getPlaybackRequestHandler()
{
    return parent != nullptr ? parent->getPlaybackRequestHandler() : nullptr;
}

bool PluginModelObject::togglePlayback()
{
    return parent != nullptr && parent->togglePlayback();
}

int PluginModelObject::getPluginMode()
{
    return parent != nullptr ? parent->getPluginMode() : pluginModeNone;
}

std::shared_ptr<SerialisationManager> PluginModelObject::getSerialisationManager()
{
    return parent != nullptr ? parent->getSerialisationManager() : nullptr;
}

PluginModelObject::LaterDelivery PluginModelObject::getLaterDelivery()
{
    return parent != nullptr ? parent->getLaterDelivery() : LaterDelivery {};
}

//==============================================================================
void PluginModelObject::setParent (PluginModelObject* newParent)
{
    if (parent != nullptr)
        parent->removeChild (this);

    parent = newParent;

    if (parent != nullptr)
    {
        parent->addChild (this);
        announceToTree();
    }
}

void PluginModelObject::addChild (PluginModelObject* child)
{
    if (children.contains (child))
        return;
    children.add (child);
    ++childListVersion;
}

void PluginModelObject::removeChild (PluginModelObject* child)
{
    children.removeAllInstancesOf (child);
    ++childListVersion;
}

void PluginModelObject::announceToTree()
{
    auto* added = this;
    broadcast ([added] (PluginModelObject* node) { node->modelObjectAdded (added); });
}

PluginModelObject* PluginModelObject::getRoot() noexcept
{
    auto* node = this;
    while (node->parent != nullptr)
        node = node->parent;
    return node;
}

void PluginModelObject::broadcast (const std::function<void (PluginModelObject*)>& function)
{
    if (! checkMessageThread())
        return;
    getRoot()->visit (function);
}

void PluginModelObject::visit (const std::function<void (PluginModelObject*)>& function)
{
    function (this);
    visitDescendants (function);
}

void PluginModelObject::visitDescendants (const std::function<void (PluginModelObject*)>& function)
{
    if (! checkMessageThread())
        return;

    if (children.isEmpty())
        return;

    // Walk the list as it stands now; a child that left meanwhile (possibly destroyed) is
    // skipped, which costs a search only after the list has changed.
    const auto snapshot = children;
    const auto version = childListVersion;
    for (auto* child : snapshot)
    {
        if (childListVersion != version && ! children.contains (child))
            continue;
        child->visit (function);
    }
}

bool PluginModelObject::checkMessageThread()
{
    auto* manager = juce::MessageManager::getInstance();
    if (manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager())
        return true;

    qv_util::logWarning ("PluginModelObject::checkMessageThread() - Warning: PluginModelObject notifications should always be sent from the message thread.");
    return false;
}

juce::String PluginModelObject::getStructureString()
{
    juce::String text;
    getRoot()->appendStructure (text, 0);
    return text;
}

void PluginModelObject::appendStructure (juce::String& text, int depth)
{
    if (depth > 0)
        text << juce::String::repeatedString ("   ", depth) << juce::String::fromUTF8 ("\xe2\x94\x9c\xe2\x94\x80 ");
    text << demangledClassName (typeid (*this)) << " ("
         << juce::String::toHexString ((juce::pointer_sized_int) this) << ")\n";

    for (auto* child : children)
        child->appendStructure (text, depth + 1);
}
