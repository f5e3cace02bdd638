/*
 * Builds the processor's two parameter trees: host parameters in treeState, which has undo, and
 * eight controller-style parameters in treeStateNoHost, which sits over a dummy processor and has
 * no undo manager. Every parameter is a float running from 0 to its own maximum and is registered
 * through setupParam. setupParam records the parameter's value-to-text rule in textFunctions and a
 * non-owning pointer in parametersById, so a lookup by ID reaches either tree. The text rules turn
 * a value in range units into display text, and some of them read other parameters when called, so
 * their text follows the current mode.
 */
#include "processor/Params.h"

#include <cmath>
#include <initializer_list>

#include "engine/ArpClock.h"
#include "engine/Lfo.h"
#include "processor/DelaySyncDivision.h"
#include "processor/ParameterIds.h"

namespace ids = ParameterIds;

namespace
{
// Text rules receive the value in range units. Hosts may ask about any float: NaN reads as 0 and
// values outside the range are held at its ends, so every call yields a real text.
float heldInRange (float v, float maximum) noexcept
{
    // Infinities go to the nearer end (+inf to maximum, -inf to 0); NaN fails v > 0 and also gives
    // 0. Finite values are then clamped.
    if (! std::isfinite (v))
        return v > 0.0f ? maximum : 0.0f;
    return juce::jlimit (0.0f, maximum, v);
}

juce::String twoDecimals (float v) { return juce::String (v, 2); }

// The factor is applied after holding, so with tenfold the value 0.37 reads "3.70" and 1.4 reads
// "10.00".
Params::TextFunction scaled (float factor, float maximum = 1.0f)
{
    return [factor, maximum] (float v, int)
    { return twoDecimals (heldInRange (v, maximum) * factor); };
}

juce::String plainText (float v, int) { return twoDecimals (heldInRange (v, 1.0f)); }

// Shows a signed offset from the middle: 0 reads "-0.50", 0.5 reads "0.00", 1 reads "0.50".
juce::String centredText (float v, int) { return twoDecimals (heldInRange (v, 1.0f) - 0.5f); }

juce::String onOffText (float v, int) { return heldInRange (v, 1.0f) < 0.5f ? "OFF" : "ON"; }

Params::TextFunction pairText (juce::String below, juce::String above)
{
    return [below, above] (float v, int)
    { return heldInRange (v, 1.0f) < 0.5f ? below : above; };
}

// Truncates the position and maps an index outside the list to "Unknown". Callers add 0.5 first,
// so the truncation rounds to the nearest entry.
juce::String listEntry (const juce::StringArray& entries, float position)
{
    const int index = static_cast<int> (std::floor (position));
    return juce::isPositiveAndBelow (index, entries.size()) ? entries[index] : juce::String ("Unknown");
}

Params::TextFunction threeWayList (juce::StringArray entries)
{
    return [entries] (float v, int)
    { return listEntry (entries, 2.0f * heldInRange (v, 1.0f) + 0.5f); };
}

// For lists whose parameter range is 0..entries-1: the value rounds to the nearest entry, so with
// five waveforms 2.4 reads "SAW" and 2.5 reads "REC".
Params::TextFunction steppedList (juce::StringArray entries)
{
    const auto maximum = static_cast<float> (entries.size() - 1);
    return [entries, maximum] (float v, int)
    { return listEntry (entries, heldInRange (v, maximum) + 0.5f); };
}

// The range 0..24 maps to -12..+12 by truncation: 12 reads "0", 12.7 also reads "0", 0 reads
// "-12".
juce::String semitonesText (float v, int) { return juce::String (static_cast<int> (std::floor (heldInRange (v, 24.0f))) - 12); }

juce::String unisonCountText (float v, int)
{
    v = heldInRange (v, 1.0f);
    if (v <= 0.001f)
        return "1";
    return juce::String (static_cast<int> (std::floor (4.0f * v + 3.5f)));
}

juce::String dryWetText (float v, int)
{
    v = heldInRange (v, 1.0f);
    // Only exactly 0 reads "OFF". Any other value maps to -1..+1, so 0.5 reads "0.00" and 1 reads
    // "1.00".
    return v == 0.0f ? juce::String ("OFF") : twoDecimals (2.0f * v - 1.0f);
}

juce::String millisecondsText (float v, int)
{
    v = heldInRange (v, 1.0f);
    // Squared, so the low end has finer steps: 0.5 reads "250 ms" and 1 reads "1000 ms".
    return juce::String (static_cast<int> (std::floor (v * v * 1000.0f))) + " ms";
}

juce::StringArray numberedList (int count)
{
    juce::StringArray entries;
    for (int i = 1; i <= count; ++i)
        entries.add (juce::String (i));
    return entries;
}
} // namespace

