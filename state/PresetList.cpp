#include "state/PresetList.h"

#include <cctype>
#include <dirent.h>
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

        DIR* dir = ::opendir (current.path.c_str());
        if (dir == nullptr)
            continue;
        const struct Closer { DIR* d; ~Closer() { ::closedir (d); } } closer{ dir };

        while (const auto* entry = ::readdir (dir))
        {
            if (stopRequested())
                return {};

            const std::string name (entry->d_name);
            if (name == "." || name == "..")
                continue;

            const auto path = current.path + (current.path.back() == '/' ? "" : "/") + name;
            const auto nameIsText = current.nameIsText && isStrict (name);

            // Follows a link to what it names; a dangling link or a loop fails here and is passed over.
            struct stat info {};
            if (::stat (path.c_str(), &info) != 0)
                continue;

            if (S_ISDIR (info.st_mode))
            {
                if (entered.insert ({ info.st_dev, info.st_ino }).second)
                    pending.push_back ({ path, nameIsText });
                continue;
            }

            if (! endsWithCaseless (name, wanted))
                continue;

            if (! S_ISREG (info.st_mode))
                ++listing.notRegularFiles;
            else if (! nameIsText)
                ++listing.namesNotUtf8;
            else if (const auto text = Utf8Text::decodeStrict (path.data(), path.size()))
                listing.files.add (juce::File (*text));
            else
                ++listing.namesNotUtf8;
        }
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
