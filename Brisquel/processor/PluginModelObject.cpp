/*
 * Links model objects into a tree, passes queries up it and notifications down it. A query climbs
 * through the virtual methods until an ancestor overrides it or the root's default is returned. A
 * broadcast climbs to the root first and then walks down, entering only nodes that live on the
 * calling thread; broadcastEverywhere also queues the call for subtrees of other threads. The
 * child lists are copied under a lock and walked without it, so a notified node may change the
 * tree.
 */
#include "PluginModelObject.h"

#include <Brisquel/processor/ModelTypes.h>

#include <qv_util/qv_util.h>

#include <juce_events/juce_events.h>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>
#include <vector>

namespace
{
juce::String demangledClassName (const std::type_info& type)
{
    int status = 0;
    // The demangler allocates the name with malloc, so it is released with free, which accepts
    // null as well. If demangling fails, the raw type name is used.
    char* name = abi::__cxa_demangle (type.name(), nullptr, nullptr, &status);
    juce::String result (status == 0 && name != nullptr ? name : type.name());
    std::free (name);
    return result;
}
} // namespace

PluginModelObject::PluginModelObject (PluginModelObject* parentToJoin, std::shared_ptr<const TreeThread> thread)
    : ownThread (std::move (thread)), parent (parentToJoin)
{
    if (parent == nullptr)
        return;

    // The node has to be in the parent's list before the announcement, since the walk from the
    // root finds it only there.
    parent->addChild (this);
    // Delivered while this node is still being built: it receives the base versions only.
    announceToTree();
}

PluginModelObject::~PluginModelObject()
{
    // The children close the gap: each moves up to this node's parent, in order.
    juce::Array<PluginModelObject*> orphans;
    {
        // Works on a copy because setParent() calls removeChild() on this node, which changes the
        // list and takes the same non-recursive mutex.
        const std::lock_guard lock (childrenLock);
        orphans = children;
    }
    // Children are appended behind the parent's present ones: with [A, this, B] above and [C, D]
    // below, the parent ends with [A, B, C, D]. This node is still listed while they move, so
    // their announcements reach it too, in the base versions only. Without a parent, each child
    // becomes a root of its own.
    for (auto* child : orphans)
        child->setParent (parent);

    if (parent != nullptr)
        parent->removeChild (this);

    const std::lock_guard lock (childrenLock);
    children.clear();
    ++childListVersion;
}

