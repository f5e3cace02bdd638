#include "ui/browser/FolderOpener.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** What the intermediate process needs, made before it starts: it shares the host's memory and
    writes its outcome here. */
struct Start
{
    char* const* argv = nullptr;
    const posix_spawn_file_actions_t* actions = nullptr;
    const posix_spawnattr_t* attributes = nullptr;
    int error = ECHILD; // stays so when the intermediate never got to start the opener
};

/** The intermediate: starts the opener and ends at once, which leaves the opener without a parent in
    the host (the system reaps it). The C library reports an opener that could not be executed as
    the spawn's own failure, whatever the host does with SIGCHLD. */
__attribute__ ((no_sanitize ("address", "thread", "undefined"))) int startOpener (void* argument)
{
    auto& start = *static_cast<Start*> (argument);
    pid_t opener = 0;
    start.error = ::posix_spawnp (&opener, start.argv[0], start.actions, start.attributes, start.argv, environ);
    ::syscall (SYS_exit_group, 0); // nothing of the host's exit handling may run here
    return 0;
}

/** Signal handling as in a fresh program: the host's blocked signals unblocked, its handlers gone. */
bool makeAttributes (posix_spawnattr_t& attributes)
{
    if (::posix_spawnattr_init (&attributes) != 0)
        return false;
    sigset_t none, all;
    ::sigemptyset (&none);
    ::sigfillset (&all);
    ::posix_spawnattr_setsigmask (&attributes, &none);
    ::posix_spawnattr_setsigdefault (&attributes, &all);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    return true;
}
} // namespace

FolderOpener::FolderOpener (juce::String openerProgram) : program (std::move (openerProgram)) {}

FolderOpener::~FolderOpener() = default;

juce::StringArray FolderOpener::commandFor (const juce::File& folder) const
{
    return { program, folder.getFullPathName() };
}

bool FolderOpener::open (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    // Everything the intermediate uses is made before it starts. It shares the host's memory instead
    // of copying it (a host holding many GiB would take a noticeable time to copy), runs on a stack
    // of its own, and the host waits only for it, never for the file manager.
    std::vector<std::string> arguments;
    for (const auto& argument : commandFor (folder))
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    // The opener, often a file manager that outlives the host, gets standard input, output and error
    // and nothing else: whatever the host and its other plug-ins hold without close-on-exec (files,
    // sockets, a listening port, a file with a lock on it) stays the host's.
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init (&actions) != 0)
        return false;
    const bool haveActions = ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
                             && ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0
                             && ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0
                             && ::posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1) == 0;

    sigset_t all, hostMask;
    ::sigfillset (&all);
    posix_spawnattr_t attributes;
    const bool haveAttributes = makeAttributes (attributes);

    constexpr size_t stackSize = 256 * 1024;
    void* const stack = ::mmap (nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);

    Start start;
    start.argv = argv.data();
    start.actions = &actions;
    start.attributes = &attributes;

    pid_t intermediate = -1;
    if (haveActions && haveAttributes && stack != MAP_FAILED)
    {
        // No host signal handler may run in the intermediate, which shares the host's memory.
        ::pthread_sigmask (SIG_SETMASK, &all, &hostMask);
        intermediate = ::clone (startOpener, static_cast<char*> (stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
        ::pthread_sigmask (SIG_SETMASK, &hostMask, nullptr);
    }

    // Reaps the intermediate alone; a host that ignores SIGCHLD or reaps every child may have done it.
    if (intermediate > 0)
        while (::waitpid (intermediate, nullptr, 0) < 0 && errno == EINTR)
        {
        }

    if (stack != MAP_FAILED)
        ::munmap (stack, stackSize);
    if (haveAttributes)
        ::posix_spawnattr_destroy (&attributes);
    ::posix_spawn_file_actions_destroy (&actions);
    return intermediate > 0 && start.error == 0;
}
