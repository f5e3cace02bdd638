/*
 * Builds, on first use, the ordered table of pointers to the parameter ID strings and looks them
 * up by index or by text. A parameter's position in this list is the number other code stores
 * instead of its string, so the order here and numParameterIds must stay in step.
 */
#include "processor/ParameterIds.h"

namespace ParameterIds
{
const std::array<const juce::String*, numParameterIds>& allParameterIds()
{
    // Inserting, removing or reordering an entry shifts every later index and so changes what an
    // already stored index names; new IDs belong at the end, with numParameterIds raised to match.
    static const std::array<const juce::String*, numParameterIds> ids{
        &modulation,
        &dcolfovalue,
        &dcopwmvalue,
        &dcopwmmode,
        &dcopulseenabled,
        &dcosawenabled,
        &dcosuboscenabled,
        &dcosuboscvolume,
        &dconoisevolume,
        &hpfvalue,
        &filtercutoff,
        &filterresonance,
        &filterenvelopemode,
        &filterenvelopevalue,
        &filtermodulationvalue,
        &filterkeyboardvalue,
        &volume,
        &masterfinetune,
        &octavetranspose,
        &vcamode,
        &adsrattack,
        &adsrdecay,
        &adsrsustain,
        &adsrrelease,
        &lforate,
        &lfodelaytime,
        &lfotriggermode,
        &lfomanualtriggerenabled,
        &lfomanualtriggeractive,
        &lfowaveform,
        &chorus1enable,
        &chorus2enable,
        &arpenabled,
        &arpsyncenabled,
        &arpmode,
        &arprange,
        &arprate,
        &arpnotloadsettings,
        &controlvelocityvolume,
        &controlvelocityenvelope,
        &controlbenderfilter,
        &controlbenderdco,
        &controlMwLfoDco,
        &portamentomode,
        &portamentointensity,
        &midilearn,
        &midiclear,
        &midilock,
        &panic,
        &voicehold,
        &miditriggerarp16sync,
        &midiclocksync,
        &hostsync,
        &maxpoly,
        &keytranspose,
        &arpsyncmode,
        &arpspecialmode,
        &lfoinverted,
        &portamentopoly,
        &engineoff,
        &presetup,
        &presetdown,
        &pitchwheel,
        &modulationwheel,
        &mpeEnabled,
        &portamentotimeenabled,
        &reverbDryWet,
        &reverbSize,
        &reverbDelay,
        &reverbTone,
        &delayDryWet,
        &delayTime,
        &delaySync,
        &delaySpread,
        &delayTone,
        &delayFeedback,
        &paramfxlock,
        &mtsEnabled,
        &unisonovoices,
        &unisonodetune,
        &unsionospread,
        &voicemode,
    };
    return ids;
}

// Linear, case-sensitive scan; e.g. "volume" gives 16, while "Volume" or a metadata key such as
// "author" gives -1.
int indexOf (const juce::String& id)
{
    const auto& ids = allParameterIds();
    for (int i = 0; i < numParameterIds; ++i)
        if (*ids[(size_t) i] == id)
            return i;
    return -1;
}

const juce::String& idAt (int index)
{
    // Function-local static, so the reference returned for a bad index stays valid after the call.
    static const juce::String none;
    if (index < 0 || index >= numParameterIds)
        return none;
    // E.g. 0 gives "modulation" and 81 "voicemode"; 82 or -1 return the empty string above.
    return *allParameterIds()[(size_t) index];
}
} // namespace ParameterIds
