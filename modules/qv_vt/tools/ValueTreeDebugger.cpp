/*
 * Keeps the listener on one tree at a time, leaving the old tree before it joins the new one.
 */
#include "ValueTreeDebugger.h"

namespace qv_vt
{
ValueTreeDebugger::ValueTreeDebugger (int tagToUse) : tag (tagToUse)
{
    juce::ignoreUnused (tag);
}

ValueTreeDebugger::~ValueTreeDebugger()
{
    tree.removeListener (this);
}

void ValueTreeDebugger::setSource (juce::ValueTree newTree)
{
    tree.removeListener (this);
    tree = std::move (newTree);
    tree.addListener (this);
}
} // namespace qv_vt
