// The round trip a saved song makes: a program with any values and any texts becomes a host state,
// and a fresh instance restores exactly that program, each character XML 1.0 forbids as the
// stand-in. The restored program written again is the same state.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "ProgramParts.h"
#include "processor/KivMidiMap.h"
#include "processor/ParameterIds.h"
#include "state/DocumentWriter.h"
#include "state/ProgramDocument.h"
#include "state/ProgramXml.h"
#include "state/Utf8Text.h"

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
struct Parts : ProgramParts
{
    juce::MemoryBlock hostState()
    {
        auto s = state();
        return DocumentWriter::hostStateOf (ProgramXml::write (s, {}));
    }

    /** As a fresh instance, for what a restore leaves as it finds it: no path, no sound bank, no map. */
    bool restore (const juce::MemoryBlock& block)
    {
        params.currentPresetPath.set ({});
        params.currentPresetMetadata.set (PresetMetadata{});
        params.midiMap.clear();

        const auto reading = ProgramDocument::parseHostState (block.getData(), block.getSize());
        if (! reading.ok())
            return false;
        auto s = state();
        ProgramXml::read (reading.document.get(), s, {});
        return true;
    }
};

/** Any text a name can hold: the bytes as strict UTF-8 when they are, as Latin-1 otherwise. */
juce::String textFrom (FuzzedDataProvider& input)
{
    const auto bytes = input.ConsumeRandomLengthString (300);
    if (auto strict = Utf8Text::decodeStrict (bytes.data(), bytes.size()))
        return *strict;
    return Utf8Text::decodeLatin1 (bytes.data(), bytes.size());
}

juce::String expected (const juce::String& text)
{
    juce::String result;
    for (const auto c : text)
        result += Utf8Text::isXmlCharacter (c) ? c : ProgramDocument::standIn;
    return result;
}

void check (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "round trip changed %s\n", what);
    std::abort();
}

#define CHECK(condition) check (condition, #condition)

juce::String idOf (juce::AudioProcessorParameter* parameter)
{
    auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
    return withId != nullptr ? withId->paramID : juce::String();
}

/** A restore told to keep the arpeggiator's settings keeps them: the saved program never asks that. */
void setAll (Parts& parts, float value)
{
    for (auto* parameter : parts.owner.getParameters())
        parameter->setValueNotifyingHost (value);
    parts.params.getParameter (ParameterIds::arpnotloadsettings)->setValueNotifyingHost (0.0f);
}

/** The parameters a restore takes from the state (the performance controls it leaves as they are),
    found by restoring two programs whose every parameter differs. */
juce::StringArray* restoredIds = nullptr;
Parts* savedParts = nullptr;
Parts* restoredParts = nullptr;
Parts* againParts = nullptr;

juce::StringArray idsARestoreTakes()
{
    std::map<juce::String, int> taken;
    for (const float value : { 0.2f, 0.8f })
    {
        Parts from, into;
        setAll (from, value);
        if (! into.restore (from.hostState()))
            std::abort();
        for (auto* parameter : from.owner.getParameters())
            if (into.params.getParameterValue (idOf (parameter)) == parameter->getValue())
                ++taken[idOf (parameter)];
    }

    juce::StringArray ids;
    for (const auto& [id, count] : taken)
        if (count == 2 && id.isNotEmpty())
            ids.add (id);
    return ids;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: the process ends with the run, and JUCE's shutdown at exit would race the
    // destruction of its own statics.
    juce::initialiseJuce_GUI();
    restoredIds = new juce::StringArray (idsARestoreTakes());
    // Made once: a program is far quicker to set and restore than its parameters are to make.
    savedParts = new Parts();
    restoredParts = new Parts();
    againParts = new Parts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input (data, size);
    auto& saved = *savedParts;
    auto& restored = *restoredParts;
    auto& again = *againParts;

    // Texts first: numbers are taken from the input's end, so even a short input names things.
    saved.params.programName.set (textFrom (input));
    saved.params.currentPresetPath.set (textFrom (input));
    saved.tuning.name.set (textFrom (input));

    PresetMetadata metadata;
    metadata.author = textFrom (input);
    metadata.description = textFrom (input);
    metadata.soundbank = textFrom (input);
    metadata.tags.addTokens (textFrom (input), " ", "");
    saved.params.currentPresetMetadata.set (metadata);

    for (const auto& id : *restoredIds)
        saved.params.getParameter (id)->setValueNotifyingHost (input.ConsumeProbability<float>());
    saved.params.getParameter (ParameterIds::arpnotloadsettings)->setValueNotifyingHost (0.0f);

    for (auto& pitch : saved.tuning.pitches)
        pitch = input.ConsumeFloatingPointInRange (-1024.0f, 1024.0f);

    auto& mpe = saved.mpeSettings;
    for (auto* field : { &mpe.crossfade1, &mpe.crossfade2, &mpe.rise, &mpe.fall, &mpe.pressureScale })
        *field = input.ConsumeProbability<float>();
    mpe.bipolarTimbre = input.ConsumeBool();

    const auto& parameters = saved.owner.getParameters();
    saved.params.midiMap.clear();
    const auto mapped = input.ConsumeIntegralInRange (0, 4);
    for (int i = 0; i < mapped; ++i)
    {
        const auto controller = input.ConsumeIntegralInRange (0, KivMidiMap::numControllers - 1);
        saved.params.midiMap.setParameterId (controller, idOf (parameters[input.ConsumeIntegralInRange (0, parameters.size() - 1)]));
    }

    const auto block = saved.hostState();
    CHECK (restored.restore (block));

    for (const auto& id : *restoredIds)
        check (restored.params.getParameterValue (id) == saved.params.getParameterValue (id), id.toRawUTF8());

    CHECK (restored.params.programName.get() == expected (saved.params.programName.get()));
    CHECK (restored.params.currentPresetPath.get() == expected (saved.params.currentPresetPath.get()));
    CHECK (restored.tuning.name.get() == expected (saved.tuning.name.get()));
    for (size_t note = 0; note < saved.tuning.pitches.size(); ++note)
        CHECK (restored.tuning.pitches[note] == saved.tuning.pitches[note]);

    // The writer cleaned the saved tags in place.
    const auto before = saved.params.currentPresetMetadata.get();
    const auto after = restored.params.currentPresetMetadata.get();
    CHECK (after.author == expected (before.author));
    CHECK (after.description == expected (before.description));
    if (before.soundbank.isNotEmpty())
        CHECK (after.soundbank == expected (before.soundbank));
    CHECK (after.tags.size() == before.tags.size());
    for (int i = 0; i < before.tags.size(); ++i)
        CHECK (after.tags[i] == expected (before.tags[i]));

    const auto& mpeBack = restored.mpeSettings;
    CHECK (mpeBack.crossfade1 == mpe.crossfade1 && mpeBack.crossfade2 == mpe.crossfade2 && mpeBack.rise == mpe.rise
           && mpeBack.fall == mpe.fall && mpeBack.pressureScale == mpe.pressureScale && mpeBack.bipolarTimbre == mpe.bipolarTimbre);

    for (int controller = 0; controller < KivMidiMap::numControllers; ++controller)
        if (saved.params.midiMap.getParameterId (controller).isNotEmpty())
            CHECK (restored.params.midiMap.getParameterId (controller) == saved.params.midiMap.getParameterId (controller));

    // Restored once, the program is a fixed point: what it saves, restored, saves the very same.
    CHECK (again.restore (restored.hostState()));
    CHECK (again.hostState() == restored.hostState());
    return 0;
}
