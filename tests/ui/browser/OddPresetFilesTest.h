#pragma once

#include <atomic>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <dirent.h>

#include <juce_core/juce_core.h>

/** A folder holding a presets folder and files beside it, written and compared by their raw bytes,
    so that names which are not UTF-8 can be made and nothing outside the presets folder can change
    unseen. */
class OddPresetsPlace
{
public:
    OddPresetsPlace() : outer (juce::File::createTempFile ("lumora-odd"))
    {
        outer.createDirectory();
        presets().createDirectory();
    }
    ~OddPresetsPlace() { outer.deleteRecursively(); }

    juce::File presets() const { return outer.getChildFile ("presets"); }
    std::string presetsPath() const { return presets().getFullPathName().toStdString(); }
    std::string outerPath() const { return outer.getFullPathName().toStdString(); }

    static std::string document (const std::string& attributes = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kiv version=\"8\" " + attributes + "/>\r\n";
    }

    /** Writes bytes at a raw path below the outer folder, making its folders. */
    void write (const std::string& relative, const std::string& bytes) const
    {
        const auto path = outerPath() + "/" + relative;
        makeFoldersFor (path);
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, bytes.data(), bytes.size());
            ::close (fd);
        }
    }

    void pipe (const std::string& relative) const
    {
        const auto path = outerPath() + "/" + relative;
        makeFoldersFor (path);
        ::mkfifo (path.c_str(), 0644);
    }

    void link (const std::string& relative, const std::string& target) const
    {
        const auto path = outerPath() + "/" + relative;
        makeFoldersFor (path);
        [[maybe_unused]] const auto made = ::symlink (target.c_str(), path.c_str());
    }

    /** Every entry below the outer folder by raw relative path: its kind and, for a regular file,
        its bytes; for a link, where it leads. */
    std::map<std::string, std::string> snapshot (bool withPresets = true) const
    {
        std::map<std::string, std::string> entries;
        walk (outerPath(), {}, withPresets, entries);
        return entries;
    }

    const juce::File outer;

private:
    static void makeFoldersFor (const std::string& path)
    {
        for (auto slash = path.find ('/', 1); slash != std::string::npos; slash = path.find ('/', slash + 1))
            ::mkdir (path.substr (0, slash).c_str(), 0755);
    }

    static void walk (const std::string& path, const std::string& relative, bool withPresets, std::map<std::string, std::string>& entries)
    {
        DIR* dir = ::opendir (path.c_str());
        if (dir == nullptr)
            return;
        while (const auto* e = ::readdir (dir))
        {
            const std::string name (e->d_name);
            if (name == "." || name == "..")
                continue;
            const auto full = path + "/" + name;
            const auto rel = relative.empty() ? name : relative + "/" + name;
            if (! withPresets && rel == "presets")
                continue;

            struct stat info {};
            if (::lstat (full.c_str(), &info) != 0)
                continue;
            if (S_ISLNK (info.st_mode))
            {
                char target[4096] = {};
                const auto n = ::readlink (full.c_str(), target, sizeof (target) - 1);
                entries[rel] = "link:" + std::string (target, n > 0 ? (size_t) n : 0);
            }
            else if (S_ISDIR (info.st_mode))
            {
                entries[rel] = "folder";
                walk (full, rel, withPresets, entries);
            }
            else if (S_ISREG (info.st_mode))
            {
                std::string bytes;
                if (const int fd = ::open (full.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0)
                {
                    char buffer[4096];
                    for (ssize_t got; (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
                        bytes.append (buffer, (size_t) got);
                    ::close (fd);
                }
                entries[rel] = "file:" + bytes;
            }
            else
            {
                entries[rel] = "special";
            }
        }
        ::closedir (dir);
    }

    JUCE_DECLARE_NON_COPYABLE (OddPresetsPlace)
};

/** Frees a reader stuck in opening a pipe after a while, so that a fault shows as a failed test
    rather than a hung one: opening the writing end lets the reader's open return, and closing it
    gives an end of file. */
class PipeUnblocker
{
public:
    PipeUnblocker (std::vector<std::string> pipesToFree, int afterMs)
        : pipes (std::move (pipesToFree)), thread ([this, afterMs]
                                                   {
                                                       for (int waited = 0; waited < afterMs && ! done; waited += 10)
                                                           std::this_thread::sleep_for (std::chrono::milliseconds (10));
                                                       while (! done)
                                                       {
                                                           for (const auto& p : pipes)
                                                               if (const int fd = ::open (p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                                                               {
                                                                   freed = true;
                                                                   ::close (fd);
                                                               }
                                                           std::this_thread::sleep_for (std::chrono::milliseconds (10));
                                                       }
                                                   })
    {
    }

    ~PipeUnblocker()
    {
        done = true;
        thread.join();
    }

    /** True once a reader had to be freed. */
    bool hadToFree() const noexcept { return freed; }

private:
    const std::vector<std::string> pipes;
    std::atomic<bool> done{ false }, freed{ false };
    std::thread thread;
};
