#include "state/PresetMetadata.h"

void readPresetMetadata (const juce::XmlElement* root, PresetMetadata& metadata)
{
    if (root == nullptr)
        return;

    if (root->hasAttribute ("author"))
        metadata.author = root->getStringAttribute ("author");

    // An empty sound bank keeps the one the browser derived from the file's folder.
    const auto soundbank = root->getStringAttribute ("soundbank");
    if (soundbank.isNotEmpty())
    {
        metadata.soundbank = soundbank;
        metadata.soundbankLabel = soundbank;
    }

    if (root->hasAttribute ("tags"))
    {
        metadata.tags.clear();
        const auto tags = root->getStringAttribute ("tags");
        if (tags.isNotEmpty())
            metadata.tags.addTokens (tags, " ", "");
    }

    if (root->hasAttribute ("description"))
        metadata.description = root->getStringAttribute ("description");
}
