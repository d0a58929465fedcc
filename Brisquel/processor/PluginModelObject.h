#pragma once

#include <Brisquel/processor/ModelTypes.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>

class Analysable;
class AnalysableChunk;
class AnalysableParameter;
class AnalysisManager;
class InstanceController;
class ParameterSection;
class SerialisationManager;
class TransferController;

namespace juce
{
class UndoManager;
}

namespace qv_dsp
{
struct PlayHeadState;
}

namespace qv_gui
{
// The timeline bar's request handler; the timeline bar names it as its nested RequestHandler.
class TimelineBarRequestHandler;
}

/** A node of the model tree, through which the product's model and view objects find each
    other and tell each other about changes.

    Queries travel up: the base version of each query asks the parent, and a root answers
    with the default. Notifications travel down: broadcast() applies a function to every node
    of the tree, root first, depth first, siblings in the order in which they joined.
    Notifications are delivered on the message thread only; one sent from another thread is
    logged as a warning and dropped (the change of the tree itself still takes effect).

    The tree owns nothing: it only records who hangs under whom. Destroying a node moves its
    children up to its parent, in their order.

    Tree changes and notifications belong to the message thread. Queries may be asked on any
    thread; they read only the parent links on their way up.
*/
class PluginModelObject
{
public:
    /** The thread of a subtree that does not live on JUCE's message thread. */
    struct TreeThread
    {
        /** Whether the calling thread is that thread. [any thread] */
        std::function<bool()> isCurrent;
        /** Runs a call later on that thread; calls of one key that still wait collapse into the
            first, calls without a key never do. Calls that can no longer run there are
            destroyed unrun. [any thread] */
        std::function<void (const void* key, std::function<void()> call)> deliver;
    };

    /** With a thread of its own, the node and its subtree live there (see TreeThread); it must
        then hang directly under the root. */
    explicit PluginModelObject (PluginModelObject* parent, std::shared_ptr<const TreeThread> ownThread = {});
    virtual ~PluginModelObject();

    //==============================================================================
    // Queries, notifications and commands, in their fixed order.
    virtual std::shared_ptr<InstanceController> getInstanceController();
    virtual juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables();
    virtual juce::Array<ActivePlaybackRegion> getActivePlaybackRegions();
    virtual juce::Array<ActivePlaybackRegion> getActivePlaybackRegionsOf (std::shared_ptr<Analysable> analysable);
    virtual double getSampleRate();
    virtual qv_dsp::PlayHeadState* getPlayHeadState();
    virtual AnalysisManager* getAnalysisManager();
    virtual std::shared_ptr<juce::UndoManager> getUndoManager();
    virtual std::shared_ptr<TransferController> getTransferController();

    virtual void modelObjectAdded (PluginModelObject* added);
    virtual void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk);
    virtual void chunkGuiContentChanged (std::shared_ptr<AnalysableChunk> chunk);
    virtual void sectionRegionsChanged (Analysable* analysable, juce::Range<double> timeRange);
    virtual void parameterChanged (std::shared_ptr<Analysable> analysable,
                                   const AnalysableParameter& parameter,
                                   const juce::var& newValue,
                                   ParameterChangeSource source);
    virtual void analysablePlaybackRegionChanged();
    virtual void analysisManagerStateChanged (AnalysisManager* manager, bool newResultsStored);
    virtual void sampleRateChanged (double newSampleRate);
    virtual void formatChanged (std::shared_ptr<Analysable> analysable);
    virtual void loopChanged();
    virtual void playbackStateChanged();
    virtual void setEditingMode (EditingMode mode);
    virtual void transferStateChanged();
    virtual qv_gui::TimelineBarRequestHandler* getPlaybackRequestHandler();
    virtual bool togglePlayback();
    virtual int getPluginMode();
    virtual std::shared_ptr<SerialisationManager> getSerialisationManager();

    /** The section named by the "SelectedSectionName" parameter of the first active analysis;
        null without an active analysis or a section of that name. Defined with the analysis
        model (Brisquel/analysis), which callers of it link. */
    [[nodiscard]] const ParameterSection* getSelectedSection();

    //==============================================================================
    /** Moves this node (with its subtree) under a new parent, which may be null. Joining a
        parent is announced with modelObjectAdded; detaching is silent. [message thread] */
    void setParent (PluginModelObject* newParent);

    PluginModelObject* getParent() const noexcept { return parent; }
    const juce::Array<PluginModelObject*>& getChildren() const noexcept { return children; }

    /** Applies the function to every node of the tree that holds this node and lives on this
        node's thread, root first. Nodes that join or leave during the walk: each child list is
        walked as it stood when its node's visit began, skipping children that have left it
        meanwhile. The function must not destroy the node it is given or any node above it.
        [this node's thread] */
    void broadcast (const std::function<void (PluginModelObject*)>& function);

    /** For what every part of the tree must hear: applies the function at once to the nodes of
        the calling thread, and later, on their own threads, to the subtrees that live on a
        thread of their own (for those, calls of one key that still wait collapse into the
        first). The function must hold what it touches by value. [any thread] */
    void broadcastEverywhere (std::function<void (PluginModelObject*)> function, const void* collapseKey = nullptr);

    /** Applies the function to every node below this one, not to this one. [this node's thread] */
    void visitDescendants (const std::function<void (PluginModelObject*)>& function);

    /** The thread of the subtree that holds this node; null for JUCE's message thread. Read
        once on the node's own thread by nodes that hand work over from other threads. */
    [[nodiscard]] std::shared_ptr<const TreeThread> getTreeThread() const;

    /** True on this node's thread: its subtree's own (TreeThread), else JUCE's message thread
        or the thread holding the message-manager lock. */
    [[nodiscard]] bool isOnTreeThread() const;

    /** True on the message thread or on the thread holding the message-manager lock. */
    [[nodiscard]] static bool isOnMessageThread();

    /** isOnMessageThread(); when false, also logs the warning. */
    static bool checkMessageThread();

    /** One line per node of the whole tree, for diagnostics. */
    juce::String getStructureString();

    PluginModelObject* getRoot() noexcept;

protected:
    void addChild (PluginModelObject* child);
    void removeChild (PluginModelObject* child);

private:
    /** Whether the node's thread is the calling one, given its parent's answer. */
    [[nodiscard]] bool isOwnThreadCurrent (bool parentOnThisThread) const;
    /** isOnTreeThread(); when false, also logs the warning. */
    bool checkTreeThread() const;
    static void logThreadWarning();
    void visit (const std::function<void (PluginModelObject*)>& function, bool onThisThread);
    void visitChildren (const std::function<void (PluginModelObject*)>& function, bool onThisThread);
    void visitChildOnItsThread (PluginModelObject* child, const std::function<void (PluginModelObject*)>& function);
    void announceToTree();
    void appendStructure (juce::String& text, int depth);

    const std::shared_ptr<const TreeThread> ownThread;
    PluginModelObject* parent = nullptr;
    // Guards `children` and its version: subtrees of other threads join and leave the root's
    // list on their own threads while JUCE's message thread walks it.
    mutable std::mutex childrenLock;
    juce::Array<PluginModelObject*> children;
    juce::uint32 childListVersion = 0; // bumped by every change of `children`

    JUCE_DECLARE_NON_COPYABLE (PluginModelObject)
};
