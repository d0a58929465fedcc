#include <Brisquel/processor/PluginModelObject.h>

#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
// A node that records every announcement it receives, into a log shared by the tree. The
// joining node is named when the log is read: during its own announcement it is not yet
// fully built.
class Node;
struct Journal
{
    std::vector<std::pair<juce::String, PluginModelObject*>> received;
    juce::String text() const;
    void clear() { received.clear(); }
};

class Node : public PluginModelObject
{
public:
    Node (const juce::String& nodeName, PluginModelObject* parent, Journal* j = nullptr,
          std::shared_ptr<const TreeThread> ownThread = {})
        : PluginModelObject (parent, std::move (ownThread)), name (nodeName), journal (j)
    {
    }

    void modelObjectAdded (PluginModelObject* added) override
    {
        if (journal != nullptr)
            journal->received.emplace_back (name, added);
    }

    const juce::String name;
    Journal* journal;
};

juce::String Journal::text() const
{
    juce::StringArray lines;
    for (const auto& [receiver, added] : received)
    {
        auto* n = dynamic_cast<Node*> (added);
        lines.add (receiver + "<-" + (n != nullptr ? n->name : juce::String ("?")));
    }
    return lines.joinIntoString (" ");
}

// Answers the sample rate for everything below it.
class RateNode : public Node
{
public:
    using Node::Node;
    double getSampleRate() override { return 96000.0; }
};

juce::String childNames (const PluginModelObject& node)
{
    juce::StringArray names;
    for (auto* child : node.getChildren())
        names.add (dynamic_cast<Node*> (child)->name);
    return names.joinIntoString (",");
}

juce::StringArray visitOrder (PluginModelObject& from)
{
    juce::StringArray order;
    from.broadcast ([&order] (PluginModelObject* n) { order.add (dynamic_cast<Node*> (n)->name); });
    return order;
}
} // namespace

TEST (PluginModelObject, loneRootAnswersDefaults)
{
    Node root ("root", nullptr);
    EXPECT_EQ (root.getSampleRate(), 44100.0);
    EXPECT_EQ (root.getPluginMode(), 0);
    EXPECT_EQ (root.getPlayHeadState(), nullptr);
    EXPECT_EQ (root.getAnalysisManager(), nullptr);
    EXPECT_EQ (root.getPlaybackRequestHandler(), nullptr);
    EXPECT_EQ (root.getInstanceController(), nullptr);
    EXPECT_EQ (root.getUndoManager(), nullptr);
    EXPECT_EQ (root.getTransferController(), nullptr);
    EXPECT_EQ (root.getSerialisationManager(), nullptr);
    EXPECT_TRUE (root.getActiveAnalysables().isEmpty());
    EXPECT_TRUE (root.getActivePlaybackRegions().isEmpty());
    EXPECT_TRUE (root.getActivePlaybackRegionsOf (nullptr).isEmpty());
    EXPECT_FALSE (root.togglePlayback());
}

TEST (PluginModelObject, queriesTravelUpToTheFirstOverride)
{
    Node root ("root", nullptr);
    RateNode controller ("controller", &root);
    Node processor ("processor", &controller);
    Node editor ("editor", &processor);
    EXPECT_EQ (editor.getSampleRate(), 96000.0);
    EXPECT_EQ (root.getSampleRate(), 44100.0);
}

TEST (PluginModelObject, joiningIsAnnouncedToTheWholeTree)
{
    Journal j;
    Node root ("root", nullptr, &j);
    Node a ("a", &root, &j);
    Node b ("b", &root, &j);
    // a new node receives only the base version of its own announcement
    EXPECT_EQ (j.text(), "root<-a root<-b a<-b");
    EXPECT_EQ (childNames (root), "a,b");

    // setting the same parent again moves the node to the end and announces it again
    j.clear();
    a.setParent (&root);
    EXPECT_EQ (childNames (root), "b,a");
    EXPECT_EQ (j.text(), "root<-a b<-a a<-a");
}

TEST (PluginModelObject, detachingTakesTheSubtreeSilently)
{
    Journal j;
    Node root ("root", nullptr, &j);
    Node branch ("branch", &root, &j);
    Node leaf ("leaf", &branch, &j);
    j.clear();

    branch.setParent (nullptr);
    EXPECT_TRUE (j.received.empty());
    EXPECT_EQ (childNames (root), "");
    EXPECT_EQ (visitOrder (leaf), (juce::StringArray { "branch", "leaf" }));
}

