#include "state/SafeFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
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
        if (! mayReplace)
            return juce::Result::fail ("a file of that name is already there");
        mode = existing.st_mode & 07777;
    }

    const auto folder = parentOf (path);
    const auto slash = path.find_last_of ('/');
    auto name = slash == std::string::npos ? path : path.substr (slash + 1);
    // Keeps the temporary name within the file system's limit however long the target's is.
    if (name.size() > 64)
        name.resize (64);
    auto temporary = folder + "/." + name + ".XXXXXX";

    Descriptor file;
    file.fd = ::mkostemp (temporary.data(), O_CLOEXEC);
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

    // mkostemp creates the file readable by its owner only.
    if (::fchmod (file.fd, mode) != 0)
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

    if (::fsync (file.fd) != 0)
        return failed ("it could not be written out to the disk", errno);
    if (::close (file.release()) != 0)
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