// parametersById holds raw pointers to parameters that the trees hand to their processors. Members
// are destroyed in reverse declaration order, so both trees go before undoManager and
// dummyProcessor, which they refer to.
Params::Params (juce::AudioProcessor& ownerProcessor)
    : parametersById (101), owner (ownerProcessor)
{
    undoManager.setMaxNumberOfStoredUnits (100, 100);

    // createParameterLayout fills textFunctions and parametersById while it builds, so every
    // lookup works once this line returns.
    treeState = std::make_unique<juce::AudioProcessorValueTreeState> (owner, &undoManager, juce::Identifier ("Kiv-Lumora"), createParameterLayout());

    dummyProcessor = std::make_unique<AudioProcessorDummy>();
    // The dummy processor must exist before this line, because the tree keeps a reference to it.
    // Passing no undo manager keeps changes to these parameters out of the undo history.
    treeStateNoHost = std::make_unique<juce::AudioProcessorValueTreeState> (*dummyProcessor, nullptr, juce::Identifier ("Kiv-Lumora No Host"), createParameterLayoutNoHost());

    programName.set ("Startup");
    currentPresetPath.set ({});
}

Params::~Params() = default;

juce::AudioParameterFloat* Params::getParameter (const juce::String& parameterId)
{
    // An empty ID returns null at once. Any other unknown ID also yields null, since HashMap's
    // operator[] returns a default value for a missing key.
    if (parameterId.isEmpty())
        return nullptr;
    return parametersById[parameterId];
}

float Params::getParameterValue (const juce::String& parameterId)
{
    auto* parameter = getParameter (parameterId);
    // getValue on the base class gives the normalised value. For example, the LFO waveform at 2 of
    // its maximum 4 gives 0.5.
    return parameter != nullptr ? static_cast<juce::AudioProcessorParameter*> (parameter)->getValue() : 0.0f;
}

float Params::getParameterValueInRange (const juce::String& parameterId)
{
    auto* parameter = getParameter (parameterId);
    return parameter != nullptr ? parameter->get() : 0.0f;
}

juce::String Params::currentValueText (const juce::String& parameterId)
{
    return valueText (parameterId, getParameterValueInRange (parameterId));
}

juce::String Params::valueText (const juce::String& parameterId, float valueInRange) const
{
    const auto found = textFunctions.find (parameterId);
    // The rule receives 0 as its maximum length, and none of the rules here use it.
    return found != textFunctions.end() ? found->second (valueInRange, 0) : juce::String();
}

bool Params::isHostless (const juce::String& parameterId)
{
    // These eight IDs are exactly the ones createParameterLayoutNoHost registers; treeFor depends
    // on the two lists matching.
    for (auto* id : { &ids::pitchwheel, &ids::modulationwheel, &ids::presetup, &ids::presetdown,
                      &ids::midiclear, &ids::midilock, &ids::midilearn, &ids::panic })
        if (*id == parameterId)
            return true;
    return false;
}

juce::AudioProcessorValueTreeState& Params::treeFor (const juce::String& parameterId)
{
    return isHostless (parameterId) ? *treeStateNoHost : *treeState;
}