TEST (PluginModelObject, destroyedNodeHandsItsChildrenToItsParent)
{
    Journal j;
    Node root ("root", nullptr, &j);
    Node existing ("existing", &root, &j);
    auto middle = std::make_unique<Node> ("middle", &root, &j);
    Node c1 ("c1", middle.get(), &j);
    Node c2 ("c2", middle.get(), &j);
    Node c3 ("c3", middle.get(), &j);
    Node grandchild ("g", &c2, &j);
    j.clear();

    middle.reset();
    EXPECT_EQ (childNames (root), "existing,c1,c2,c3");
    EXPECT_EQ (c2.getParent(), &root);
    EXPECT_EQ (childNames (c2), "g");
    // three announcements, each delivered from the root to every node that remains; the
    // children not yet moved are still reached through what is left of the dying node
    EXPECT_EQ (j.text(),
               "root<-c1 existing<-c1 c2<-c1 g<-c1 c3<-c1 c1<-c1 "
               "root<-c2 existing<-c2 c3<-c2 c1<-c2 c2<-c2 g<-c2 "
               "root<-c3 existing<-c3 c1<-c3 c2<-c3 g<-c3 c3<-c3");
}

TEST (PluginModelObject, destroyedRootLeavesItsChildrenAsRoots)
{
    Journal j;
    auto root = std::make_unique<Node> ("root", nullptr, &j);
    Node a ("a", root.get(), &j);
    Node b ("b", root.get(), &j);
    j.clear();

    root.reset();
    EXPECT_EQ (a.getParent(), nullptr);
    EXPECT_EQ (b.getParent(), nullptr);
    EXPECT_TRUE (j.received.empty());
}

TEST (PluginModelObject, broadcastIsDepthFirstFromTheRoot)
{
    Node root ("root", nullptr);
    Node a ("a", &root);
    Node a1 ("a1", &a);
    Node b ("b", &root);
    Node a2 ("a2", &a);
    EXPECT_EQ (visitOrder (a2), (juce::StringArray { "root", "a", "a1", "a2", "b" }));

    juce::StringArray below;
    a.visitDescendants ([&below] (PluginModelObject* n) { below.add (dynamic_cast<Node*> (n)->name); });
    EXPECT_EQ (below, (juce::StringArray { "a1", "a2" }));
}

TEST (PluginModelObject, broadcastSurvivesTreeChangesMadeByTheFunction)
{
    Node root ("root", nullptr);
    Node a ("a", &root);
    auto b = std::make_unique<Node> ("b", &root);
    Node c ("c", &root);
    std::unique_ptr<Node> late;

    juce::StringArray order;
    root.broadcast ([&] (PluginModelObject* n) {
        auto* node = dynamic_cast<Node*> (n);
        order.add (node->name);
        if (node == &a)
        {
            late = std::make_unique<Node> ("late", &root); // a new sibling joins
            b.reset();                                     // and one not yet visited goes away
        }
    });
    // the destroyed sibling is skipped; the walk uses the list as it stood
    EXPECT_EQ (order.joinIntoString (","), "root,a,c");
    EXPECT_EQ (childNames (root), "a,c,late");
}

TEST (PluginModelObject, notificationsFromAnotherThreadAreDroppedButTreeChangesStay)
{
    auto logger = qv_util::Logger::create ("TreeThreads");
    Journal j;
    Node root ("root", nullptr, &j);
    Node a ("a", &root, &j);
    std::unique_ptr<Node> fromThread;
    int visited = 0;

    std::thread worker ([&] {
        root.broadcast ([&visited] (PluginModelObject*) { ++visited; });
        fromThread = std::make_unique<Node> ("t", &a, &j); // joins, but is not announced
    });
    worker.join();
    qv_util::flushLog();

    EXPECT_EQ (visited, 0);
    EXPECT_EQ (childNames (a), "t");
    EXPECT_EQ (j.text(), "root<-a");

    const auto log = qv_util::getLogFolder().getChildFile ("TreeThreads.log").loadFileAsString();
    const juce::String warning ("PluginModelObject::checkMessageThread() - Warning: PluginModelObject notifications should always be sent from the message thread.");
    ASSERT_TRUE (qv_util::isLogLevelEnabled (qv_util::logLevelWarning));
    int count = 0;
    for (auto pos = log.indexOf (warning); pos >= 0; pos = log.indexOf (pos + 1, warning))
        ++count;
    EXPECT_EQ (count, 2) << log; // one per attempt: the broadcast and the announcement
}

