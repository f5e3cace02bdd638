#include "state/PresetList.h"

#include "processor/ParameterIds.h"
#include "state/ProgramDocument.h"

namespace
{
struct CaselessNaturalOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareNatural (b.getFullPathName(), false);
    }
};
} // namespace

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
    juce::Array<juce::File> files;
    if (! folder.isDirectory())
        return files;

    const auto wantedExtension = "." + extensionWithoutDot;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        const auto& file = entry.getFile();
        if (file.getFileExtension().equalsIgnoreCase (wantedExtension))
            files.add (file);
    }

    CaselessNaturalOrder order;
    files.sort (order, true);
    return files;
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
