#include "FileDropTarget.h"

#include <Brisquel/ui/theme/text/Texts.h>

namespace bq2::editor
{
void FileDropTarget::setHooks (Hooks& newHooks)
{
    hooks = std::exchange (newHooks, Hooks {});
    lastDropped.clear();
    lastCollected.clear();
    setHint ({});
}

bool FileDropTarget::isInterestedInFileDrag (const juce::StringArray& paths)
{
    return ! batchFiles (paths).isEmpty() || singleAudioFile (paths).has_value();
}

void FileDropTarget::fileDragEnter (const juce::StringArray& paths, int, int)
{
    if (const auto files = batchFiles (paths); ! files.isEmpty())
        setHint (bq2::text::formatCount ({ bq2::text::TextId::dropProcessSeveral_one, bq2::text::TextId::dropProcessSeveral_other }, files.size()));
    else if (const auto file = singleAudioFile (paths))
        setHint (file->getFileName());
}

void FileDropTarget::fileDragMove (const juce::StringArray&, int, int) {}

void FileDropTarget::fileDragExit (const juce::StringArray&)
{
    setHint ({});
}

void FileDropTarget::filesDropped (const juce::StringArray& paths, int, int)
{
    setHint ({});
    if (! batchFiles (paths).isEmpty())
        hooks.openBatch (paths);
    else if (const auto file = singleAudioFile (paths))
        hooks.openFile (*file);
    lastDropped.clear();
    lastCollected.clear();
}

juce::Array<juce::File> FileDropTarget::batchFiles (const juce::StringArray& paths)
{
    if (paths.isEmpty() || ! hooks.collectAudioFiles || ! hooks.openBatch)
        return {};

    bool anyFolder = false;
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
        {
            anyFolder = true;
            break;
        }

    if (paths.size() <= 1 && ! anyFolder)
        return {};

    // A hovering drag calls in many times; its files are collected once.
    if (paths != lastDropped)
    {
        lastDropped = paths;
        lastCollected = hooks.collectAudioFiles (paths);
    }

    if (lastCollected.size() > 1 || (anyFolder && ! lastCollected.isEmpty()))
        return lastCollected;
    return {};
}

std::optional<juce::File> FileDropTarget::singleAudioFile (const juce::StringArray& paths) const
{
    if (paths.isEmpty() || ! hooks.isAudioFile || ! hooks.openFile || ! juce::File::isAbsolutePath (paths[0]))
        return std::nullopt;
    const juce::File file (paths[0]);
    if (! hooks.isAudioFile (file))
        return std::nullopt;
    return file;
}

void FileDropTarget::setHint (const juce::String& text)
{
    if (text == hint)
        return;
    hint = text;
    if (hooks.showHint)
        hooks.showHint (hint);
}
} // namespace bq2::editor
