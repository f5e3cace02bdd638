#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <set>

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/** Every open() fails with EMFILE while the object lives, as in a host at its descriptor limit: the
    soft limit of RLIMIT_NOFILE is put at the lowest free descriptor. */
class NoFreeDescriptor
{
public:
    NoFreeDescriptor()
    {
        ::getrlimit (RLIMIT_NOFILE, &previous);
        const int lowestFree = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree >= 0)
            ::close (lowestFree);
        rlimit limited = previous;
        limited.rlim_cur = (rlim_t) (lowestFree >= 0 ? lowestFree : 0);
        ::setrlimit (RLIMIT_NOFILE, &limited);
    }

    ~NoFreeDescriptor() { ::setrlimit (RLIMIT_NOFILE, &previous); }

private:
    rlimit previous {};

    NoFreeDescriptor (const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator= (const NoFreeDescriptor&) = delete;
};

/** A child process of the test binary that runs one function and ends with its result as exit code.
    The child never returns into the test framework; what it runs should keep to files (no message
    loop, no locks another thread of the parent might have held when it forked). */
inline pid_t startChild (const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit (work());
    return pid;
}

/** The child's exit code; -1 when it did not exit by itself (a signal ended it). */
inline int waitForChild (pid_t pid)
{
    int status = 0;
    while (::waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** The process ids of this process's children that have ended and not been reaped (state Z). */
inline std::set<pid_t> zombieChildren()
{
    std::set<pid_t> zombies;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // "pid (name) state ppid ...", where the name may hold spaces and brackets.
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        const auto fields = juce::StringArray::fromTokens (afterName, " ", {});
        if (fields.size() >= 2 && fields[0] == "Z" && fields[1].getIntValue() == (int) ::getpid())
            zombies.insert ((pid_t) entry.getFile().getFileName().getIntValue());
    }
    return zombies;
}

/** Whether the process has ended (gone, or a zombie waiting to be reaped). */
inline bool hasEnded (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
}
