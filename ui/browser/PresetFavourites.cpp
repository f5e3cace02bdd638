#include "ui/browser/PresetFavourites.h"

#include "state/Utf8Text.h"

juce::String PresetFavourites::keyOf (const PresetMetadata& record)
{
    return record.soundbank + " " + record.tags[0] + " " + record.name;
}

juce::StringArray PresetFavourites::read (const juce::File& root)
{
    juce::StringArray lines;
    const auto file = root.getChildFile (fileName);
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return lines;

    // The file is written as UTF-8; anything else marks nothing rather than reaching a string.
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() > (size_t) maxBytes)
        return lines;
    if (const auto text = Utf8Text::decodeStrict (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        lines.addTokens (*text, "\r\n", "");
    return lines;
}

bool PresetFavourites::contains (const juce::StringArray& favourites, const juce::String& key)
{
    for (const auto& line : favourites)
        if (line.equalsIgnoreCase (key))
            return true;
    return false;
}

bool PresetFavourites::write (const juce::File& root, const juce::Array<PresetMetadata>& records)
{
    juce::StringArray keys;
    for (const auto& record : records)
        if (record.isFavourite)
            keys.add (keyOf (record));

    return root.getChildFile (fileName).replaceWithText (keys.joinIntoString ("\r\n"), false, false, nullptr);
}
