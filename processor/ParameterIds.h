/*
 * Holds every fixed string the program keys its data by: preset metadata keys, the 82 parameter
 * IDs, settings keys and the preset file extension. The parameter IDs are also listed, in the same
 * order as declared here, by allParameterIds(), whose positions give them a stable number for code
 * that must not hold strings. Being inline variables, each string is one object shared by every
 * translation unit, so the table's pointers name the same objects everywhere. Metadata keys,
 * settings keys and the extension are not in that table.
 */
#pragma once

#include <array>
#include <juce_core/juce_core.h>

// The one table of fixed strings. They are part of stored and exchanged formats (programs, preset
// files, settings, host automation, the MIDI map): never change a letter.
namespace ParameterIds
{
// Preset metadata keys
inline const juce::String author{ "author" };
// Metadata keys stored with a preset; indexOf gives -1 for them, as they are not parameters.
inline const juce::String soundbank{ "soundbank" };
inline const juce::String tags{ "tags" };
inline const juce::String description{ "description" };

// Parameter IDs
inline const juce::String modulation{ "modulation" };
// From here to voicemode, the declaration order matches the table order, starting at index 0 with
// modulation; a new ID added here also needs its place at the end of the table.
inline const juce::String dcolfovalue{ "dcolfovalue" };
inline const juce::String dcopwmvalue{ "dcopwmvalue" };
inline const juce::String dcopwmmode{ "dcopwmmode" };
inline const juce::String dcopulseenabled{ "dcopulseenabled" };
inline const juce::String dcosawenabled{ "dcosawenabled" };
inline const juce::String dcosuboscenabled{ "dcosuboscenabled" };
inline const juce::String dcosuboscvolume{ "dcosuboscvolume" };
inline const juce::String dconoisevolume{ "dconoisevolume" };
inline const juce::String hpfvalue{ "hpfvalue" };
inline const juce::String filtercutoff{ "filtercutoff" };
inline const juce::String filterresonance{ "filterresonance" };
inline const juce::String filterenvelopemode{ "filterenvelopemode" };
inline const juce::String filterenvelopevalue{ "filterenvelopevalue" };
inline const juce::String filtermodulationvalue{ "filtermodulationvalue" };
inline const juce::String filterkeyboardvalue{ "filterkeyboardvalue" };
// Index 16 in the table.
inline const juce::String volume{ "volume" };
inline const juce::String masterfinetune{ "masterfinetune" };
inline const juce::String octavetranspose{ "octavetranspose" };
inline const juce::String vcamode{ "vcamode" };
inline const juce::String adsrattack{ "adsrattack" };
inline const juce::String adsrdecay{ "adsrdecay" };
inline const juce::String adsrsustain{ "adsrsustain" };
inline const juce::String adsrrelease{ "adsrrelease" };
inline const juce::String lforate{ "lforate" };
inline const juce::String lfodelaytime{ "lfodelaytime" };
inline const juce::String lfotriggermode{ "lfotriggermode" };
inline const juce::String lfomanualtriggerenabled{ "lfomanualtriggerenabled" };
inline const juce::String lfomanualtriggeractive{ "lfomanualtriggeractive" };
inline const juce::String lfowaveform{ "lfowaveform" };
inline const juce::String chorus1enable{ "chorus1enable" };
inline const juce::String chorus2enable{ "chorus2enable" };
inline const juce::String arpenabled{ "arpenabled" };
inline const juce::String arpsyncenabled{ "arpsyncenabled" };
inline const juce::String arpmode{ "arpmode" };
inline const juce::String arprange{ "arprange" };
inline const juce::String arprate{ "arprate" };
inline const juce::String arpnotloadsettings{ "arpnotloadsettings" };
inline const juce::String controlvelocityvolume{ "controlvelocityvolume" };
inline const juce::String controlvelocityenvelope{ "controlvelocityenvelope" };
inline const juce::String controlbenderfilter{ "controlbenderfilter" };
// Index 41; the MPE front end's parameterChanged answers to this ID along with mpeEnabled.
inline const juce::String controlbenderdco{ "controlbenderdco" };
inline const juce::String controlMwLfoDco{ "controlMwLfoDco" };
inline const juce::String portamentomode{ "portamentomode" };
inline const juce::String portamentointensity{ "portamentointensity" };
inline const juce::String midilearn{ "midilearn" };
inline const juce::String midiclear{ "midiclear" };
inline const juce::String midilock{ "midilock" };
inline const juce::String panic{ "panic" };
inline const juce::String voicehold{ "voicehold" };
inline const juce::String miditriggerarp16sync{ "miditriggerarp16sync" };
inline const juce::String midiclocksync{ "midiclocksync" };
inline const juce::String hostsync{ "hostsync" };
inline const juce::String maxpoly{ "maxpoly" };
inline const juce::String keytranspose{ "keytranspose" };
inline const juce::String arpsyncmode{ "arpsyncmode" };
inline const juce::String arpspecialmode{ "arpspecialmode" };
inline const juce::String lfoinverted{ "lfoinverted" };
inline const juce::String portamentopoly{ "portamentopoly" };
inline const juce::String engineoff{ "engineoff" };
inline const juce::String presetup{ "presetup" };
inline const juce::String presetdown{ "presetdown" };
inline const juce::String pitchwheel{ "pitchwheel" };
inline const juce::String modulationwheel{ "modulationwheel" };
// Index 64; the parameter that turns MPE on or off, handled in the MPE front end's
// parameterChanged.
inline const juce::String mpeEnabled{ "mpeEnabled" };
inline const juce::String portamentotimeenabled{ "portamentotimeenabled" };
inline const juce::String reverbDryWet{ "reverbDryWet" };
inline const juce::String reverbSize{ "reverbSize" };
inline const juce::String reverbDelay{ "reverbDelay" };
inline const juce::String reverbTone{ "reverbTone" };
inline const juce::String delayDryWet{ "delayDryWet" };
inline const juce::String delayTime{ "delayTime" };
inline const juce::String delaySync{ "delaySync" };
inline const juce::String delaySpread{ "delaySpread" };
inline const juce::String delayTone{ "delayTone" };
inline const juce::String delayFeedback{ "delayFeedback" };
inline const juce::String paramfxlock{ "paramfxlock" };
inline const juce::String mtsEnabled{ "mtsEnabled" };
inline const juce::String unisonovoices{ "unisonovoices" };
inline const juce::String unisonodetune{ "unisonodetune" };
inline const juce::String unsionospread{ "unsionospread" };
// The last table entry, index 81.
inline const juce::String voicemode{ "voicemode" };

// Settings keys and the preset file extension
inline const juce::String midiprogramchangedisabled{ "midiprogramchangedisabled" };
// Settings keys rather than parameters; they live outside the table, so they have no index and no
// host automation slot.
inline const juce::String midioutputdisabled{ "midioutputdisabled" };
inline const juce::String keyboardvisible{ "keyboardvisible" };
inline const juce::String tuningDirectory{ "tuningDirectory" };
inline const juce::String dir60{ "dir60" };
// The extension given to preset files; not a parameter ID.
inline const juce::String presetExtension{ "plumora" };
inline const juce::String BrowserScale{ "BrowserScale" };

// Sets both the table's array size and the bound of indexOf and idAt, so it must equal the number
// of entries listed in allParameterIds (82, indexes 0..81).
inline constexpr int numParameterIds = 82;

/** The 82 parameter IDs in table order. The index of an ID here is how lock-free code (the MIDI map,
    the parameter hand-over) names a parameter without holding a string. */
const std::array<const juce::String*, numParameterIds>& allParameterIds();

/** Index of an ID in allParameterIds(), or -1 when it names no parameter (case-sensitive). */
int indexOf (const juce::String& id);

/** The ID at an index of allParameterIds(); an empty string outside 0..81. */
const juce::String& idAt (int index);
} // namespace ParameterIds
