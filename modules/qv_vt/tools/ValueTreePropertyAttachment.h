#pragma once

#include "../parameters/ValueTreeParameter.h"

namespace qv_vt
{
/** Keeps one property of a tree bound to a parameter definition.

    Reads, converts and writes the value, names the undo transactions of its writes
    ("ValueTreePropertyAttachment: " + id) and calls onChange when the property changes,
    including for its own writes, for a property of the same name in a child tree and
    when the tree is re-parented or redirected. Does not own the tree or the undo manager.
    [message thread]
*/
class ValueTreePropertyAttachment : public juce::ValueTree::Listener
{
public:
    /** Writes the default as one undoable step when the tree lacks the property and the
        default is not void. */
    ValueTreePropertyAttachment (juce::ValueTree tree, const ValueTreeParameter& definition,
                                 juce::UndoManager* undoManager);
    ~ValueTreePropertyAttachment() override;

    [[nodiscard]] juce::var getValue() const;
    [[nodiscard]] juce::String getText() const;

    /** With newTransaction, begins a transaction of its own and sets inTransaction while the
        property is written, so that a widget reacting synchronously can join it. */
    void setValue (const juce::var& value, bool newTransaction);
    void setText (const juce::String& text, bool newTransaction);

    /** A user gesture (a drag, a click) as one undo step: with an undo manager, sets
        inTransaction and begins a transaction that the writes until endGesture join. */
    void beginGesture();
    void endGesture();
    [[nodiscard]] bool isInGesture() const noexcept { return inTransaction; }

    std::function<void()> onChange;
    const juce::String transactionName;
    bool inTransaction = false;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;
    void valueTreeParentChanged (juce::ValueTree&) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    juce::ValueTree tree;
    juce::UndoManager* undoManager;
    const juce::Identifier id;
    const ValueTreeParameter definition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreePropertyAttachment)
};
} // namespace qv_vt
