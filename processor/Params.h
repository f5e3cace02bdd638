#pragma once

#include <functional>
#include <map>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/AudioProcessorDummy.h"
#include "processor/ITreeStateWrapper.h"
#include "processor/KivMidiMap.h"
#include "processor/SharedText.h"
#include "state/PresetMetadata.h"

/** The parameter set of one processor: both parameter trees, lookup by ID, the current program's
    texts and the MIDI map. */
class Params : public ITreeStateWrapper
{
public:
    using TextFunction = std::function<juce::String (float value, int maximumLength)>;

    explicit Params (juce::AudioProcessor& owner);
    ~Params();

    juce::AudioParameterFloat* getParameter (const juce::String& parameterId) override;

    /** Normalised value (value ÷ maximum) of a parameter; 0 for an ID that names none. */
    float getParameterValue (const juce::String& parameterId);

    /** Value in the parameter's own range (0 to its maximum); 0 for an ID that names none. */
    float getParameterValueInRange (const juce::String& parameterId);

    /** The tree that holds a parameter (host-less IDs live in treeStateNoHost). */
    juce::AudioProcessorValueTreeState& treeFor (const juce::String& parameterId);

    void removeListenerFromAllParameters (juce::AudioProcessorValueTreeState::Listener* listener);

    /** Calls fn (id, parameter) for every parameter, in the fixed walk order of parametersById. */
    void forEachParameter (const std::function<void (const juce::String&, juce::AudioParameterFloat&)>& fn);

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayoutNoHost();

    void setupParam (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                     const juce::String& parameterId,
                     const juce::String& name,
                     float maximum,
                     float defaultValue,
                     TextFunction textFunction,
                     bool meta,
                     bool automatable);

    void setupParam (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                     const juce::String& parameterId,
                     const juce::String& name,
                     float defaultValue,
                     bool meta,
                     bool automatable);

    std::unique_ptr<AudioProcessorDummy> dummyProcessor;
    GuardedValue<PresetMetadata> currentPresetMetadata;
    juce::HashMap<juce::String, juce::AudioParameterFloat*> parametersById;
    juce::UndoManager undoManager;
    std::unique_ptr<juce::AudioProcessorValueTreeState> treeState;
    std::unique_ptr<juce::AudioProcessorValueTreeState> treeStateNoHost;
    juce::AudioProcessor& owner;
    GuardedValue<juce::String> programName;
    GuardedValue<juce::String> currentPresetPath;
    KivMidiMap midiMap;

    static bool isHostless (const juce::String& parameterId);

    /** The text a parameter's rule gives for a value in its own range; empty for an unknown ID. */
    juce::String valueText (const juce::String& parameterId, float valueInRange) const;

    /** The text of a parameter's current value. */
    juce::String currentValueText (const juce::String& parameterId);

private:
    std::map<juce::String, TextFunction> textFunctions;
};