void Params::removeListenerFromAllParameters (juce::AudioProcessorValueTreeState::Listener* listener)
{
    // Each ID is tried on both trees, so callers need not know which tree a listener was added to.
    for (juce::HashMap<juce::String, juce::AudioParameterFloat*>::Iterator it (parametersById); it.next();)
    {
        treeState->removeParameterListener (it.getKey(), listener);
        treeStateNoHost->removeParameterListener (it.getKey(), listener);
    }
}

void Params::forEachParameter (const std::function<void (const juce::String&, juce::AudioParameterFloat&)>& fn)
{
    for (juce::HashMap<juce::String, juce::AudioParameterFloat*>::Iterator it (parametersById); it.next();)
        fn (it.getKey(), *it.getValue());
}

void Params::setupParam (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         const juce::String& parameterId,
                         const juce::String& name,
                         float maximum,
                         float defaultValue,
                         TextFunction textFunction,
                         bool meta,
                         bool automatable)
{
    // The rule is copied into textFunctions before it is moved into the attributes; the other
    // order would store an empty function. A duplicate ID replaces the earlier rule and pointer.
    textFunctions[parameterId] = textFunction;
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction (std::move (textFunction))
                          .withMeta (meta)
                          .withAutomatable (automatable);

    // Version hint 2, with a linear, continuous range (interval 0, skew 1) from 0 to maximum.
    auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ parameterId, 2 },
                                                                  name,
                                                                  juce::NormalisableRange<float> (0.0f, maximum, 0.0f, 1.0f, false),
                                                                  defaultValue,
                                                                  attributes);
    // The pointer is taken before the layout takes ownership.
    parametersById.set (parameterId, parameter.get());
    layout.add (std::move (parameter));
}

void Params::setupParam (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         const juce::String& parameterId,
                         const juce::String& name,
                         float defaultValue,
                         bool meta,
                         bool automatable)
{
    // The short form is a 0..1 parameter shown with two decimals.
    setupParam (layout, parameterId, name, 1.0f, defaultValue, plainText, meta, automatable);
}

