#include "AnalysisStateLogger.h"

#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <qv_util/misc/BackgroundQueue.h>
#include <qv_util/qv_util.h>

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <utility>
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

namespace
{
/** The newest state's text, waiting for the writer. */
struct PendingState
{
    std::mutex lock;
    std::string text, path;
    bool queued = false;
    /** Numbers the notices in the order their states are taken. */
    std::atomic<std::uint64_t> notices { 0 };
    /** The number of the notice whose state was handed over last. */
    std::uint64_t newestNotice = 0;
};

PendingState& pendingState()
{
    static PendingState pending;
    return pending;
}

/** Made after the pending state, so it ends (waiting for its last write) before that does. */
qv_util::BackgroundQueue& stateWriter()
{
    static qv_util::BackgroundQueue writer;
    return writer;
}

void writeNewestState()
{
    std::string text, path;
    {
        auto& pending = pendingState();
        const std::lock_guard lock (pending.lock);
        text = std::move (pending.text);
        path = pending.path;
        pending.queued = false;
    }

    // A failed write is left for the next notification. The file is written over in place and
    // not synced: it only shows the state.
    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::pwrite (fd, text.data(), text.size(), 0) == (ssize_t) text.size())
        (void) ::ftruncate (fd, (off_t) text.size());
    ::close (fd);
}
} // namespace

void AnalysisStateLogger::analysisManagerStateChanged (AnalysisManager* manager, bool)
{
    if (manager == nullptr)
        return;

    // Written on a thread of its own: a write over a page the system is still writing out
    // waits for it, which under a busy disk held the host's thread for half a second. A host's
    // edit sends a notice per chunk it takes out of the queue; only the newest state is written.
    // The state is taken before the pending lock, never under it: the manager sends notices
    // while it holds its own lock, which getState takes. A notice is numbered before its state
    // is taken and a lower number's state is dropped, so when two threads' notices cross, the
    // newest state is the one kept.
    auto& pending = pendingState();
    const auto notice = ++pending.notices;
    auto text = toJson (*manager).toStdString();
    auto path = getStateFile().getFullPathName().toStdString();
    {
        const std::lock_guard lock (pending.lock);
        if (notice < pending.newestNotice)
            return;
        pending.newestNotice = notice;
        pending.text = std::move (text);
        pending.path = std::move (path);
        if (std::exchange (pending.queued, true))
            return;
    }
    stateWriter().add (writeNewestState);
}
