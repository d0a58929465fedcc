/*
 * Builds a legal name from the input and the suffix, then counts up until a candidate is free.
 */
#include "BatchOutputFile.h"

#include <qv_util/files/NativePath.h>

namespace batch
{
juce::File makeOutputFile (const juce::File& input, int outputFolderMode, const juce::String& outputFolder,
                           const juce::String& suffix, const FilePredicate& isTaken)
{
    const auto folder = outputFolderMode == 1 ? juce::File (outputFolder) : input.getParentDirectory();

    auto baseName = juce::File::createLegalFileName (input.getFileNameWithoutExtension() + suffix).trimEnd();

    if (baseName.isEmpty())
        baseName = "Brisquel";

    for (int number = 1;; ++number)
    {
        const auto name = number == 1 ? baseName : baseName + " " + juce::String (number);
        // Joined literally: a name that starts with '~' stays in the folder.
        const auto candidate = qv_util::literalChildFile (folder, name + ".wav");

        // Without a predicate only a clash with the input adds a number: Take.wav with an empty
        // suffix, in its own folder, gives Take 2.wav.
        if (candidate != input && ! (isTaken && isTaken (candidate)))
            return candidate;
    }
}
} // namespace batch
