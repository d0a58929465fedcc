#include "BackgroundFileRemoval.h"

#include "ProductFolders.h"

#include <cstdio>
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
                (void) next.deleteRecursively();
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

juce::File getRemovalFolder()
{
    return folders::getTemporaryFolder().getChildFile (".removing");
}

namespace
{
    /** A new name in the removal folder for the given one; none when the folder can't be made. */
    juce::File removalNameFor (const juce::File& file)
    {
        const auto folder = getRemovalFolder();
        if (! folder.isDirectory() && ! folder.createDirectory())
            return {};
        (void) ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU);
        return folder.getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension(), false);
    }
} // namespace

void freeContentsInBackground (const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    const auto name = removalNameFor (file);
    if (name != juce::File() && ::link (file.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0)
        remover().add (name);
}

void removeInBackground (const juce::File& fileOrFolder)
{
    if (! fileOrFolder.exists())
        return;
    const auto name = removalNameFor (fileOrFolder);
    if (name != juce::File() && std::rename (fileOrFolder.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0)
    {
        remover().add (name);
        return;
    }
    (void) fileOrFolder.deleteRecursively();
}
} // namespace qv_util
