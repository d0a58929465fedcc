#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <mutex>
#include <optional>
#include <string>

/** A value tree's XML text (toXmlString, as UTF-8), made when asked and kept until the tree
    or any tree below it changes, or the watched tree object is pointed at another tree: a
    store that finds the tree as it was does not write it again. The tree changes on its own
    thread; the text may be asked for on another (a host that stores a plug-in's state there). */
class KeptTreeXml : private juce::ValueTree::Listener
{
public:
    /** Watches `tree`, which must outlive this. */
    explicit KeptTreeXml (juce::ValueTree& tree);
    ~KeptTreeXml() override;

    [[nodiscard]] std::string get();

private:
    void forget();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { forget(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { forget(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { forget(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { forget(); }
    void valueTreeRedirected (juce::ValueTree&) override { forget(); }

    juce::ValueTree& tree;
    std::mutex lock;
    std::optional<std::string> text;

    JUCE_DECLARE_NON_COPYABLE (KeptTreeXml)
};
