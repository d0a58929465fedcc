#include "CliRegionsJson.h"

#include <qv_util/files/FileReplacement.h>

juce::String CliRegionsJson::toJsonText() const
{
    // DynamicObject keeps the order in which members are set, which is the file's order.
    auto* document = new juce::DynamicObject();
    juce::var root (document);
    document->setProperty ("version", 1);
    document->setProperty ("duration_seconds", durationSeconds);

    juce::Array<juce::var> regionList;

    for (const auto& region : regions)
    {
        auto* object = new juce::DynamicObject();
        juce::var item (object);
        object->setProperty ("section", region.section);
        object->setProperty ("start", region.start);
        object->setProperty ("end", region.end);

        if (region.cut.has_value())
            object->setProperty ("cut", *region.cut);

        regionList.add (item);
    }

    juce::Array<juce::var> plosiveList;

    for (const auto& plosive : plosives)
    {
        auto* object = new juce::DynamicObject();
        juce::var item (object);
        object->setProperty ("start", plosive.start);
        object->setProperty ("end", plosive.end);
        object->setProperty ("peak_db", (double) plosive.peakDb);
        plosiveList.add (item);
    }

    document->setProperty ("regions", regionList);
    document->setProperty ("plosives", plosiveList);

    return juce::JSON::toString (root, false, 15);
}

bool CliRegionsJson::writeTo (const juce::File& file) const
{
    // Not juce::File::replaceWithText: it ignores a failed write, so a full disk left a
    // cut-off document under the file's name and the run reported it done.
    const auto text = toJsonText();
    return qv_util::replaceFileWithTemporary (file, [&text] (juce::OutputStream& out)
                                              { return out.writeText (text, false, false, "\r\n"); })
           == qv_util::FileReplaceResult::replaced;
}
