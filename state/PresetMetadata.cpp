#include "state/PresetMetadata.h"

#include <optional>

namespace
{
/** The fields of a document's root, read through attribute (name), which gives the attribute's text
    or nothing when the root has none of that name. */
template <typename Attribute>
void readFields (const Attribute& attribute, PresetMetadata& metadata)
{
    if (const auto author = attribute ("author"))
        metadata.author = *author;

    // An empty sound bank keeps the one the browser derived from the file's folder.
    if (const auto soundbank = attribute ("soundbank"); soundbank && soundbank->isNotEmpty())
    {
        metadata.soundbank = *soundbank;
        metadata.soundbankLabel = *soundbank;
    }

    if (const auto tags = attribute ("tags"))
    {
        metadata.tags.clear();
        if (tags->isNotEmpty())
            metadata.tags.addTokens (*tags, " ", "");
    }

    if (const auto description = attribute ("description"))
        metadata.description = *description;
}
} // namespace

void readPresetMetadata (const juce::XmlElement* root, PresetMetadata& metadata)
{
    if (root == nullptr)
        return;

    readFields ([root] (const char* name) -> std::optional<juce::String>
                {
                    if (! root->hasAttribute (name))
                        return std::nullopt;
                    return root->getStringAttribute (name);
                },
                metadata);
}

void readPresetMetadata (const ProgramDocument::Element& root, PresetMetadata& metadata)
{
    readFields ([&root] (const char* name) -> std::optional<juce::String>
                {
                    if (const auto* value = root.attribute (name))
                        return juce::String::fromUTF8 (value->data(), (int) value->size());
                    return std::nullopt;
                },
                metadata);
}
