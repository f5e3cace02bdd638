/*
 * Times preset listing and stepping over a real folder. UnpackedBank parses the factory bank XML,
 * writes each entry under a temporary folder and deletes that folder when destroyed. The
 * benchmarks either scan that tree or step through it.
 */
#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include "processor/PresetSelectorInterface.h"
#include "state/FactoryBank.h"
#include "state/KivProperties.h"
#include "state/PresetList.h"

namespace
{
/** The factory bank unpacked into a throw-away folder, and a selector that takes each load as current. */
struct UnpackedBank : PresetSelectorInterface
{
    UnpackedBank()
    {
        root.createDirectory();
        const auto bank = juce::parseXML (juce::String::fromUTF8 (FactoryBank::data(), FactoryBank::size()));
        for (auto* entry : bank->getChildIterator())
        {
            // bankEntryTarget maps the entry's path attribute onto a file under root; its parent
            // folders are created before the entry is written.
            const auto target = KivPropertiesBase::bankEntryTarget (root, entry->getStringAttribute ("path"));
            target.getParentDirectory().createDirectory();
            entry->writeTo (target);
        }
    }

    ~UnpackedBank() override { root.deleteRecursively(); }

    juce::String getPresetsDirectory() override { return juce::File::addTrailingSeparator (root.getFullPathName()); }
    juce::String getCurrentPresetPath() override { return current; }
    void loadPreset (juce::String text, juce::String path, juce::String) override
    {
        benchmark::DoNotOptimize (text.length());
        // Recording the path makes it the current preset that the next stepPreset call reads back.
        current = path;
    }

    juce::File root = juce::File::createTempFile ("lumora-bench-presets");
    juce::String current;
};

// Program changes and the preset arrows rescan the whole tree every time.
void presetListScan (benchmark::State& state)
{
    UnpackedBank bank;
    for (auto _ : state)
        benchmark::DoNotOptimize (listPresetFiles (bank).size());
    // The count is taken once, outside the timed loop.
    state.counters["presets"] = (double) listPresetFiles (bank).size();
}
BENCHMARK (presetListScan)->Unit (benchmark::kMicrosecond);

void presetStepForward (benchmark::State& state)
{
    UnpackedBank bank;
    const auto last = listPresetFiles (bank).getLast().getFullPathName();
    for (auto _ : state)
    {
        stepPreset (1, bank);
        // Once the last file is current, current is cleared, so the loop does not keep stepping
        // from the end.
        if (bank.current == last)
            bank.current = {};
    }
}
BENCHMARK (presetStepForward)->Unit (benchmark::kMicrosecond);
} // namespace
