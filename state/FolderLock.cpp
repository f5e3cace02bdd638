#include "state/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
juce::String systemReason (int error)
{
    return juce::String::fromUTF8 (std::strerror (error));
}

juce::String durationText (int ms)
{
    return ms % 1000 == 0 ? juce::String (ms / 1000) + " s" : juce::String (ms) + " ms";
}

/** The folders whose last wait ran out. */
struct TimedOutFolders
{
    std::mutex lock;
    std::set<std::string> paths;

    bool contains (const std::string& path)
    {
        const std::scoped_lock guard (lock);
        return paths.count (path) != 0;
    }

    void set (const std::string& path, bool timedOut)
    {
        const std::scoped_lock guard (lock);
        if (timedOut)
            paths.insert (path);
        else
            paths.erase (path);
    }
};

TimedOutFolders& timedOutFolders()
{
    static TimedOutFolders folders;
    return folders;
}

/** False with the errno when the lock is not had at once. */
bool tryLock (int fd, int& error)
{
    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
        {
            error = errno;
            return false;
        }
    }
}

/** Wakes when a descriptor of the folder, or of a file in it, is closed: a holder gives its lock up
    by closing the folder. */
class CloseWatch
{
public:
    explicit CloseWatch (const std::string& folder)
    {
        fd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0)
        {
            error = errno;
            return;
        }
        if (::inotify_add_watch (fd, folder.c_str(), IN_CLOSE | IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF) < 0)
        {
            error = errno;
            ::close (fd);
            fd = -1;
        }
    }

    ~CloseWatch()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isWatching() const noexcept { return fd >= 0; }

    /** False when the wait itself failed; true when something was closed or the time is up. */
    bool wait (int ms)
    {
        pollfd request{ fd, POLLIN, 0 };
        const auto ready = ::poll (&request, 1, ms);
        if (ready < 0 && errno != EINTR)
        {
            error = errno;
            return false;
        }
        alignas (inotify_event) char events[4096];
        while (ready > 0 && ::read (fd, events, sizeof (events)) > 0)
        {
        }
        return true;
    }

    int error = 0;

private:
    int fd = -1;

    CloseWatch (const CloseWatch&) = delete;
    CloseWatch& operator= (const CloseWatch&) = delete;
};
} // namespace

FolderLock::FolderLock (const juce::File& folder, int waitMs)
{
    const auto path = folder.getFullPathName().toStdString();
    const int folderFd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
    {
        failure = "cannot be opened to lock it (" + systemReason (errno) + ")";
        return;
    }

    int error = 0;
    bool held = tryLock (folderFd, error);
    if (! held && error == EWOULDBLOCK)
    {
        if (timedOutFolders().contains (path))
            waitMs = std::min (waitMs, waitAfterTimeoutMs);

        // Watched before the next try, so that a release between the two still wakes the wait.
        CloseWatch watch (path);
        if (! watch.isWatching())
        {
            failure = "is locked by another program, and waiting for it cannot be set up (" + systemReason (watch.error) + ")";
        }
        else
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitMs);
            held = tryLock (folderFd, error);
            while (! held && error == EWOULDBLOCK)
            {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
                if (left <= 0)
                    break;
                if (! watch.wait ((int) left))
                {
                    failure = "is locked by another program, and waiting for it failed (" + systemReason (watch.error) + ")";
                    break;
                }
                held = tryLock (folderFd, error);

                // A close is announced a moment before the closed descriptor's lock goes: a lock
                // still held right after one is tried again a few times, briefly.
                for (int pause = 1; ! held && error == EWOULDBLOCK && pause <= 8; pause *= 2)
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (pause));
                    held = tryLock (folderFd, error);
                }
            }
            if (! held && error == EWOULDBLOCK && failure.isEmpty())
            {
                failure = "has been locked by another program for over " + durationText (waitMs);
                timedOutFolders().set (path, true);
            }
        }
    }

    if (held)
    {
        timedOutFolders().set (path, false);
        fd = folderFd;
        return;
    }

    if (failure.isEmpty())
        failure = "cannot be locked (" + systemReason (error) + ")";
    ::close (folderFd);
}

FolderLock::~FolderLock()
{
    if (fd < 0)
        return;

    // Unlocked before the close that wakes the waiters, so that they find it free.
    ::flock (fd, LOCK_UN);
    ::close (fd);
}
