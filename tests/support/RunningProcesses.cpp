#include "RunningProcesses.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qv_test
{
namespace
{
std::string readWhole (const juce::File& file)
{
    // Not through JUCE: /proc files report a size of 0.
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace

std::vector<RunningProcess> runningProcesses()
{
    std::vector<RunningProcess> found;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto id = entry.getFileName().getIntValue();
        if (id <= 0)
            continue;

        // "id (name) state parent ...": the name may hold spaces and brackets; the last ')' ends it.
        const juce::String stat (readWhole (entry.getChildFile ("stat")));
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), false);
        if (fields.size() < 2)
            continue; // ended meanwhile

        auto arguments = readWhole (entry.getChildFile ("cmdline"));
        std::replace (arguments.begin(), arguments.end(), '\0', ' ');

        const auto link = [&entry] (const char* name)
        {
            const auto target = entry.getChildFile (name).getLinkedTarget();
            return target == entry.getChildFile (name) ? juce::File() : target;
        };
        found.push_back ({ id, fields[1].getIntValue(), link ("exe"), juce::String (arguments).trim(), link ("cwd") });
    }
    return found;
}

} // namespace qv_test
