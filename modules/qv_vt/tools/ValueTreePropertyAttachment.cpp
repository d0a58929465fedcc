/*
 * Binds one property of a tree to a definition that supplies its id, default and text conversion.
 * All writes, the default and text included, pass through setValue, which decides about
 * transactions and undo recording. The tree then notifies this object as a listener, and onChange
 * runs before setValue returns. The public inTransaction flag tells such a callback whether it may
 * join the step being recorded.
 */
#include "ValueTreePropertyAttachment.h"

namespace qv_vt
{
ValueTreePropertyAttachment::ValueTreePropertyAttachment (juce::ValueTree treeToUse,
                                                          const ValueTreeParameter& definitionToUse,
                                                          juce::UndoManager* undoManagerToUse)
    : transactionName ("ValueTreePropertyAttachment: " + definitionToUse.id.toString()),
      tree (std::move (treeToUse)),
      undoManager (undoManagerToUse),
      id (definitionToUse.id),
      definition (definitionToUse)
{
    tree.addListener (this);

    // A present property is kept even when its value is void: only a missing one is filled.
    if (! tree.hasProperty (id) && ! definition.defaultValue.isVoid())
        setValue (definition.defaultValue, true);
}

ValueTreePropertyAttachment::~ValueTreePropertyAttachment()
{
    tree.removeListener (this);
}

juce::var ValueTreePropertyAttachment::getValue() const
{
    // The default stands in only for a missing property; one that is present but void is returned
    // as void.
    return tree.hasProperty (id) ? tree.getProperty (id) : definition.defaultValue;
}

juce::String ValueTreePropertyAttachment::getText() const
{
    return definition.convertToText (getValue());
}

void ValueTreePropertyAttachment::setValue (const juce::var& value, bool newTransaction)
{
    // Without a new transaction the flag is left as it was, so a write inside a gesture does not
    // end the gesture.
    const bool beganTransaction = newTransaction && undoManager != nullptr;
    if (beganTransaction)
    {
        inTransaction = true;
        undoManager->beginNewTransaction (transactionName);
    }

    // A write made while the undo manager replays history must not become history itself.
    const bool recordable = undoManager != nullptr && ! undoManager->isPerformingUndoRedo();
    tree.setProperty (id, value, recordable ? undoManager : nullptr);

    // Lowered only after setProperty has run the listeners, which need to see it raised.
    if (beganTransaction)
        inTransaction = false;
}

void ValueTreePropertyAttachment::beginGesture()
{
    if (undoManager == nullptr)
        return;

    // Stays raised across calls until endGesture; writes made meanwhile without a new transaction
    // collect under the one begun here.
    inTransaction = true;
    undoManager->beginNewTransaction (transactionName);
}

void ValueTreePropertyAttachment::endGesture()
{
    if (undoManager != nullptr)
        inTransaction = false;
}

void ValueTreePropertyAttachment::setText (const juce::String& text, bool newTransaction)
{
    setValue (definition.convertFromText (text), newTransaction);
}

void ValueTreePropertyAttachment::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The changed tree is not compared, so the same property on any descendant also counts.
    if (property == id && onChange)
        onChange();
}

void ValueTreePropertyAttachment::valueTreeParentChanged (juce::ValueTree&)
{
    if (onChange)
        onChange();
}

void ValueTreePropertyAttachment::valueTreeRedirected (juce::ValueTree&)
{
    if (onChange)
        onChange();
}
} // namespace qv_vt
