#include "BackgroundFileRemoval.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace qv_util
{
namespace
{
    /** Deletes the queued names one by one on a thread that runs only while there are some;
        its end (at the process's or the library's end) waits for the last of them. */
    class Remover
    {
    public:
        ~Remover()
        {
            std::thread last;
            {
                const std::lock_guard lock (mutex);
                last = std::move (worker);
            }
            if (last.joinable())
                last.join();
        }

        void add (const juce::File& file)
        {
            const std::lock_guard lock (mutex);
            files.push_back (file);
            if (running)
                return;
            running = true;
            // A worker that found the queue empty has let go of the lock for good: joining it
            // here is short.
            if (worker.joinable())
                worker.join();
            worker = std::thread ([this] { run(); });
        }

    private:
        void run()
        {
            for (;;)
            {
                juce::File next;
                {
                    const std::lock_guard lock (mutex);
                    if (files.empty())
                    {
                        running = false;
                        return;
                    }
                    next = files.front();
                    files.pop_front();
                }
                (void) next.deleteFile();
            }
        }

        std::mutex mutex;
        std::deque<juce::File> files;
        std::thread worker;
        bool running = false;
    };

    Remover& remover()
    {
        static Remover instance;
        return instance;
    }
} // namespace

juce::File getRemovalFolderFor (const juce::File& file)
{
    return file.getParentDirectory().getChildFile (".removing");
}

void freeContentsInBackground (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    const auto folder = getRemovalFolderFor (file);
    if (! folder.isDirectory() && ! folder.createDirectory())
        return;
    (void) ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU);

    const auto name = folder.getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension(), false);
    if (::link (file.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) != 0)
        return;
    remover().add (name);
}
} // namespace qv_util
