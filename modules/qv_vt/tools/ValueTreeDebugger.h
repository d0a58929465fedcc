#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qv_vt
{
/** A listener that follows one tree and reacts to none of its changes: a place to put a
    breakpoint while debugging who changes a tree. */
class ValueTreeDebugger : public juce::ValueTree::Listener
{
public:
    explicit ValueTreeDebugger (int tag);
    ~ValueTreeDebugger() override;

    void setSource (juce::ValueTree newTree);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

private:
    int tag;
    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeDebugger)
};
} // namespace qv_vt
