/*
 * Locates the default preset file under a presets folder, first directly in it and then anywhere
 * below it, and picks the path that saving as default writes to.
 */
#include "state/DefaultPreset.h"

#include "state/PresetList.h"

namespace
{
juce::File findDirectlyIn (const juce::File& root, const juce::String& wanted)
{
    juce::File best;
    // Scans only files directly in root, not subfolders.
    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        const auto name = file.getFileName();
        if (! name.equalsIgnoreCase (wanted))
            continue;

        // The exact spelling wins at once; other spellings compete by natural, case-insensitive
        // order, and ties keep the first one seen.
        if (name == wanted)
            return file;

        if (best == juce::File() || name.compareNatural (best.getFileName(), false) < 0)
            best = file;
    }
    return best;
}
} // namespace

juce::File DefaultPreset::find (const juce::File& root, const juce::String& extensionWithoutDot)
{
    if (! root.isDirectory())
        return {};

    const auto wanted = "default." + extensionWithoutDot;
    // An empty File from the scan does not exist, so the search goes on below root.
    if (auto top = findDirectlyIn (root, wanted); top.existsAsFile())
        return top;

    for (const auto& file : findPresetFiles (root, extensionWithoutDot))
        if (file.getFileName().equalsIgnoreCase (wanted))
            return file;

    return {};
}

juce::File DefaultPreset::saveTarget (const juce::File& root, const juce::String& extensionWithoutDot)
{
    const auto wanted = "default." + extensionWithoutDot;
    if (root.isDirectory())
        if (auto top = findDirectlyIn (root, wanted); top.existsAsFile())
            return top;

    // When root is not a directory, the path inside it is still returned.
    return root.getChildFile (wanted);
}
