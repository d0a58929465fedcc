/*
 * Keeps a tree and a file in step by polling. Listener callbacks only set a flag; the timer tick
 * does the work, either writing the tree or, with nothing pending, comparing the file's time and
 * size with those last recorded and loading it if they differ. Two further flags mark a running
 * load and a running save, so that neither is mistaken for a change from elsewhere.
 */
#include "ValueTreeFile.h"

#include "TreeStreamReader.h"

#include <qv_util/files/FileReplacement.h>

namespace qv_vt
{
namespace
{
    // Another program may have written the file, so its counts are checked before use.
    juce::ValueTree readTree (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return {};
        return readTreeFromBytes (bytes.getData(), bytes.getSize());
    }
} // namespace

ValueTreeFile::ValueTreeFile (juce::File fileToUse, juce::ValueTree treeToUse)
    : file (std::move (fileToUse)), tree (std::move (treeToUse))
{
    tree.addListener (this);

    if (file.existsAsFile())
    {
        const auto stored = readTree (file);
        if (stored.isValid())
        {
            loadFrom (stored);
            lastSize = file.getSize();
        }
        // Stored even after a failed read, so that a broken file is not re-read until it changes.
        lastModificationTime = file.getLastModificationTime().toMilliseconds();
    }

    startTimer (periodMs);
}

ValueTreeFile::~ValueTreeFile()
{
    // The listener and the timer go first, then the direct call serves as a last tick that writes
    // a pending change.
    tree.removeListener (this);
    stopTimer();
    timerCallback();
}

void ValueTreeFile::saveNow()
{
    if (! loading)
        writeFile();
}

void ValueTreeFile::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { markDirty(); }
void ValueTreeFile::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { markDirty(); }
void ValueTreeFile::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { markDirty(); }
void ValueTreeFile::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { markDirty(); }
void ValueTreeFile::valueTreeParentChanged (juce::ValueTree&) { markDirty(); }

void ValueTreeFile::markDirty()
{
    // Loading changes the tree and so triggers these callbacks; without this test each load would
    // be written back at the next tick.
    if (! loading)
        dirty = true;
}

void ValueTreeFile::timerCallback()
{
    const auto modificationTime = file.getLastModificationTime().toMilliseconds();
    const auto size = file.getSize();
    const bool changedOnDisk = ! saving && (modificationTime != lastModificationTime || size != lastSize);

    if (dirty)
    {
        if (! loading)
            writeFile();
        dirty = false;
        return;
    }

    if (file.existsAsFile() && changedOnDisk)
    {
        // Recorded before the read, so an unreadable file is tried once and then left until its
        // time or size differs again.
        lastModificationTime = modificationTime;
        lastSize = size;
        const auto stored = readTree (file);
        if (stored.isValid())
            loadFrom (stored);
    }
}

void ValueTreeFile::writeFile()
{
    // Written beside the file and then moved over it, so that a failed write keeps the old file.
    const auto result = qv_util::replaceFileWithTemporary (file, [this] (juce::OutputStream& stream) {
        saving = true;
        tree.writeToStream (stream);
        return true;
    });
    if (result == qv_util::FileReplaceResult::openFailed || result == qv_util::FileReplaceResult::writeFailed)
    {
        saving = false;
        return;
    }
    // Taken from the finished file; otherwise the next tick would see this write as a change by
    // someone else and load it back.
    lastSize = file.getSize();
    saving = false;
    lastModificationTime = file.getLastModificationTime().toMilliseconds();
}

void ValueTreeFile::loadFrom (const juce::ValueTree& source)
{
    loading = true;
    // Replaces the content within the same tree, so other holders of it see the loaded data. The
    // null undo manager keeps loads out of any history.
    tree.copyPropertiesAndChildrenFrom (source, nullptr);
    loading = false;
}
} // namespace qv_vt
