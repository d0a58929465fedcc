#include "CacheFolderClaim.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
int openFolder (const juce::File& folder)
{
    return ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
} // namespace

std::unique_ptr<CacheFolderClaim> CacheFolderClaim::take (const juce::File& folder)
{
    const int descriptor = openFolder (folder);
    if (descriptor < 0)
        return nullptr;

    // Shared: several analyses may hold one folder. A test of another process holds it alone
    // for a moment only, so a few tries get past it; nothing waits for ever.
    int tries = 0;
    while (::flock (descriptor, LOCK_SH | LOCK_NB) != 0)
    {
        if (errno != EWOULDBLOCK || ++tries == 20)
        {
            ::close (descriptor);
            return nullptr;
        }
        juce::Thread::sleep (1);
    }
    return std::unique_ptr<CacheFolderClaim> (new CacheFolderClaim (folder, descriptor));
}

bool CacheFolderClaim::isClaimed (const juce::File& folder)
{
    const int descriptor = openFolder (folder);
    if (descriptor < 0)
        return false;

    const bool claimed = ::flock (descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close (descriptor); // also lets go of the lock when it was taken
    return claimed;
}

std::unique_ptr<CacheFolderClaim> CacheFolderClaim::share() const
{
    // A duplicate refers to the same open folder, and so to the same lock: the lock goes
    // only with the last of them.
    const int duplicate = ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return nullptr;
    return std::unique_ptr<CacheFolderClaim> (new CacheFolderClaim (folder, duplicate));
}

CacheFolderClaim::CacheFolderClaim (juce::File claimedFolder, int openDescriptor) noexcept
    : folder (std::move (claimedFolder)), descriptor (openDescriptor)
{
}

CacheFolderClaim::~CacheFolderClaim()
{
    ::close (descriptor);
}
