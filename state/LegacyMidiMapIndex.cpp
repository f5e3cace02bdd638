/*
 * Maps an old numbered MIDI-map entry to its parameter id through a fixed table of 58 pointers to
 * the ids in ParameterIds, counted from 1. Numbers outside 1..58 get a reference to a shared empty
 * string instead.
 */
#include "state/LegacyMidiMapIndex.h"

#include <array>

#include "processor/ParameterIds.h"

namespace ids = ParameterIds;

// The result is a reference to a static string, either one of the ids or the empty one, so callers
// may keep it past the call. The table is built once, on first use.
const juce::String& legacyMidiMapIndex (int number) noexcept
{
    // Numbered in the order parameters had when maps were stored by number; never reorder.
    static const std::array<const juce::String*, 58> byNumber{
        &ids::dcolfovalue,
        &ids::dcopwmvalue,
        &ids::dcopwmmode,
        &ids::dcopulseenabled,
        &ids::dcosawenabled,
        &ids::dcosuboscenabled,
        &ids::dcosuboscvolume,
        &ids::dconoisevolume,
        &ids::hpfvalue,
        &ids::filtercutoff,
        &ids::filterresonance,
        &ids::filterenvelopemode,
        &ids::filterenvelopevalue,
        &ids::filtermodulationvalue,
        &ids::filterkeyboardvalue,
        &ids::volume,
        &ids::masterfinetune,
        &ids::octavetranspose,
        &ids::vcamode,
        &ids::adsrattack,
        &ids::adsrdecay,
        &ids::adsrsustain,
        &ids::adsrrelease,
        &ids::lforate,
        &ids::lfodelaytime,
        &ids::lfotriggermode,
        &ids::lfomanualtriggerenabled,
        &ids::lfomanualtriggeractive,
        &ids::lfowaveform,
        &ids::chorus1enable,
        &ids::chorus2enable,
        &ids::arpenabled,
        &ids::arpsyncenabled,
        &ids::arpmode,
        &ids::arprange,
        &ids::arprate,
        &ids::arpnotloadsettings,
        &ids::controlvelocityvolume,
        &ids::controlvelocityenvelope,
        &ids::controlbenderfilter,
        &ids::controlbenderdco,
        &ids::portamentomode,
        &ids::portamentointensity,
        &ids::midilearn,
        &ids::panic,
        &ids::voicehold,
        &ids::miditriggerarp16sync,
        &ids::midiclocksync,
        &ids::hostsync,
        &ids::maxpoly,
        &ids::keytranspose,
        &ids::arpsyncmode,
        &ids::arpspecialmode,
        &ids::lfoinverted,
        &ids::portamentopoly,
        &ids::engineoff,
        &ids::presetup,
        &ids::presetdown,
    };

    // Static, so the reference returned for an unknown number never dangles; callers tell "no
    // parameter" by its emptiness.
    static const juce::String none;
    // For example, 0 and 59 both return the empty string, since byNumber.size() is 58.
    if (number < 1 || number > static_cast<int> (byNumber.size()))
        return none;
    // Numbers are one-based: 1 reads byNumber[0] (dcolfovalue) and 58 reads byNumber[57]
    // (presetdown).
    return *byNumber[static_cast<size_t> (number - 1)];
}
