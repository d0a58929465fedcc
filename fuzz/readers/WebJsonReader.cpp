#include "FuzzReaders.h"

#include <qv_instrumentation/client/Spool.h>
#include <qv_instrumentation/transport/MixpanelTransport.h>
#include <qv_util/text/CheckedParsing.h>
#include <qv_util/text/Utf8Text.h>
#include <qv_util/web/MarketingUpdateManager.h>

namespace qv_fuzz
{
// JSON from outside the program, the first byte choosing whose: a spool file of analytics
// events left by an earlier run, the analytics service's answer, or the web service's answer
// (the update and marketing checks read it as an object).
void readWebJson (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;

    prepareWorkingFolder();
    const std::string_view rest (reinterpret_cast<const char*> (data + 1), size - 1);
    switch (data[0] % 3)
    {
        case 0:
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("events.jsonl");
            file.replaceWithData (rest.data(), rest.size());
            qv_instrumentation::Spool spool (file, 100);
            juce::ignoreUnused (spool.loadFile (file));
            file.deleteFile();
            break;
        }
        case 1:
            // The answer arrives as text only when it is UTF-8.
            if (const auto text = qv_util::stringFromUtf8 (rest))
                juce::ignoreUnused (qv_instrumentation::isAcceptedResponse (*text));
            break;
        default:
            if (const auto text = qv_util::stringFromUtf8 (rest))
                if (const auto parsed = qv_util::parseOutsideJson (*text))
                    if (auto* object = parsed->getDynamicObject())
                        juce::ignoreUnused (qv_util::MarketingUpdateManager::isMarketingMessageResponseConsistent (*object));
            break;
    }
}
} // namespace qv_fuzz
