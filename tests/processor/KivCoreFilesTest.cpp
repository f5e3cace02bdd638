#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "support/TemporaryHome.h"

namespace
{
/** Once the time is up, keeps opening the write end of every pipe it watches without blocking,
    which frees a reader stuck in open(): a test that would hang fails instead. Such an open of a
    pipe succeeds only while someone has it open for reading, so a slow machine alone never counts
    as a wait (nor a file that took the pipe's place). */
class PipeWatchdog
{
public:
    PipeWatchdog (juce::Array<juce::File> pipesToFree, std::chrono::milliseconds limit)
        : pipes (std::move (pipesToFree)),
          thread ([this, limit]
                  {
                      std::unique_lock lock (mutex);
                      if (woken.wait_for (lock, limit, [this] { return finished; }))
                          return;
                      do
                      {
                          for (const auto& pipe : pipes)
                          {
                              const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                              if (fd >= 0)
                              {
                                  struct stat info {};
                                  if (::fstat (fd, &info) == 0 && S_ISFIFO (info.st_mode))
                                      fired = true;
                                  ::close (fd);
                              }
                          }
                      } while (! woken.wait_for (lock, std::chrono::milliseconds (10), [this] { return finished; }));
                  })
    {
    }

    ~PipeWatchdog() { stop(); }

    /** Whether a reader waited on a pipe past the time limit before stop(). */
    bool stop()
    {
        {
            const std::scoped_lock lock (mutex);
            finished = true;
        }
        woken.notify_all();
        if (thread.joinable())
            thread.join();
        return fired;
    }

private:
    juce::Array<juce::File> pipes;
    std::mutex mutex;
    std::condition_variable woken;
    bool finished = false;
    std::atomic<bool> fired{ false };
    std::thread thread;
};
} // namespace

TEST (KivCoreFiles, TwoInstancesInOneProcessKeepEachOthersSettings)
{
    TemporaryHome temp;
    auto first = std::make_unique<KivCore>();
    auto second = std::make_unique<KivCore>();

    second->getProperties().setMidiOutputDisabled (false);
    first->getProperties().setUiScale (1.5f); // the editor's resize, with the first's stale copy in memory
    first->getProperties().setProgramChangesDisabled (false);

    auto third = std::make_unique<KivCore>();
    EXPECT_FALSE (third->getProperties().isMidiOutputDisabled());
    EXPECT_TRUE (third->isMidiOutputEnabled());
    EXPECT_FALSE (third->getProperties().programChangesDisabled.load());
    EXPECT_DOUBLE_EQ (third->getProperties().getUserSettings().getDoubleValue ("scale"), 1.5);

    // The first learns of the second's switch when it looks again (its editor opening does).
    first->getProperties().reloadSettings();
    EXPECT_TRUE (first->isMidiOutputEnabled());
}

TEST (KivCoreFiles, APipeAtTheSettingsPathOrTheDefaultPresetNeitherHangsNorIsTaken)
{
    struct Case
    {
        const char* name;
        std::function<juce::File (const TemporaryHome&)> pipe;
        bool defaultLoads;
    };
    const Case cases[] = {
        { "settings file", [] (const TemporaryHome& home) { return home.settingsFile(); }, true },
        { "default preset", [] (const TemporaryHome& home) { return home.fallbackPresets().getChildFile ("default.plumora"); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryHome temp;
        const auto pipe = c.pipe (temp);
        pipe.getParentDirectory().createDirectory();
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

        PipeWatchdog watchdog ({ pipe }, std::chrono::seconds (1));
        auto core = std::make_unique<KivCore>();
        EXPECT_FALSE (watchdog.stop()) << "the constructor waited on the pipe";

        // The instance starts with defaults and works; the pipe is never taken for a preset.
        EXPECT_TRUE (core->getProperties().isMidiOutputDisabled());
        EXPECT_EQ (core->getProperties().getValue ("specialPresetsDirectory", {}), KivPropertiesBase::secondPlaceholder);
        EXPECT_EQ (core->getCurrentPresetPath().isNotEmpty(), c.defaultLoads) << core->getLastLoadError();
        if (! c.defaultLoads)
        {
            EXPECT_TRUE (core->getLastLoadError().contains ("regular file")) << core->getLastLoadError();
        }
        core->getProperties().setValue ("tuningDirectory", "/t/");
        EXPECT_TRUE (core->getProperties().getLastSaveError().isEmpty()) << core->getProperties().getLastSaveError();
    }
}
