#include "DualTreePresetManager.h"

#include <limits>

namespace qv_plugin
{
DualTreePresetManager::DualTreePresetManager (juce::AudioProcessorValueTreeState& main,
                                              juce::AudioProcessorValueTreeState& second, juce::UndoManager* undo,
                                              juce::File folder, std::unique_ptr<ParameterIdRenamer> r)
    : PresetManager (std::move (folder), second.state, undo, ".QV"),
      mainState (main), secondState (second), renamer (std::move (r)),
      defaultMainTree (main.state.createCopy()), defaultSecondTree (second.state.createCopy())
{
}

namespace
{
// The loaded content goes into the states' own trees rather than replacing them, so the
// second tree the manager listens to and keeps the preset location in stays the one the
// plug-in holds; each state reconnects its parameters as the children arrive.
void takeOver (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& content)
{
    state.state.copyPropertiesAndChildrenFrom (content, nullptr);
}
} // namespace

void DualTreePresetManager::restoreDefaultState()
{
    takeOver (mainState, defaultMainTree.createCopy());
    takeOver (secondState, defaultSecondTree.createCopy());
}

bool DualTreePresetManager::getStateData (juce::MemoryBlock& data)
{
    juce::XmlElement main ("main");
    for (auto* state : { &mainState, &secondState })
        if (auto xml = state->copyState().createXml())
            main.addChildElement (xml.release());
    juce::AudioProcessor::copyXmlToBinary (main, data);
    return main.getNumChildElements() == 2;
}

bool DualTreePresetManager::loadStateData (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    // Both states must be there: applying half a preset would leave one state empty.
    if (xml == nullptr || xml->getNumChildElements() < 2)
        return false;
    applyLoadedXml (*xml);
    return true;
}

void DualTreePresetManager::applyLoadedXml (const juce::XmlElement& xml)
{
    auto treeOf = [&xml] (int index)
    {
        const auto* child = xml.getChildElement (index);
        return child != nullptr ? juce::ValueTree::fromXml (*child) : juce::ValueTree();
    };
    auto loadedMain = treeOf (0);
    auto loadedSecond = treeOf (1);

    if (renamer != nullptr)
    {
        renamer->apply (loadedMain);
        renamer->apply (loadedSecond);
    }

    if (isLoadingPreset)
    {
        static const juce::Identifier idProperty ("id"), valueProperty ("value");
        for (const auto& kept : keptParameters)
        {
            auto& loaded = kept.inSecondState ? loadedSecond : loadedMain;
            // The state's own tree learns parameter changes only on its timer; a copy is
            // brought up to date first.
            const auto current = (kept.inSecondState ? secondState : mainState).copyState().getChildWithProperty (idProperty, kept.id);
            if (! current.isValid() || ! loaded.isValid())
                continue;
            auto target = loaded.getChildWithProperty (idProperty, kept.id);
            if (target.isValid())
                target.setProperty (valueProperty, current[valueProperty], nullptr);
            else
            {
                juce::ValueTree parameter ("PARAM");
                parameter.setProperty (idProperty, kept.id, nullptr);
                parameter.setProperty (valueProperty, current[valueProperty], nullptr);
                loaded.appendChild (parameter, nullptr);
            }
        }
    }

    takeOver (mainState, loadedMain);
    takeOver (secondState, loadedSecond);
}
} // namespace qv_plugin
