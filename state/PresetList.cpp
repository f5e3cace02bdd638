#include "state/PresetList.h"

#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "processor/ParameterIds.h"
#include "state/ProgramDocument.h"
#include "state/Utf8Text.h"

namespace
{
struct CaselessNaturalOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareNatural (b.getFullPathName(), false);
    }
};

bool endsWithCaseless (const std::string& name, const std::string& suffix)
{
    if (name.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
    {
        const auto a = (unsigned char) name[name.size() - suffix.size() + i], b = (unsigned char) suffix[i];
        if (std::tolower (a) != std::tolower (b))
            return false;
    }
    return true;
}

bool isStrict (const std::string& bytes) { return Utf8Text::isStrictUtf8 (bytes.data(), bytes.size()); }

std::string childPath (const std::string& folder, const std::string& name)
{
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

/** Why an entry of a folder could not be looked at. */
struct Unreachable
{
    const std::string& name;
    const std::string& path;
    int error;       // errno of the failed stat
    unsigned char type; // the folder's own word on the entry (DT_*), DT_UNKNOWN when it gives none
};

/** Calls visit (name, path, what the path leads to) for every entry of a folder but "." and "..";
    an entry that cannot be looked at (a dangling link, a loop, a path too long) goes to
    unreachable instead, when given. False when visit asks to stop. Nothing is opened. openError,
    when given, gets the errno of a folder that could not be opened (0 when it was). */
template <typename Visit, typename Missed>
bool forEachEntry (const std::string& folder, Visit&& visit, Missed&& unreachable, int* openError = nullptr)
{
    DIR* dir = ::opendir (folder.c_str());
    if (openError != nullptr)
        *openError = dir == nullptr ? errno : 0;
    if (dir == nullptr)
        return true;
    const struct Closer { DIR* d; ~Closer() { ::closedir (d); } } closer{ dir };

    while (const auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);
        if (name == "." || name == "..")
            continue;
        const auto path = childPath (folder, name);
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0)
        {
            if (! unreachable (Unreachable{ name, path, errno, entry->d_type }))
                return true;
            continue;
        }
        if (! visit (name, path, info))
            return false;
    }
    return true;
}

template <typename Visit>
bool forEachEntry (const std::string& folder, Visit&& visit)
{
    return forEachEntry (folder, std::forward<Visit> (visit), [] (const Unreachable&) { return true; });
}

bool isLink (const std::string& path)
{
    struct stat info {};
    return ::lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode);
}

std::optional<juce::File> strictFile (const std::string& path)
{
    if (const auto text = Utf8Text::decodeStrict (path.data(), path.size()))
        return juce::File (*text);
    return std::nullopt;
}
} // namespace

