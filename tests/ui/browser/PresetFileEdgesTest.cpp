#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <set>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "processor/KivCore.h"
#include "state/PresetList.h"
#include "state/SafeFileWriter.h"
#include "support/FileWriteFaults.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/KivPresetBrowserComponent.h"
#include "ui/browser/OddPresetFilesTest.h"
#include "ui/browser/PresetBrowser.h"
#include "ui/browser/PresetBrowserModel.h"
#include "ui/browser/PresetChooser.h"
#include "ui/browser/PresetFavourites.h"

using BrowserTestSupport::pumpUntil;
namespace ops = PresetFileOperations;

namespace
{
bool scanned (PresetBrowserModel& model) { return pumpUntil ([&] { return ! model.isScanning(); }); }

juce::StringArray namesOf (const juce::Array<PresetMetadata>& records)
{
    juce::StringArray names;
    for (const auto& r : records)
        names.add (r.name);
    return names;
}

std::string presetPath (const OddPresetsPlace& place, const std::string& relative) { return place.presetsPath() + "/" + relative; }

/** Ends the test process as failed when the guarded work has not finished in a generous time: a
    fault that never returns would otherwise hang the whole run. */
class Watchdog
{
public:
    explicit Watchdog (const char* what) : thread ([this, what]
                                                   {
                                                       std::unique_lock<std::mutex> hold (lock);
                                                       if (! done.wait_for (hold, std::chrono::seconds (20), [this] { return finished; }))
                                                       {
                                                           ADD_FAILURE() << what << " did not finish";
                                                           std::fflush (nullptr);
                                                           std::_Exit (1);
                                                       }
                                                   })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }

private:
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

/** Gives a folder and what is in it to the unprivileged user the tests check access as, so that
    this user may write there as the owner would. */
void giveToUser (const std::string& path)
{
    if (::geteuid() == 0)
    {
        [[maybe_unused]] const auto changed = ::chown (path.c_str(), 65534, 65534);
    }
}

/** Removes a folder tree too deep for its paths, one level at a time through folder handles. */
void removeDeepTree (int parent, const char* name)
{
    const int fd = ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
    {
        if (DIR* dir = ::fdopendir (fd))
        {
            std::vector<std::pair<std::string, bool>> entries;
            while (const auto* e = ::readdir (dir))
                if (std::string (e->d_name) != "." && std::string (e->d_name) != "..")
                    entries.emplace_back (e->d_name, e->d_type == DT_DIR);
            for (const auto& [entry, isFolder] : entries)
                if (isFolder)
                    removeDeepTree (fd, entry.c_str());
                else
                    ::unlinkat (fd, entry.c_str(), 0);
            ::closedir (dir);
        }
        else
        {
            ::close (fd);
        }
    }
    ::unlinkat (parent, name, AT_REMOVEDIR);
}
} // namespace

TEST (PresetFileEdges, ARenameOntoAnotherNameOfTheSameFileIsRefused)
{
    // "Warm" and "warm" lead to one file: through a link, or as two hard links of it.
    for (const bool symbolic : { true, false })
    {
        SCOPED_TRACE (symbolic ? "symbolic link" : "hard link");
        OddPresetsPlace place;
        place.write ("presets/Bank/warm.plumora", OddPresetsPlace::document ("author=\"Real\""));
        if (symbolic)
            place.link ("presets/Bank/Warm.plumora", "warm.plumora");
        else
            ASSERT_EQ (::link (presetPath (place, "Bank/warm.plumora").c_str(), presetPath (place, "Bank/Warm.plumora").c_str()), 0);
        const auto before = place.snapshot();

        PresetBrowserModel model (place.presets());
        model.rescan();
        ASSERT_TRUE (scanned (model));
        auto names = namesOf (model.allRecords);
        names.sort (false);
        ASSERT_EQ (names, juce::StringArray ({ "Warm", "warm" }));
        const auto linkPath = place.presets().getChildFile ("Bank/Warm.plumora").getFullPathName();

        const auto outcome = model.rename (linkPath, "warm");
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.message, "A preset named \"warm\" already exists.");
        EXPECT_FALSE (ops::moveWithoutReplacing (juce::File (linkPath), place.presets().getChildFile ("Bank/warm.plumora")));
        EXPECT_GE (model.rowOfPath (linkPath), 0);
        EXPECT_EQ (place.snapshot(), before);
    }
}