namespace
{
/** A thread of its own for a subtree, as an ARA host's: it runs what it is given, and keeps
    what the tree delivers to it until asked to run it (the host's next call). */
class OtherThread
{
public:
    OtherThread() : thread ([this] { loop(); }) {}

    ~OtherThread()
    {
        run ([this] { stopping = true; });
        thread.join();
    }

    /** Runs the function there and waits for it. */
    void run (std::function<void()> function)
    {
        bool done = false;
        {
            const std::lock_guard lock (mutex);
            tasks.push_back ([&] {
                function();
                const std::lock_guard l (mutex);
                done = true;
                wake.notify_all();
            });
        }
        wake.notify_all();
        std::unique_lock lock (mutex);
        wake.wait (lock, [&] { return done; });
    }

    /** What the tree sees of it. */
    std::shared_ptr<const PluginModelObject::TreeThread> treeThread()
    {
        PluginModelObject::TreeThread t;
        t.isCurrent = [this] { return std::this_thread::get_id() == thread.get_id(); };
        t.deliver = [this] (const void* key, std::function<void()> call)
        {
            const std::lock_guard lock (mutex);
            for (const auto& waiting : delivered)
                if (key != nullptr && waiting.first == key)
                    return;
            delivered.emplace_back (key, std::move (call));
        };
        return std::make_shared<const PluginModelObject::TreeThread> (std::move (t));
    }

    /** Runs there what was delivered meanwhile. */
    void runDelivered()
    {
        run ([this] {
            std::deque<std::pair<const void*, std::function<void()>>> due;
            {
                const std::lock_guard lock (mutex);
                due.swap (delivered);
            }
            for (auto& call : due)
                call.second();
        });
    }

private:
    void loop()
    {
        while (! stopping)
        {
            std::function<void()> task;
            {
                std::unique_lock lock (mutex);
                wake.wait (lock, [this] { return ! tasks.empty(); });
                task = std::move (tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::deque<std::pair<const void*, std::function<void()>>> delivered;
    bool stopping = false;
    std::thread thread;
};
} // namespace

// A subtree that lives on a thread of its own (an ARA document on its host's thread) is walked
// only there; what every part must hear reaches it there later, collapsed per key, and not at
// all once it has gone.
TEST (PluginModelObject, aSubtreeOfAnotherThreadIsWalkedOnlyOnItsThread)
{
    OtherThread host;
    Node root ("root", nullptr);
    Node local ("local", &root);
    std::unique_ptr<Node> document, clip;
    host.run ([&] {
        document = std::make_unique<Node> ("document", &root, nullptr, host.treeThread());
        clip = std::make_unique<Node> ("clip", document.get());
    });

    EXPECT_EQ (visitOrder (root).joinIntoString (","), "root,local");
    juce::StringArray onHost;
    host.run ([&] { onHost = visitOrder (*clip); });
    EXPECT_EQ (onHost.joinIntoString (","), "document,clip");
    EXPECT_EQ (visitOrder (*clip).size(), 0); // not on the document's thread: dropped

    juce::StringArray heard;
    std::mutex heardLock;
    const auto hear = [&heard, &heardLock] (PluginModelObject* n)
    {
        const std::lock_guard lock (heardLock);
        heard.add (dynamic_cast<Node*> (n)->name);
    };
    static const char key = 0;
    root.broadcastEverywhere (hear, &key);
    root.broadcastEverywhere (hear, &key);
    EXPECT_EQ (heard.joinIntoString (","), "root,local,root,local");
    heard.clear();
    host.runDelivered();
    EXPECT_EQ (heard.joinIntoString (","), "document,clip"); // once: the second waited and collapsed

    heard.clear();
    root.broadcastEverywhere (hear);
    host.run ([&] { clip.reset(); document.reset(); });
    host.runDelivered();
    EXPECT_EQ (heard.joinIntoString (","), "root,local");
}

TEST (PluginModelObject, structureStringDrawsTheTree)
{
    Node root ("root", nullptr);
    Node child ("child", &root);
    RateNode grandchild ("grandchild", &child);

    const auto hex = [] (const void* p) { return juce::String::toHexString ((juce::pointer_sized_int) p); };
    const auto mark = juce::String::fromUTF8 ("\xe2\x94\x9c\xe2\x94\x80 ");
    const juce::String ns ("(anonymous namespace)::");
    const auto expected = ns + "Node (" + hex (&root) + ")\n"
                          + "   " + mark + ns + "Node (" + hex (&child) + ")\n"
                          + "      " + mark + ns + "RateNode (" + hex (&grandchild) + ")\n";
    EXPECT_EQ (grandchild.getStructureString(), expected);
}