juce::AudioProcessorValueTreeState::ParameterLayout Params::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto tenfold = scaled (10.0f);
    const auto twelvefold = scaled (12.0f);
    // The rate texts are formatted here from the value and the mode, where they are read, so no
    // thread has to publish them.
    const auto lfoRateTextRule = [this] (float v, int)
    {
        const int mode = (int) std::floor (2.0f * getParameterValue (ids::lfotriggermode) + 0.5f);
        return Lfo::rateText (mode, heldInRange (v, 1.0f));
    };
    const auto arpRateTextRule = [this] (float v, int)
    { return ArpClock::rateText (heldInRange (v, 1.0f), getParameterValue (ids::arpsyncenabled) >= 0.5f); };
    // With sync on, the time reads as a note division; otherwise it reads as seconds on an
    // exponential curve, for example v = 0 gives "0.04 s".
    const auto delayTimeRule = [this] (float v, int)
    {
        v = heldInRange (v, 1.0f);
        if (getParameterValue (ids::delaySync) > 0.5f)
            return juce::String (delaySyncDivision (v).label);
        return twoDecimals (std::exp (2.9957323f * v) * 0.20842105f - 0.16842106f) + " s";
    };

    // Every host-tree parameter is automatable; only the meta flag varies.
    auto full = [&] (const juce::String& id, const char* name, float maximum, float def, TextFunction rule, bool meta = false)
    {
        setupParam (layout, id, name, maximum, def, std::move (rule), meta, true);
    };
    auto shortForm = [&] (const juce::String& id, const char* name, float def, bool meta = false)
    {
        setupParam (layout, id, name, def, meta, true);
    };

    full (ids::modulation, "modulation", 1, 0, tenfold);
    full (ids::dcolfovalue, "dco lfo value", 1, 0, tenfold);
    full (ids::dcopwmvalue, "dco pwm value", 1, 0, tenfold);
    full (ids::dcopwmmode, "dco pwm mode", 1, 0, threeWayList ({ "ENV", "MAN", "LFO" }));
    full (ids::dcopulseenabled, "dco pulse enabled", 1, 0, onOffText);
    full (ids::dcosawenabled, "dco saw enabled", 1, 1, onOffText);
    full (ids::dcosuboscenabled, "dco sub osc enabled", 1, 1, onOffText);
    full (ids::dcosuboscvolume, "dco sub osc volume", 1, 1, tenfold);
    full (ids::dconoisevolume, "dco noise volume", 1, 0, tenfold);
    full (ids::hpfvalue, "dco hp filter", 1, 0, tenfold);
    full (ids::filtercutoff, "filter cutoff", 1, 1, tenfold);
    full (ids::filterresonance, "filter resonance", 1, 0, tenfold);
    full (ids::filterenvelopemode, "filter env mode", 1, 1, pairText ("NEG", "POS"));
    full (ids::filterenvelopevalue, "filter env", 1, 0, tenfold);
    full (ids::filtermodulationvalue, "filter modulation", 1, 0, tenfold);
    full (ids::filterkeyboardvalue, "filter keyboard", 1, 1, tenfold);
    full (ids::volume, "master volume", 1, 0.5f, tenfold);
    full (ids::masterfinetune, "master fine tune", 1, 0.5f, centredText);
    full (ids::octavetranspose, "master octave transpose", 1, 0.5f, threeWayList ({ "-1", "0", "+1" }));
    full (ids::vcamode, "vca mode", 1, 0, pairText ("GATE", "ENV"));
    full (ids::adsrattack, "attack", 1, 0, tenfold);
    full (ids::adsrdecay, "decay", 1, 0, tenfold);
    full (ids::adsrsustain, "sustain", 1, 1, tenfold);
    full (ids::adsrrelease, "release", 1, 0, tenfold);
    full (ids::lforate, "lfo rate", 1, 0.5f, lfoRateTextRule);
    shortForm (ids::lfodelaytime, "lfo delay", 0);
    full (ids::lfotriggermode, "lfo trigger mode", 1, 0, threeWayList ({ "SYNC", "FREE", "NOTE TRIG" }));
    full (ids::lfomanualtriggerenabled, "lfo trigger enabled", 1, 0, onOffText);
    full (ids::lfomanualtriggeractive, "lfo trigger active", 1, 0, onOffText);
    // Range 0..4, one step per waveform, matching the five entries.
    full (ids::lfowaveform, "lfo waveform", 4, 0, steppedList ({ "SINE", "TRIANGLE", "SAW", "REC", "RND" }));
    full (ids::chorus1enable, "chorus 1", 1, 0, onOffText);
    full (ids::chorus2enable, "chorus 2", 1, 0, onOffText);
    full (ids::arpenabled, "arp enabled", 1, 0, onOffText, true);
    full (ids::arpsyncenabled, "arp sync enabled", 1, 0, onOffText);
    full (ids::arpmode, "arp mode", 1, 0, threeWayList ({ "DOWN", "UP & DOWN", "UP" }));
    full (ids::arprange, "arp range", 1, 0, threeWayList ({ "1", "2", "3" }));
    full (ids::arprate, "arp rate", 1, 0, arpRateTextRule);
    full (ids::arpnotloadsettings, "arp locked", 1, 0, onOffText);
    full (ids::controlvelocityvolume, "control velocity volume", 1, 0, tenfold);
    full (ids::controlvelocityenvelope, "control velocity envelope", 1, 0, tenfold);
    full (ids::controlbenderfilter, "control pitch bend filter", 1, 0, tenfold);
    full (ids::controlbenderdco, "control pitch bend dco", 1, 0, twelvefold);
    full (ids::portamentomode, "portamento mode", 1, 0, threeWayList ({ "OFF", "ON", "ALWAYS" }));
    full (ids::portamentointensity, "portamento intensity", 1, 0, tenfold);
    shortForm (ids::voicehold, "voice hold", 0);
    shortForm (ids::miditriggerarp16sync, "trigger arp by midi channel 16", 0, true);
    shortForm (ids::midiclocksync, "clock sync", 0, true);
    shortForm (ids::hostsync, "host sync", 0, true);
    // Range 0..11 over the labels "1" to "12", so the default 5 reads "6".
    full (ids::maxpoly, "max voices", 11, 5, steppedList (numberedList (12)));
    // Default 12 is the middle of 0..24 and reads "0" semitones.
    full (ids::keytranspose, "keytranspose", 24, 12, semitonesText);
    full (ids::arpsyncmode, "unused!", 2, 0, steppedList ({ "-", "T", "." }));
    full (ids::arpspecialmode, "special mode", 3, 0, steppedList ({ "NORMAL", "AS PLAYED", "RANDOM", "U & D II" }));
    shortForm (ids::lfoinverted, "lfo inverted", 0);
    shortForm (ids::portamentopoly, "portamento poly", 0);
    shortForm (ids::engineoff, "sound engine off", 0);
    shortForm (ids::mpeEnabled, "MPE enabled", 0, true);
    shortForm (ids::portamentotimeenabled, "portamento time", 0);
    full (ids::paramfxlock, "FX Lock", 1, 0, onOffText);
    full (ids::reverbDryWet, "FX Reverb Dry / Wet", 1, 0, dryWetText);
    shortForm (ids::reverbSize, "FX Reverb Size", 0.8f);
    full (ids::reverbDelay, "FX Reverb Delay", 1, 0, millisecondsText);
    shortForm (ids::reverbTone, "FX Reverb Tone", 0.5f);
    full (ids::delayDryWet, "FX Delay Dry / Wet", 1, 0, dryWetText);
    full (ids::delayTime, "FX Delay Time", 1, 0.5f, delayTimeRule);
    shortForm (ids::delaySync, "FX Delay Sync", 0);
    shortForm (ids::delaySpread, "FX Delay Spread", 0.5f);
    shortForm (ids::delayTone, "FX Delay Tone", 0.5f);
    shortForm (ids::delayFeedback, "FX Delay Feedback", 0);
    shortForm (ids::mtsEnabled, "MTS Microtuning Active", 0);
    full (ids::unisonovoices, "Unisono Voices", 1, 0, unisonCountText);
    full (ids::unisonodetune, "Unisono Detune", 1, 0.1f, tenfold);
    full (ids::unsionospread, "Unisono Spread", 1, 0, tenfold);
    shortForm (ids::voicemode, "Voice Mode", 0);
    shortForm (ids::controlMwLfoDco, "Mod Wheel LFO", 0);

    return layout;
}

juce::AudioProcessorValueTreeState::ParameterLayout Params::createParameterLayoutNoHost()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The only no-host parameter not using the short form: centred text with a default of 0.5, so
    // at rest it reads "0.00".
    setupParam (layout, ids::pitchwheel, "pitch wheel", 1.0f, 0.5f, centredText, true, false);
    setupParam (layout, ids::modulationwheel, "modulation wheel", 0.0f, true, false);
    setupParam (layout, ids::presetup, "next preset", 0.0f, true, false);
    setupParam (layout, ids::presetdown, "previous preset", 0.0f, true, false);
    // The first four no-host parameters are not automatable; from midi clear on they are.
    setupParam (layout, ids::midiclear, "midi clear", 0.0f, true, true);
    setupParam (layout, ids::midilock, "midi lock", 0.0f, false, true);
    setupParam (layout, ids::midilearn, "midi learn", 0.0f, false, true);
    setupParam (layout, ids::panic, "panic", 0.0f, false, true);

    return layout;
}
