#pragma once

#include <csignal>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

/** Makes write() come up short past a file size, the way a full disk does: the soft limit of
    RLIMIT_FSIZE with SIGXFSZ ignored, both restored when the object goes. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;
};

/** Whether a reason given for a failed write is a full disk: "File too large" is what the limit above
    gives, "No space left on device" what a real full disk gives. */
inline bool tellsOfAFullDisk (const juce::String& reason)
{
    return reason.containsIgnoreCase ("too large") || reason.containsIgnoreCase ("No space left on device");
}

/** File access checked as an unprivileged user on this thread, so that a read-only folder stays
    read-only when the tests run as root (the file-system user id drops root's override). */
class UnprivilegedFileAccess
{
public:
    UnprivilegedFileAccess() : previous ((uid_t) ::setfsuid (::geteuid() == 0 ? 65534 : ::geteuid())) {}
    ~UnprivilegedFileAccess() { ::setfsuid (previous); }

private:
    uid_t previous;

    UnprivilegedFileAccess (const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator= (const UnprivilegedFileAccess&) = delete;
};