//==============================================================================
std::shared_ptr<InstanceController> PluginModelObject::getInstanceController()
{
    // The parent is asked through its virtual method, so the nearest ancestor with an override
    // answers. The other queries below climb in the same way.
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
    // The fixed rate is returned only when no ancestor overrides the query; it does not mean that
    // a rate has been set.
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

// The notifications do nothing here and do not forward. The broadcast walk calls each node itself,
// so an override that passed the call on to its children would deliver it to them twice.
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

std::shared_ptr<const PluginModelObject::TreeThread> PluginModelObject::getTreeThread() const
{
    // The search starts at this node and the nearest thread wins, so a whole subtree inherits the
    // thread of its top node.
    for (auto* node = this; node != nullptr; node = node->parent)
        if (node->ownThread != nullptr)
            return node->ownThread;
    return nullptr;
}

bool PluginModelObject::isOnTreeThread() const
{
    const auto thread = getTreeThread();
    return thread != nullptr ? thread->isCurrent() : isOnMessageThread();
}

bool PluginModelObject::isOwnThreadCurrent (bool parentOnThisThread) const
{
    // Used on the way down, where the parent's answer is already known, so no climb to the root is
    // needed for each child.
    return ownThread != nullptr ? ownThread->isCurrent() : parentOnThisThread;
}

//==============================================================================
void PluginModelObject::setParent (PluginModelObject* newParent)
{
    // Leaves the old parent before joining the new one, so the node is not in two lists at once.
    // Passing the current parent again moves the node to the end of the list and announces it
    // anew.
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
    const std::lock_guard lock (childrenLock);
    // A child already listed keeps its place, and the version stays as it was.
    if (children.contains (child))
        return;
    children.add (child);
    ++childListVersion;
}

void PluginModelObject::removeChild (PluginModelObject* child)
{
    const std::lock_guard lock (childrenLock);
    children.removeAllInstancesOf (child);
    // Raised even if the child was not listed; that only costs a running walk an extra search.
    ++childListVersion;
}

void PluginModelObject::announceToTree()
{
    auto* added = this;
    // One call names the top node only. When a subtree moves, its descendants are not announced
    // one by one, so a receiver that needs them must look below the added node.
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
    if (! checkTreeThread())
        return;
    // The check above concerns this node's thread, while the walk starts at the root, which may
    // live on another. In that case the root itself is skipped and only its child subtrees of the
    // calling thread are visited.
    auto* root = getRoot();
    root->visit (function, root->isOnTreeThread());
}

void PluginModelObject::broadcastEverywhere (std::function<void (PluginModelObject*)> function, const void* collapseKey)
{
    auto* root = getRoot();
    root->visit (function, root->isOnTreeThread());

    // A subtree of another thread leaves the root only on that thread, and what its thread
    // delivers ends with it: the call finds it still there, or does not run.
    std::vector<std::pair<PluginModelObject*, std::shared_ptr<const TreeThread>>> others;
    {
        const std::lock_guard lock (root->childrenLock);
        for (auto* child : root->children)
            if (child->ownThread != nullptr && ! child->ownThread->isCurrent())
                others.emplace_back (child, child->ownThread);
    }
    // Handed over after the lock is released, because the delivered call takes it again. The root
    // is captured as a plain pointer and must outlive calls that still wait.
    for (const auto& [child, thread] : others)
        thread->deliver (collapseKey, [root, child = child, function] { root->visitChildOnItsThread (child, function); });
}

void PluginModelObject::visitChildOnItsThread (PluginModelObject* child, const std::function<void (PluginModelObject*)>& function)
{
    {
        const std::lock_guard lock (childrenLock);
        // The list is searched by address first, so the child is dereferenced only if it is still
        // there.
        if (! children.contains (child) || ! child->isOwnThreadCurrent (false))
            return;
    }
    child->visit (function, true);
}

void PluginModelObject::visit (const std::function<void (PluginModelObject*)>& function, bool onThisThread)
{
    // The node comes before its children, which gives the root-first, depth-first order.
    if (onThisThread)
        function (this);
    visitChildren (function, onThisThread);
}

void PluginModelObject::visitDescendants (const std::function<void (PluginModelObject*)>& function)
{
    if (checkTreeThread())
        visitChildren (function, true);
}

void PluginModelObject::visitChildren (const std::function<void (PluginModelObject*)>& function, bool onThisThread)
{
    // Only the root's list is shared between threads: below a node of another thread nothing
    // is this thread's to read.
    if (! onThisThread && parent != nullptr)
        return;

    // Walk the list as it stands now; a child that left meanwhile (possibly destroyed) is
    // skipped, which costs a search only after the list has changed. A child of another thread
    // is left to that thread.
    std::vector<PluginModelObject*> snapshot;
    juce::uint32 version = 0;
    {
        const std::lock_guard lock (childrenLock);
        snapshot.reserve ((size_t) children.size());
        for (auto* child : children)
            if (child->isOwnThreadCurrent (onThisThread))
                snapshot.push_back (child);
        // Read under the same lock as the copy, so the number belongs to exactly this state of the
        // list.
        version = childListVersion;
    }
    for (auto* child : snapshot)
    {
        {
            const std::lock_guard lock (childrenLock);
            // Example: the list is [A, B, C] and A's callback removes B and adds D. The version
            // has changed, so B is searched for, not found and skipped; C is found and visited; D
            // is not in the copy and is not visited.
            if (childListVersion != version && ! children.contains (child))
                continue;
        }
        // Called without the lock, since the function may add or remove children here. The flag is
        // true because the copy holds only children of the calling thread.
        child->visit (function, true);
    }
}

bool PluginModelObject::checkTreeThread() const
{
    const auto thread = getTreeThread();
    if (thread == nullptr)
        return checkMessageThread();
    if (thread->isCurrent())
        return true;
    logThreadWarning();
    return false;
}

bool PluginModelObject::checkMessageThread()
{
    // Creates the message manager if there is none, because the test below does not. JUCE takes
    // the thread that creates it as the message thread.
    juce::MessageManager::getInstance();
    if (isOnMessageThread())
        return true;
    logThreadWarning();
    return false;
}

void PluginModelObject::logThreadWarning()
{
    qv_util::logWarning ("PluginModelObject::checkMessageThread() - Warning: PluginModelObject notifications should always be sent from the message thread.");
}

bool PluginModelObject::isOnMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager no thread counts as the message thread.
    return manager != nullptr && (manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager());
}

juce::String PluginModelObject::getStructureString()
{
    juce::String text;
    getRoot()->appendStructure (text, 0);
    return text;
}

void PluginModelObject::appendStructure (juce::String& text, int depth)
{
    // The root gets no prefix; a node at depth 2 is indented by two steps before its branch mark.
    if (depth > 0)
        text << juce::String::repeatedString ("   ", depth) << juce::String::fromUTF8 ("\xe2\x94\x9c\xe2\x94\x80 ");
    // The object is polymorphic, so typeid yields its actual class and not this base.
    text << demangledClassName (typeid (*this)) << " ("
         << juce::String::toHexString ((juce::pointer_sized_int) this) << ")\n";

    for (auto* child : children)
        child->appendStructure (text, depth + 1);
}
