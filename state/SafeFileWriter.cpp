#include "state/SafeFileWriter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<int (*) (const char*, const char*)> linkStandIn{ nullptr };

int hardLink (const char* existing, const char* newPath)
{
    if (const auto standIn = linkStandIn.load())
        return standIn (existing, newPath);
    return ::link (existing, newPath);
}

juce::String systemReason (int error)
{
    return juce::String::fromUTF8 (std::strerror (error));
}

juce::Result failed (const juce::String& step, int error)
{
    return juce::Result::fail (step + " (" + systemReason (error) + ")");
}

std::string parentOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

/** Follows a chain of symbolic links to the path the bytes belong at, which need not exist yet. */
bool resolveLinks (std::string& path, juce::String& error)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return true;

        std::vector<char> buffer (PATH_MAX + 1);
        const auto length = ::readlink (path.c_str(), buffer.data(), buffer.size() - 1);
        if (length < 0)
        {
            error = "its symbolic link cannot be read (" + systemReason (errno) + ")";
            return false;
        }

        std::string next (buffer.data(), (size_t) length);
        path = (! next.empty() && next.front() == '/') ? next : parentOf (path) + "/" + next;
    }

    error = "it leads through too many symbolic links";
    return false;
}

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    int release() noexcept
    {
        const auto result = fd;
        fd = -1;
        return result;
    }
};

bool writeAll (int fd, const void* data, size_t size, int& error)
{
    const auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    while (done < size)
    {
        const auto wrote = ::write (fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
        {
            error = errno;
            return false;
        }
        if (wrote == 0)
        {
            error = ENOSPC;
            return false;
        }
        done += (size_t) wrote;
    }
    return true;
}

void syncFolder (const std::string& folder)
{
    // Makes the rename itself durable; a file system that cannot sync a folder loses nothing by it.
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

constexpr size_t suffixLength = 6;
const char suffixCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string randomSuffix()
{
    unsigned char bytes[suffixLength] {};
    if (::getrandom (bytes, sizeof (bytes), GRND_NONBLOCK) != (ssize_t) sizeof (bytes))
    {
        // No randomness yet (early at boot): a name still only has to be new, which O_EXCL checks.
        static std::atomic<unsigned> counter{ 0 };
        auto mixed = (unsigned) ::getpid() * 2654435761u ^ (unsigned) std::chrono::steady_clock::now().time_since_epoch().count()
                     ^ (counter.fetch_add (1) * 40503u);
        for (auto& b : bytes)
        {
            b = (unsigned char) mixed;
            mixed = mixed * 1103515245u + 12345u;
        }
    }
    std::string suffix;
    for (const auto b : bytes)
        suffix += suffixCharacters[b % (sizeof (suffixCharacters) - 1)];
    return suffix;
}

/** A new file at prefix + six letters or digits (the writer's own pattern), created with 0644 less
    the umask and locked for as long as it is open: a lock is how a start that clears away what
    killed writers left tells a live writer's file. -1 with errno on failure. */
int createTemporary (const std::string& prefix, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = prefix + randomSuffix();
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return -1;
        }

        // Until the lock is had, a start may take the file for a dead writer's: then a start holds
        // it just now or has removed it, and another name is tried. Where files cannot be locked at
        // all, nothing removes them either.
        const bool locked = ::flock (fd, LOCK_EX | LOCK_NB) == 0;
        if (! locked && errno != EWOULDBLOCK)
            return fd;
        struct stat info {};
        if (locked && (::fstat (fd, &info) != 0 || info.st_nlink > 0))
            return fd;
        ::close (fd);
    }
    errno = EEXIST;
    return -1;
}

/** ".<target>.lumora-write.XXXXXX", the temporary name the writer gives a file for target (cut to
    64 bytes). Only this writer puts the word in a name, so only its files are taken for its own:
    a user's ".Lead.plumora.backup" or another program's file in flight never are. */
constexpr char temporaryMark[] = ".lumora-write.";
constexpr size_t markLength = sizeof (temporaryMark) - 1;

bool isTemporaryName (const std::string& name, std::string& target)
{
    if (name.size() < markLength + suffixLength + 2 || name.front() != '.')
        return false;
    const auto markAt = name.size() - suffixLength - markLength;
    if (name.compare (markAt, markLength, temporaryMark) != 0)
        return false;
    for (size_t i = name.size() - suffixLength; i < name.size(); ++i)
        if (std::strchr (suffixCharacters, name[i]) == nullptr || name[i] == 0)
            return false;
    target = name.substr (1, markAt - 1);
    return true;
}

