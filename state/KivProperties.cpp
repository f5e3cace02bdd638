/*
 * Adds two atomic MIDI flags to the base settings: each setter sets its flag and then stores the
 * key, and the refresh re-reads both flags after the base's own mirrors.
 */
#include "state/KivProperties.h"

#include "processor/ParameterIds.h"

KivProperties::KivProperties (const juce::String& extension,
                              const void* bankData,
                              int bankSize,
                              const juce::String& product,
                              juce::File moduleFolderToUse)
    : KivPropertiesBase (extension, bankData, bankSize, product, std::move (moduleFolderToUse))
{
    // The base constructor's call does not reach this override, so the two flags are read from the
    // loaded values here.
    refreshAudioThreadMirrors();
}

void KivProperties::refreshAudioThreadMirrors()
{
    KivPropertiesBase::refreshAudioThreadMirrors();
    programChangesDisabled = areProgramChangesDisabledSetting();
    midiOutputDisabled = isMidiOutputDisabled();
}

void KivProperties::setProgramChangesDisabled (bool disabled)
{
    programChangesDisabled = disabled;
    setValue (ParameterIds::midiprogramchangedisabled, disabled ? "true" : "false");
}

void KivProperties::setMidiOutputDisabled (bool disabled)
{
    midiOutputDisabled = disabled;
    setValue (ParameterIds::midioutputdisabled, disabled ? "1" : "0");
}
