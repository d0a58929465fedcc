#include <Brisquel/processor/PluginModelObject.h>

#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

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
    Node (const juce::String& nodeName, PluginModelObject* parent, Journal* j = nullptr)
        : PluginModelObject (parent), name (nodeName), journal (j)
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
