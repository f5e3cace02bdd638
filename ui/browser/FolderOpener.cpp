#include "ui/browser/FolderOpener.h"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

    // Everything the children use is made before the fork: the first child only starts the opener
    // and ends, so it is reaped at once, and the opener, left without a parent, is the system's to
    // reap. No child of the host is left behind, and nothing waits for the file manager.
    std::vector<std::string> arguments;
    for (const auto& argument : commandFor (folder))
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init (&actions) != 0)
        return false;
    ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const pid_t starter = ::fork();
    if (starter == 0)
    {
        pid_t opener = 0;
        ::_exit (::posix_spawnp (&opener, argv[0], &actions, nullptr, argv.data(), environ) == 0 ? 0 : 1);
    }
    ::posix_spawn_file_actions_destroy (&actions);
    if (starter < 0)
        return false;

    int status = 0;
    while (::waitpid (starter, &status, 0) < 0)
        if (errno != EINTR)
            return errno == ECHILD; // a host that ignores SIGCHLD has it reaped by the system
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
