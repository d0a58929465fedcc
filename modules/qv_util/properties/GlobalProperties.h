#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qv_util
{
/** The maker's properties file, shared by the maker's products on one machine:
    <user application data>/Quorvane/global.settings (XML, key names ignore case).

    Every change is written to disk before the setting call returns. There is no
    inter-process lock: when two processes write, the last writer wins.
    [message thread]
*/
class GlobalProperties : public juce::PropertiesFile
{
public:
    GlobalProperties();
    ~GlobalProperties() override;

    /** The options this file is opened with. */
    static juce::PropertiesFile::Options getOptions();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalProperties)
};
} // namespace qv_util