PresetFolderListing listPresetFolder (const juce::File& folder, const juce::String& extensionWithoutDot,
                                      const std::function<bool()>& shouldStop)
{
    PresetFolderListing listing;
    const auto stopRequested = [&]
    { return shouldStop != nullptr && shouldStop(); };

    const std::string rootPath = folder.getFullPathName().toStdString();
    const std::string wanted = ("." + extensionWithoutDot).toStdString();

    struct stat rootInfo {};
    if (rootPath.empty() || ::stat (rootPath.c_str(), &rootInfo) != 0 || ! S_ISDIR (rootInfo.st_mode))
        return listing;

    // Folders by device and inode: one reached again through a link is not entered again.
    std::set<std::pair<dev_t, ino_t>> entered{ { rootInfo.st_dev, rootInfo.st_ino } };
    struct Pending
    {
        std::string path;
        bool nameIsText;
    };
    std::vector<Pending> pending{ { rootPath, isStrict (rootPath) } };

    while (! pending.empty())
    {
        const auto current = std::move (pending.back());
        pending.pop_back();

        // Returns false to give up the rest of a folder whose entries cannot be looked into.
        const auto missed = [&] (const Unreachable& entry)
        {
            switch (entry.error)
            {
                case ENAMETOOLONG:
                    // Only what may be a preset or lead to some: a plain file of another kind is no loss.
                    if (entry.type != DT_REG || endsWithCaseless (entry.name, wanted))
                        ++listing.leftOut.pathsTooLong;
                    return true;
                case ELOOP:
                    ++listing.leftOut.linkLoops;
                    return true;
                case ENOENT:
                case ENOTDIR:
                    // A link that leads nowhere; anything else was removed meanwhile and is no loss.
                    if (isLink (entry.path))
                        ++listing.leftOut.danglingLinks;
                    return true;
                default:
                    // A folder that may be listed but not looked into: counted once, as the folder.
                    ++listing.leftOut.unreadableFolders;
                    return false;
            }
        };

        int openError = 0;
        const auto finished = forEachEntry (current.path, [&] (const std::string& name, const std::string& path, const struct stat& info)
        {
            if (stopRequested())
                return false;

            const auto nameIsText = current.nameIsText && isStrict (name);
            if (S_ISDIR (info.st_mode))
            {
                if (entered.insert ({ info.st_dev, info.st_ino }).second)
                    pending.push_back ({ path, nameIsText });
            }
            else if (endsWithCaseless (name, wanted))
            {
                if (! S_ISREG (info.st_mode))
                    ++listing.leftOut.notRegularFiles;
                else if (const auto file = nameIsText ? strictFile (path) : std::nullopt)
                    listing.files.add (*file);
                else
                    ++listing.leftOut.namesNotUtf8;
            }
            return true;
        }, missed, &openError);
        if (! finished)
            return {};
        if (openError == ENAMETOOLONG)
            ++listing.leftOut.pathsTooLong;
        else if (openError != 0 && openError != ENOENT)
            ++listing.leftOut.unreadableFolders;
    }

    CaselessNaturalOrder order;
    listing.files.sort (order, true);
    return listing;
}

bool loadPresetFile (const juce::File& file, PresetSelectorInterface& selector)
{
    const auto path = file.getFullPathName();
    const auto reading = ProgramDocument::readFile (file);
    if (! reading.ok())
    {
        selector.presetRefused (path, reading.error);
        return false;
    }

    selector.loadPreset (reading.text, path, file.getFileNameWithoutExtension());
    return selector.getCurrentPresetPath() == path;
}

juce::Array<juce::File> listFolderEntries (const juce::File& folder, bool folders)
{
    juce::Array<juce::File> entries;
    const auto path = folder.getFullPathName().toStdString();
    if (path.empty())
        return entries;

    forEachEntry (path, [&] (const std::string& name, const std::string& entryPath, const struct stat& info)
                  {
                      if (folders ? S_ISDIR (info.st_mode) : S_ISREG (info.st_mode))
                          if (const auto file = isStrict (name) ? strictFile (entryPath) : std::nullopt)
                              entries.add (*file);
                      return true;
                  });

    CaselessNaturalOrder order;
    entries.sort (order, true);
    return entries;
}

juce::Array<juce::File> findPresetFiles (const juce::File& folder, const juce::String& extensionWithoutDot)
{
    return listPresetFolder (folder, extensionWithoutDot).files;
}

juce::Array<juce::File> listPresetFiles (PresetSelectorInterface& selector)
{
    return findPresetFiles (juce::File (selector.getPresetsDirectory()), ParameterIds::presetExtension);
}

void stepPreset (int delta, PresetSelectorInterface& selector)
{
    const auto files = listPresetFiles (selector);
    const auto current = selector.getCurrentPresetPath();

    int index = -1;
    for (int i = 0; i < files.size(); ++i)
    {
        if (files.getReference (i).getFullPathName().equalsIgnoreCase (current))
        {
            index = i;
            break;
        }
    }

    // A refused file is passed over, so one bad file cannot wall off the rest of the list.
    const auto direction = delta < 0 ? -1 : 1;
    for (auto target = index + delta; delta != 0 && target >= 0 && target < files.size(); target += direction)
        if (loadPresetFile (files.getReference (target), selector))
            return;
}

void loadPresetFileAt (int index, PresetSelectorInterface& selector)
{
    const auto files = listPresetFiles (selector);
    if (index >= 0 && index < files.size())
        loadPresetFile (files.getReference (index), selector);
}