void removeAbandonedIn (int folderFd, const std::function<bool (const std::string&)>& isOwnTarget, int depth)
{
    DIR* folder = ::fdopendir (folderFd);
    if (folder == nullptr)
    {
        ::close (folderFd);
        return;
    }

    std::vector<std::string> temporaries, subfolders;
    while (const auto* entry = ::readdir (folder))
    {
        const std::string name = entry->d_name;
        std::string target;
        if (isTemporaryName (name, target) && isOwnTarget (target))
        {
            temporaries.push_back (name);
        }
        else if (depth > 0 && name.front() != '.')
        {
            // Folders only, never through a link.
            struct stat info {};
            if (entry->d_type == DT_DIR
                || (entry->d_type == DT_UNKNOWN && ::fstatat (::dirfd (folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISDIR (info.st_mode)))
                subfolders.push_back (name);
        }
    }

    const int at = ::dirfd (folder);
    for (const auto& name : temporaries)
    {
        const int fd = ::openat (at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A file its writer still holds is being written; one that nobody holds was left by a writer
        // that died. It is removed only while this lock is held and only if the name still leads to it.
        struct stat opened {}, named {};
        if (::fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat (at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino)
            ::unlinkat (at, name.c_str(), 0);
        ::close (fd);
    }

    for (const auto& name : subfolders)
    {
        const int fd = ::openat (at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            removeAbandonedIn (fd, isOwnTarget, depth - 1);
    }
    ::closedir (folder);
}

juce::Result write (const juce::File& target, const void* data, size_t size, bool mayReplace)
{
    if (target == juce::File())
        return juce::Result::fail ("no file was named");
    if (data == nullptr && size > 0)
        return juce::Result::fail ("nothing to write");

    std::string path = target.getFullPathName().toStdString();
    juce::String error;
    // A new file is made at the name itself: a link there, even one leading nowhere, takes the name.
    if (mayReplace && ! resolveLinks (path, error))
        return juce::Result::fail (error);

    bool replacing = false;
    mode_t mode = 0644;
    struct stat existing {};
    if (! mayReplace && ::lstat (path.c_str(), &existing) == 0)
        return juce::Result::fail ("a file of that name is already there");
    if (::stat (path.c_str(), &existing) == 0)
    {
        if (S_ISDIR (existing.st_mode))
            return juce::Result::fail ("a folder is in the way");
        if (! S_ISREG (existing.st_mode))
            return juce::Result::fail ("something other than a file is in the way");
        replacing = true;
        mode = existing.st_mode & 07777;
    }

    const auto folder = parentOf (path);
    const auto slash = path.find_last_of ('/');
    auto name = slash == std::string::npos ? path : path.substr (slash + 1);
    // Keeps the temporary name within the file system's limit however long the target's is.
    if (name.size() > 64)
        name.resize (64);
    std::string temporary;
    Descriptor file;
    file.fd = createTemporary (folder + "/." + name + temporaryMark, temporary);
    if (file.fd < 0)
        return failed ("the folder does not take a new file", errno);

    struct Remover
    {
        const std::string& path;
        bool keep = false;
        ~Remover()
        {
            if (! keep)
                ::unlink (path.c_str());
        }
    } remover { temporary };

    // A new file has 0644 less the umask from its creation; a replaced one keeps its mode.
    if (replacing && ::fchmod (file.fd, mode) != 0)
        return failed ("the new file's permissions cannot be set", errno);

    int writeError = 0;
    if (! writeAll (file.fd, data, size, writeError))
        return failed ("not all of it could be written", writeError);

    struct stat written {};
    if (::fstat (file.fd, &written) != 0)
        return failed ("what was written cannot be checked", errno);
    if ((juce::uint64) written.st_size != (juce::uint64) size)
        return juce::Result::fail ("not all of it could be written (" + juce::String ((juce::int64) written.st_size) + " of "
                                   + juce::String ((juce::int64) size) + " bytes)");

    // The file stays open, and so locked, until it has left its temporary name; fsync has reported
    // what a close could.
    if (::fsync (file.fd) != 0)
        return failed ("it could not be written out to the disk", errno);

    if (mayReplace)
    {
        if (::rename (temporary.c_str(), path.c_str()) != 0)
            return failed ("it could not be put in place", errno);
    }
    else
    {
        // A hard link never replaces what is there, unlike a rename.
        if (hardLink (temporary.c_str(), path.c_str()) == 0)
        {
            ::unlink (temporary.c_str());
        }
        else
        {
            // A file system without hard links (a memory card, say) may still rename without replacing.
            const auto linkError = errno;
            if (linkError == EEXIST)
                return juce::Result::fail ("a file of that name is already there");
            if (::renameat2 (AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0)
                return errno == EEXIST ? juce::Result::fail ("a file of that name is already there")
                                       : failed ("it could not be put in place", linkError);
        }
    }
    remover.keep = true; // nothing is left at the temporary name
    ::close (file.release());

    syncFolder (folder);
    return juce::Result::ok();
}
} // namespace

juce::Result SafeFileWriter::replaceFile (const juce::File& target, const void* data, size_t size)
{
    return write (target, data, size, true);
}

juce::Result SafeFileWriter::replaceFile (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return write (target, bytes.getData(), bytes.getSize(), true);
}

juce::Result SafeFileWriter::replaceFile (const juce::File& target, const juce::String& text, const char* lineEndings)
{
    juce::MemoryOutputStream out;
    out.writeText (text, false, false, lineEndings);
    return write (target, out.getData(), out.getDataSize(), true);
}

void SafeFileWriter::removeAbandonedTemporaries (const juce::File& folder, const std::function<bool (const std::string&)>& isOwnTarget,
                                                 int depth)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        removeAbandonedIn (fd, isOwnTarget, depth);
}

juce::Result SafeFileWriter::createNewFile (const juce::File& target, const void* data, size_t size)
{
    return write (target, data, size, false);
}

SafeFileWriter::ScopedLinkStandIn::ScopedLinkStandIn (int (*standIn) (const char*, const char*))
{
    linkStandIn = standIn;
}

SafeFileWriter::ScopedLinkStandIn::~ScopedLinkStandIn()
{
    linkStandIn = nullptr;
}
