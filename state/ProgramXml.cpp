#include "state/ProgramXml.h"

#include <juce_events/juce_events.h>

#include "engine/TuningTable.h"
#include "engine/VoiceTuningList.h"
#include "processor/MpeSettings.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "state/DocumentValues.h"
#include "state/LegacyMidiMapIndex.h"
#include "state/ProgramParameterReader.h"

namespace ids = ParameterIds;

namespace
{
// Numbers are single-precision values widened to double, so JUCE writes the exact widened value and
// reading it back narrows to the very same float.
void setFloat (juce::XmlElement& element, const juce::String& name, float value)
{
    element.setAttribute (name, static_cast<double> (value));
}

void writeMetadata (juce::XmlElement& root, Params& params)
{
    // One snapshot, with the cleaned tags written back to that same record: a preset loaded
    // meanwhile (another thread) keeps its own tags.
    PresetMetadata metadata;
    bool hadTags = false;
    params.currentPresetMetadata.modify ([&metadata, &hadTags] (PresetMetadata& stored)
                                         {
        hadTags = ! stored.tags.isEmpty();
        if (hadTags)
        {
            stored.tags.removeDuplicates (true);
            stored.tags.removeEmptyStrings (true);
        }
        metadata = stored; });

    if (metadata.author.isNotEmpty())
        root.setAttribute (ids::author, metadata.author);
    if (metadata.description.isNotEmpty())
        root.setAttribute (ids::description, metadata.description);
    if (metadata.soundbank.isNotEmpty())
        root.setAttribute (ids::soundbank, metadata.soundbank);

    if (hadTags)
        root.setAttribute (ids::tags, metadata.tags.joinIntoString (" "));
}

bool isStoredParameter (const juce::String& id)
{
    return id != ids::paramfxlock && id != ids::presetup && id != ids::presetdown;
}

void writeParameters (juce::XmlElement& program, Params& params)
{
    // The owner's list is the host layout, so attributes follow the order hosts see.
    for (auto* parameter : params.owner.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (isStoredParameter (withId->paramID))
                setFloat (program, withId->paramID, parameter->getValue());
}

void writeTuning (juce::XmlElement& program, const TuningTable& tuning)
{
    auto* table = program.createNewChildElement ("tuningtable");
    table->setAttribute ("name", tuning.name.get());
    for (const auto& pitch : tuning.pitches)
        setFloat (*table->createNewChildElement ("entry"), "tuning", pitch);
}

void writeVoiceTunings (juce::XmlElement& program, const VoiceTuningList& list)
{
    auto* sets = program.createNewChildElement ("voicetunings");
    for (const auto& set : list.items)
    {
        auto* element = sets->createNewChildElement ("voicetuning");
        setFloat (*element, "cutoff", set.cutoff);
        setFloat (*element, "detune", set.detune);
        setFloat (*element, "attack", set.attack);
        setFloat (*element, "decay", set.decay);
        setFloat (*element, "release", set.release);
        setFloat (*element, "pan", set.pan);
    }
}

void writeMpeSettings (juce::XmlElement& program, const MpeSettings& settings)
{
    auto* element = program.createNewChildElement ("MpeSettings");
    setFloat (*element, "crossfade1", settings.crossfade1);
    setFloat (*element, "crossfade2", settings.crossfade2);
    setFloat (*element, "rise", settings.rise);
    setFloat (*element, "fall", settings.fall);
    element->setAttribute ("bipolarTimbre", settings.bipolarTimbre ? 1 : 0);
    setFloat (*element, "pressureScale", settings.pressureScale);
}

void writeMidiMap (juce::XmlElement& root, const KivMidiMap& map)
{
    auto* element = root.createNewChildElement ("midimap");
    for (int controller = 0; controller < KivMidiMap::numControllers; ++controller)
    {
        const auto& id = map.getParameterId (controller);
        if (id.isEmpty())
            continue;

        auto* entry = element->createNewChildElement ("map");
        entry->setAttribute ("param", id);
        entry->setAttribute ("controllernumber", controller);
    }
}
} // namespace

juce::XmlElement ProgramXml::write (ProgramState& state, const juce::String& presetName)
{
    auto& params = state.params;

    juce::XmlElement root ("kiv");
    root.setAttribute ("curprogram", 0);
    root.setAttribute ("version", currentVersion);
    writeMetadata (root, params);

    if (presetName.isNotEmpty())
        params.programName.set (presetName);

    auto* programs = root.createNewChildElement ("programs");
    auto* program = programs->createNewChildElement ("program");
    program->setAttribute ("path", params.currentPresetPath.get());
    program->setAttribute ("programname", params.programName.get());
    writeParameters (*program, params);
    writeTuning (*program, state.tuning);
    writeVoiceTunings (*program, state.voiceTunings);
    writeMpeSettings (*program, state.mpeSettings);

    writeMidiMap (root, params.midiMap);
    return root;
}

namespace
{
// Pitches may be any finite number of semitones; a table far beyond hearing in either direction is
// the user's choice, but it stays where frequencies remain finite numbers.
constexpr float lowestPitch = -1024.0f;
constexpr float highestPitch = 1024.0f;

constexpr float randomCalibrationSpread = 0.2f;

void resetMetadata (Params& params, const juce::XmlElement& root)
{
    auto metadata = params.currentPresetMetadata.get();
    const auto index = metadata.index;
    metadata = PresetMetadata{};
    metadata.index = index;
    // The tag list starts empty, not with one blank tag: a blank would be written back as an empty
    // "tags" attribute, so saving, restoring and saving again would never give the same document.
    readPresetMetadata (&root, metadata);
    params.currentPresetMetadata.set (std::move (metadata));
}

const juce::XmlElement* chooseProgram (const juce::XmlElement& root, const juce::XmlElement& programs)
{
    const auto count = programs.getNumChildElements();
    const auto chosen = DocumentValues::integer (root, "curprogram", 0);
    return programs.getChildElement (chosen > 0 && chosen < count ? chosen : 0);
}

void readTuning (const juce::XmlElement& program, TuningTable& tuning)
{
    tuning.reset();

    const auto* table = DocumentValues::childNamed (program, "tuningtable");
    if (table == nullptr)
        return;

    tuning.name.set (table->getStringAttribute ("name"));

    // The table has a place for each MIDI note; entries beyond the last note are ignored.
    int note = 0;
    for (auto* entry : table->getChildIterator())
    {
        if (note >= TuningTable::numNotes)
            break;
        const auto equalTempered = static_cast<float> (note);
        tuning.pitches[(size_t) note] = DocumentValues::heldFloat (*entry, "tuning", equalTempered, lowestPitch, highestPitch);
        ++note;
    }
}

void readVoiceTunings (const juce::XmlElement& program, VoiceTuningList& list)
{
    list.resetToDefaults();

    const auto* sets = DocumentValues::childNamed (program, "voicetunings");
    if (sets == nullptr)
    {
        // Programs from before calibration was stored get a fresh, gentle scatter each load.
        randomizeVoiceTunings (list, randomCalibrationSpread);
        return;
    }

    auto set = list.items.begin();
    for (auto* element : sets->getChildIterator())
    {
        if (set == list.items.end())
            break;

        const auto value = [element] (const char* name)
        { return DocumentValues::unitFloat (*element, name, 0.5f); };
        set->setCutoff (value ("cutoff"));
        set->setDetune (value ("detune"));
        set->setAttack (value ("attack"));
        set->setDecay (value ("decay"));
        set->setRelease (value ("release"));
        set->setPan (value ("pan"));
        ++set;
    }
}

void readMpeSettings (const juce::XmlElement& program, MpeSettings& settings)
{
    settings.resetToDefaults();

    const auto* element = DocumentValues::childNamed (program, "MpeSettings");
    if (element == nullptr)
        return;

    // Each value falls back to the default just restored.
    const auto read = [element] (RelaxedAtomic<float>& field, const char* name)
    {
        field = DocumentValues::unitFloat (*element, name, field);
    };
    read (settings.crossfade1, "crossfade1");
    read (settings.crossfade2, "crossfade2");
    read (settings.rise, "rise");
    read (settings.fall, "fall");
    read (settings.pressureScale, "pressureScale");
    settings.bipolarTimbre = element->getBoolAttribute ("bipolarTimbre", settings.bipolarTimbre);
}

bool isController (int number)
{
    return number >= 0 && number < KivMidiMap::numControllers;
}

void readMidiMap (const juce::XmlElement& root, KivMidiMap& map, float version)
{
    const auto* element = DocumentValues::childNamed (root, "midimap");
    if (element == nullptr)
        return;

    // Entries the document does not mention keep their mapping.
    const bool numbered = version < 8.0f;
    for (auto* entry : element->getChildIterator())
    {
        if (numbered)
        {
            // Old maps name parameters by number; controller 0 and the data-entry controller 6 were never mappable.
            const auto controller = DocumentValues::integer (*entry, "controllernumber", -1);
            if (! entry->hasAttribute ("param") || controller < 1 || controller > 127 || controller == 6)
                continue;

            const auto& id = legacyMidiMapIndex (DocumentValues::integer (*entry, "param", 0));
            if (id.isNotEmpty())
                map.setParameterId (controller, id);
        }
        else
        {
            const auto id = entry->getStringAttribute ("param");
            if (id.isEmpty())
                continue;

            // A controller the map has no place for is dropped. An ID that names no parameter leaves
            // the controller driving nothing, as it would if stored.
            const auto controller = DocumentValues::integer (*entry, "controllernumber", 0);
            if (isController (controller))
                map.setParameterId (controller, id);
        }
    }
}
} // namespace

void ProgramXml::read (const juce::XmlElement* root, ProgramState& state, const juce::String& presetName)
{
    if (root == nullptr || ! DocumentValues::isNamed (*root, "kiv"))
        return;

    auto& params = state.params;
    const auto version = DocumentValues::narrowed (DocumentValues::finiteDouble (*root, "version", 1.0));

    resetMetadata (params, *root);

    if (const auto* programs = DocumentValues::childNamed (*root, "programs"))
    {
        if (programs->getNumChildElements() == 0)
            return;

        const auto& program = *chooseProgram (*root, *programs);
        const bool tuningLocked = state.tuning.locked;
        readProgram (program, params, version, tuningLocked);

        if (presetName.isNotEmpty())
            params.programName.set (presetName);

        if (! tuningLocked)
            readTuning (program, state.tuning);

        if (! state.voiceTunings.locked)
            readVoiceTunings (program, state.voiceTunings);

        if (! state.mpeSettingsLocked)
        {
            readMpeSettings (program, state.mpeSettings);
            if (state.mpeBroadcaster != nullptr)
                state.mpeBroadcaster->sendActionMessage ("StateChanged");
        }
    }

    // A preset load under the MIDI lock keeps the user's map; a host restore always brings its own.
    const bool midiLocked = params.getParameterValue (ParameterIds::midilock) >= 0.5f;
    if (midiLocked && presetName.isNotEmpty())
        return;

    readMidiMap (*root, params.midiMap, version);
}
