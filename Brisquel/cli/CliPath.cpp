#include "CliPath.h"

#include <qv_util/files/NativePath.h>
#include <qv_util/text/Utf8Text.h>

namespace CliPath
{
juce::File fileFromArgument (const std::string& text)
{
    const auto path = qv_util::stringFromUtf8Replacing (text);

    if (path.isEmpty())
        return {};

    if (path.startsWithChar (juce::File::getSeparatorChar()))
        return juce::File (path);

    return qv_util::literalChildFile (juce::File::getCurrentWorkingDirectory(), path);
}
} // namespace CliPath
