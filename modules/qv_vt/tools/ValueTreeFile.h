#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace qv_vt
{
/** Mirrors a tree into a file in JUCE's ValueTree stream format (no header, no version).

    Loads the file at construction; a change of the tree is written at the next tick of a
    5000 ms timer; at a tick without a pending change, a file changed by someone else is
    loaded into the tree. An own pending change wins over a change on disk. Destruction
    writes a pending change. Failures are silent: the tree or the file is left as it was.
    [message thread]
*/
class ValueTreeFile : private juce::ValueTree::Listener,
                      private juce::Timer
{
public:
    static constexpr int periodMs = 5000;

    ValueTreeFile (juce::File file, juce::ValueTree tree);
    ~ValueTreeFile() override;

    /** Writes the file at once (unless a load is running); a pending change stays pending. */
    void saveNow();

private:
    friend struct ValueTreeFileTestAccess;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;
    void timerCallback() override;

    void markDirty();
    void writeFile();
    void loadFrom (const juce::ValueTree& source);

    juce::File file;
    juce::ValueTree tree;
    juce::int64 lastModificationTime = 0;
    juce::int64 lastSize = 0;
    bool loading = false;
    bool saving = false;
    bool dirty = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeFile)
};
} // namespace qv_vt
