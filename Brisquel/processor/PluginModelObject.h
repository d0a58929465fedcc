#pragma once

#include <Brisquel/processor/ModelTypes.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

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
    explicit PluginModelObject (PluginModelObject* parent);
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

    /** Hands work from another thread to the thread on which the tree is edited and notified. */
    using LaterDelivery = std::function<void (std::function<void()>)>;
    /** The tree's later delivery: empty for JUCE's message thread (the default); an ARA
        controller's goes to its host's thread. Asked once, on the tree's thread, by nodes that
        announce results from other threads. */
    virtual LaterDelivery getLaterDelivery();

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

    /** Applies the function to every node of the tree that holds this node, root first.
        Nodes that join or leave during the walk: each child list is walked as it stood when
        its node's visit began, skipping children that have left it meanwhile. The function
        must not destroy the node it is given or any node above it. [message thread] */
    void broadcast (const std::function<void (PluginModelObject*)>& function);

    /** Applies the function to every node below this one, not to this one. [message thread] */
    void visitDescendants (const std::function<void (PluginModelObject*)>& function);

    /** True on the message thread or on the thread holding the message-manager lock;
        otherwise logs the warning and gives false. */
    static bool checkMessageThread();

    /** One line per node of the whole tree, for diagnostics. */
    juce::String getStructureString();

    PluginModelObject* getRoot() noexcept;

protected:
    void addChild (PluginModelObject* child);
    void removeChild (PluginModelObject* child);

private:
    void visit (const std::function<void (PluginModelObject*)>& function);
    void announceToTree();
    void appendStructure (juce::String& text, int depth);

    PluginModelObject* parent = nullptr;
    juce::Array<PluginModelObject*> children;
    juce::uint32 childListVersion = 0; // bumped by every change of `children`

    JUCE_DECLARE_NON_COPYABLE (PluginModelObject)
};
