#include "state/PresetList.h"

#include "processor/ParameterIds.h"

namespace
{
struct CaselessNaturalOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareNatural (b.getFullPathName(), false);
    }
};

void loadFile (const juce::File& file, PresetSelectorInterface& selector)
{
    // An unreadable file gives empty text; loading it still makes it the current preset.
    selector.loadPreset (file.loadFileAsString(), file.getFullPathName(), file.getFileNameWithoutExtension());
}
} // namespace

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

    const auto target = index + delta;
    if (target >= 0 && target < files.size())
        loadFile (files.getReference (target), selector);
}

void loadPresetFileAt (int index, PresetSelectorInterface& selector)
{
    const auto files = listPresetFiles (selector);
    if (index >= 0 && index < files.size())
        loadFile (files.getReference (index), selector);
}
