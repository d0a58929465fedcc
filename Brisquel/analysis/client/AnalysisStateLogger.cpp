#include "AnalysisStateLogger.h"

#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <qv_util/qv_util.h>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

AnalysisStateLogger::AnalysisStateLogger (PluginModelObject* owner)
    : PluginModelObject (owner)
{
}

const juce::File& AnalysisStateLogger::getStateFile()
{
    static const juce::File file = qv_util::folders::getLogFolder().getChildFile ("analysis_state.json");
    return file;
}

juce::String AnalysisStateLogger::toJson (const AnalysisManager& manager)
{
    const auto state = manager.getState();

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("is running", state.chunkInAlgorithmicProcessing != nullptr || state.chunkInInference != nullptr);
    object->setProperty ("blocks_queued", state.queue.size());
    object->setProperty ("blocks_finished", state.processedChunkCount);
    if (state.errorText.isNotEmpty())
        object->setProperty ("analysis_error", state.errorText);

    const auto text = juce::JSON::toString (juce::var (object.release()), false, 15);
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}

void AnalysisStateLogger::analysisManagerStateChanged (AnalysisManager* manager, bool)
{
    if (manager == nullptr)
        return;

    // A missing logs folder or a failed write is left for the next notification. The file is
    // written over in place and not synced: it only shows the state, and a sync per notice
    // (one per chunk a host's edit takes out of the queue), or the file system's flush of a
    // file renamed or cut to nothing before it is written, held the host's thread.
    const auto text = toJson (*manager).toStdString();
    // Every controller writes the file, each on its own tree's thread: one at a time.
    static std::mutex writing;
    const std::lock_guard lock (writing);
    const auto fd = ::open (getStateFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::pwrite (fd, text.data(), text.size(), 0) == (ssize_t) text.size())
        (void) ::ftruncate (fd, (off_t) text.size());
    ::close (fd);
}
