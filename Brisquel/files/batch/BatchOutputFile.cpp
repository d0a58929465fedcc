#include "BatchOutputFile.h"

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
        const auto candidate = folder.getChildFile (name + ".wav");

        if (candidate != input && ! (isTaken && isTaken (candidate)))
            return candidate;
    }
}
} // namespace batch
