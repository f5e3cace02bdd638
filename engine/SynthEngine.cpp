/*
 * Turns parameter changes into the shared engine state and drives the per-sample synthesis chain.
 * parameterChanged finds each id's table index and stores the values that the voices, LFO,
 * arpeggiator and output stage read from EngineState; structural changes are left as requests for
 * the audio thread. renderBlock queues the voices and ticks the LFO sample by sample, lets the
 * voice manager finish the queued samples, then runs high-pass, volume, chorus, meter, delay and
 * reverb over the whole run. Preset steps asked for off the message thread are stored and carried
 * out by a 50 ms timer.
 */
#include "engine/SynthEngine.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/Arpeggiator.h"
#include "engine/Chorus.h"
#include "engine/Lfo.h"
#include "engine/VoiceManager.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "state/PresetList.h"

namespace
{
// Timer callbacks run on the message thread, so a step stored by the audio thread is carried out
// there within about 50 ms.
struct PresetStepPoller final : juce::Timer
{
    explicit PresetStepPoller (SynthEngine& e) : engine (e) { startTimer (50); }
    ~PresetStepPoller() override { stopTimer(); }
    void timerCallback() override { engine.performPendingPresetStep(); }
    SynthEngine& engine;
};

// A switch counts as on from 0.5 up.
inline bool isOn (float v) noexcept { return v >= 0.5f; }
// Rounds a 0..1 value to 0, 1 or 2. For example, 0.24 gives floor(0.98) = 0, 0.26 gives
// floor(1.02) = 1, and 1 gives 2.
inline int threeWayIndex (float v) noexcept { return (int) std::floor (2.0f * v + 0.5f); }

/** Each handled parameter's index in the ID table, found once, so a change is dispatched by
    comparing integers after one hash lookup. */
struct HandledIndices
{
    const int adsrattack = ParameterIds::indexOf (ParameterIds::adsrattack);
    const int adsrdecay = ParameterIds::indexOf (ParameterIds::adsrdecay);
    const int adsrrelease = ParameterIds::indexOf (ParameterIds::adsrrelease);
    const int adsrsustain = ParameterIds::indexOf (ParameterIds::adsrsustain);
    const int arpenabled = ParameterIds::indexOf (ParameterIds::arpenabled);
    const int arpmode = ParameterIds::indexOf (ParameterIds::arpmode);
    const int arprange = ParameterIds::indexOf (ParameterIds::arprange);
    const int arprate = ParameterIds::indexOf (ParameterIds::arprate);
    const int arpspecialmode = ParameterIds::indexOf (ParameterIds::arpspecialmode);
    const int arpsyncenabled = ParameterIds::indexOf (ParameterIds::arpsyncenabled);
    const int chorus1enable = ParameterIds::indexOf (ParameterIds::chorus1enable);
    const int chorus2enable = ParameterIds::indexOf (ParameterIds::chorus2enable);
    const int controlMwLfoDco = ParameterIds::indexOf (ParameterIds::controlMwLfoDco);
    const int controlbenderdco = ParameterIds::indexOf (ParameterIds::controlbenderdco);
    const int controlbenderfilter = ParameterIds::indexOf (ParameterIds::controlbenderfilter);
    const int controlvelocityenvelope = ParameterIds::indexOf (ParameterIds::controlvelocityenvelope);
    const int controlvelocityvolume = ParameterIds::indexOf (ParameterIds::controlvelocityvolume);
    const int dcolfovalue = ParameterIds::indexOf (ParameterIds::dcolfovalue);
    const int dconoisevolume = ParameterIds::indexOf (ParameterIds::dconoisevolume);
    const int dcopulseenabled = ParameterIds::indexOf (ParameterIds::dcopulseenabled);
    const int dcopwmmode = ParameterIds::indexOf (ParameterIds::dcopwmmode);
    const int dcopwmvalue = ParameterIds::indexOf (ParameterIds::dcopwmvalue);
    const int dcosawenabled = ParameterIds::indexOf (ParameterIds::dcosawenabled);
    const int dcosuboscenabled = ParameterIds::indexOf (ParameterIds::dcosuboscenabled);
    const int dcosuboscvolume = ParameterIds::indexOf (ParameterIds::dcosuboscvolume);
    const int engineoff = ParameterIds::indexOf (ParameterIds::engineoff);
    const int filtercutoff = ParameterIds::indexOf (ParameterIds::filtercutoff);
    const int filterenvelopemode = ParameterIds::indexOf (ParameterIds::filterenvelopemode);
    const int filterenvelopevalue = ParameterIds::indexOf (ParameterIds::filterenvelopevalue);
    const int filterkeyboardvalue = ParameterIds::indexOf (ParameterIds::filterkeyboardvalue);
    const int filtermodulationvalue = ParameterIds::indexOf (ParameterIds::filtermodulationvalue);
    const int filterresonance = ParameterIds::indexOf (ParameterIds::filterresonance);
    const int hostsync = ParameterIds::indexOf (ParameterIds::hostsync);
    const int hpfvalue = ParameterIds::indexOf (ParameterIds::hpfvalue);
    const int keytranspose = ParameterIds::indexOf (ParameterIds::keytranspose);
    const int lfodelaytime = ParameterIds::indexOf (ParameterIds::lfodelaytime);
    const int lfoinverted = ParameterIds::indexOf (ParameterIds::lfoinverted);
    const int lfomanualtriggeractive = ParameterIds::indexOf (ParameterIds::lfomanualtriggeractive);
    const int lfomanualtriggerenabled = ParameterIds::indexOf (ParameterIds::lfomanualtriggerenabled);
    const int lforate = ParameterIds::indexOf (ParameterIds::lforate);
    const int lfotriggermode = ParameterIds::indexOf (ParameterIds::lfotriggermode);
    const int lfowaveform = ParameterIds::indexOf (ParameterIds::lfowaveform);
    const int masterfinetune = ParameterIds::indexOf (ParameterIds::masterfinetune);
    const int maxpoly = ParameterIds::indexOf (ParameterIds::maxpoly);
    const int midiclear = ParameterIds::indexOf (ParameterIds::midiclear);
    const int midiclocksync = ParameterIds::indexOf (ParameterIds::midiclocksync);
    const int midilearn = ParameterIds::indexOf (ParameterIds::midilearn);
    const int midilock = ParameterIds::indexOf (ParameterIds::midilock);
    const int miditriggerarp16sync = ParameterIds::indexOf (ParameterIds::miditriggerarp16sync);
    const int modulationwheel = ParameterIds::indexOf (ParameterIds::modulationwheel);
    const int mpeEnabled = ParameterIds::indexOf (ParameterIds::mpeEnabled);
    const int mtsEnabled = ParameterIds::indexOf (ParameterIds::mtsEnabled);
    const int octavetranspose = ParameterIds::indexOf (ParameterIds::octavetranspose);
    const int panic = ParameterIds::indexOf (ParameterIds::panic);
    const int pitchwheel = ParameterIds::indexOf (ParameterIds::pitchwheel);
    const int portamentointensity = ParameterIds::indexOf (ParameterIds::portamentointensity);
    const int portamentomode = ParameterIds::indexOf (ParameterIds::portamentomode);
    const int portamentopoly = ParameterIds::indexOf (ParameterIds::portamentopoly);
    const int portamentotimeenabled = ParameterIds::indexOf (ParameterIds::portamentotimeenabled);
    const int presetdown = ParameterIds::indexOf (ParameterIds::presetdown);
    const int presetup = ParameterIds::indexOf (ParameterIds::presetup);
    const int unisonodetune = ParameterIds::indexOf (ParameterIds::unisonodetune);
    const int unisonovoices = ParameterIds::indexOf (ParameterIds::unisonovoices);
    const int unsionospread = ParameterIds::indexOf (ParameterIds::unsionospread);
    const int vcamode = ParameterIds::indexOf (ParameterIds::vcamode);
    const int voicehold = ParameterIds::indexOf (ParameterIds::voicehold);
    const int voicemode = ParameterIds::indexOf (ParameterIds::voicemode);
    const int volume = ParameterIds::indexOf (ParameterIds::volume);
};

const HandledIndices& handled()
{
    static const HandledIndices indices;
    return indices;
}

/** The parameter's index in the ID table by hash (no allocation), or -1. */
int parameterIndex (const juce::String& id)
{
    // Maps every ID in the table to its position. A duplicate ID keeps its first index, because
    // emplace does not overwrite.
    static const auto table = []
    {
        std::unordered_map<juce::String, int> map;
        for (int i = 0; i < ParameterIds::numParameterIds; ++i)
            map.emplace (ParameterIds::idAt (i), i);
        return map;
    }();
    const auto found = table.find (id);
    return found != table.end() ? found->second : -1;
}

/** The shared low-end shaping of several controls: 5v² below 0.2, linear above. */
inline float lowEnd (float v) noexcept { return v < 0.2f ? 5.0f * v * v : v; }
} // namespace

// Only the voice manager and the volume smoother get the 44100 fallback here. setSampleRate below
// checks the rate again and hands it to the LFO, clock, chorus, smoother and filters.
SynthEngine::SynthEngine (Params& p,
                          PresetSelectorInterface& selector,
                          MidiOutBuffer& midiOut,
                          std::array<MpeNoteState, 128>& mpeNotes,
                          float rate)
    : engineState (std::make_unique<EngineState> (midiOut, mpeNotes)),
      voiceManager (std::make_unique<VoiceManager> (*engineState, rate > 0.0f ? rate : 44100.0f)),
      lfo (std::make_unique<Lfo> (*engineState, rate)),
      arpeggiator (std::make_unique<Arpeggiator> (*engineState, *lfo, *voiceManager, rate)),
      chorus (std::make_unique<Chorus> (rate)),
      volumeSmoother (rate > 0.0f ? rate : 44100.0f),
      params (p),
      presetSelector (selector),
      presetStepper (&stepPreset),
      presetStepPoller (std::make_unique<PresetStepPoller> (*this))
{
    // The lookup tables are built here, never on the audio thread.
    handled();
    parameterIndex ({});
    setSampleRate (rate);
    // This is the starting count that applyVoiceCount uses until maxpoly changes; it is not
    // applied here.
    voiceCount = 7;
}

SynthEngine::~SynthEngine()
{
    // The timer stops first, so no callback can run performPendingPresetStep while the engine is
    // being destroyed.
    presetStepPoller.reset();
    params.removeListenerFromAllParameters (this);
}

void SynthEngine::stepPresetNow (int direction)
{
    // The guard drops a step asked for while the stepper is still running, and an empty stepper
    // does nothing.
    if (presetStepGuard || ! presetStepper)
        return;
    presetStepGuard = true;
    presetStepper (direction, presetSelector);
    presetStepGuard = false;
}

void SynthEngine::performPendingPresetStep()
{
    // exchange takes the pending direction and clears it in one step. Each stored step therefore
    // runs once, and several stores before one poll collapse to the last.
    if (const int direction = pendingPresetStep.exchange (0); direction != 0)
        stepPresetNow (direction);
}

void SynthEngine::setPresetStepper (std::function<void (int, PresetSelectorInterface&)> stepper)
{
    presetStepper = std::move (stepper);
}

void SynthEngine::attachOutputEffects (StereoSampleEffect* newDelay, StereoSampleEffect* newReverb) noexcept
{
    // These are plain pointers to effects owned elsewhere, so they must outlive their use in
    // renderOutputStage; null leaves that effect out.
    delay = newDelay;
    reverb = newReverb;
}

void SynthEngine::setSampleRate (float rate)
{
    // The negated test also catches NaN, which compares false.
    if (! (rate > 0.0f) || ! std::isfinite (rate))
        rate = 44100.0f;
    sampleRate = rate;

    // The LFO, voices and clock take the new rate before applyRateUpdate derives their rates from
    // it.
    lfo->setSampleRate (rate);
    voiceManager->setSampleRate (rate);
    arpeggiator->getClock().setSampleRate (rate);
    applyRateUpdate();
    chorus->setSampleRate (rate);
    volumeSmoother.setSampleRate (rate);
    highPassLeft.setSampleRate (rate);
    highPassRight.setSampleRate (rate);

    // The chorus enables are restored from the parameters directly, not through parameterChanged,
    // so a rate change does not make "chorus2enable" the MIDI-learn target.
    auto& state = *engineState;
    state.chorus1Enabled = isOn (params.getParameterValue (ParameterIds::chorus1enable));
    state.chorus2Enabled = isOn (params.getParameterValue (ParameterIds::chorus2enable));

    // Gives the per-sample decay of the held meter peak. At 44.1 kHz, 1 - 2/44100 is about
    // 0.99995; above 2 MHz the cap of 0.999999 takes over.
    meterDecay = std::min (1.0f - 2.0f / rate, 0.999999f);
}

void SynthEngine::applyVoiceCount()
{
    auto& state = *engineState;
    const int count = voiceCount;
    // The full count applies only with portamento mode 0 or poly portamento on; otherwise one
    // voice plays. The reset is asked for only when the number actually changes.
    const int n = (int) state.portamentoMode == 0 || state.portamentoPoly ? count : 1;
    if (voiceManager->getVoicesInUse() != n)
    {
        voiceManager->setVoicesInUse (n);
        voiceManager->requestReset();
    }
}

void SynthEngine::applyRateUpdate() noexcept
{
    // Taken before the inputs are read: a change that lands meanwhile raises it again.
    rateUpdatePending.exchange (false, std::memory_order_acq_rel);
    lfo->updateRate();
    const auto& s = *engineState;
    arpeggiator->getClock().updateRate (s.arpRate, s.arpSync, s.tempo);
}

void SynthEngine::allNotesOff() noexcept
{
    // The requests are carried out at once on the calling thread rather than at the next sample,
    // so the notes stop immediately.
    arpeggiator->requestDropAll();
    arpeggiator->applyPendingRequests();
    voiceManager->requestReset();
    voiceManager->resetIfRequested();
}

void SynthEngine::parameterChanged (const juce::String& id, float v)
{
    namespace P = ParameterIds;
    auto& s = *engineState;
    // An id outside the table gives -1, which is still passed to setLastParameterIndex at the end.
    const int index = parameterIndex (id);
    const auto& is = handled();

    // The trees only deliver finite values; anything else from a direct caller is ignored.
    if (! std::isfinite (v))
        return;

    // Sound parameters.
    if (index == is.volume)
        s.volumeGain = std::exp2 (4.321928f * v) * 0.2f - 0.2f;
    else if (index == is.filtercutoff)
        s.filterCutoff = v;
    else if (index == is.filterresonance)
        s.resonance = std::exp2 (v) - 1.0f;
    else if (index == is.filtermodulationvalue)
    {
        // Below 0.5 this is an exponential curve that meets the linear part: at v = 0.5 the
        // exponential is 5, giving 0.625 - 0.125 = 0.5. The amount then runs from 0 at x = 0 to
        // 0.5 at x = 1.
        const float x = v >= 0.5f ? v : std::exp (3.2188759f * v) * 0.125f - 0.125f;
        s.filterLfoAmount = std::exp2 (x) * 0.5f - 0.5f;
    }
    else if (index == is.filterenvelopevalue)
    {
        const float a = lowEnd (v);
        // Two stages of low-end shaping: lowEnd below 0.2, then 3a squared below 1/3, which meets
        // a at 1/3, so there is no jump. b = 1 gives 2^0.91 - 1, about 0.88.
        const float b = a < 0.33333334f ? 3.0f * a * a : a;
        s.filterEnvelopeAmount = std::exp2 (0.91f * b) - 1.0f;
    }
    else if (index == is.filterenvelopemode)
        s.filterEnvelopePositive = isOn (v);
    else if (index == is.filterkeyboardvalue)
        s.filterKeyFollow = std::min (std::exp2 (2.2f * v) * (1.0f / 3.0f) - 1.0f / 3.0f, 1.0f);
    else if (index == is.dcolfovalue)
    {
        const float a = lowEnd (v);
        // At a = 0.5 the exponential is about 10, giving 10/18 - 1/18 = 0.5, where the linear part
        // takes over. An x of 1 gives an amount of 1.
        const float x = a >= 0.5f ? a : std::exp2 (6.643856f * a) * (1.0f / 18.0f) - 1.0f / 18.0f;
        s.dcoLfoAmount = std::exp2 (x) - 1.0f;
    }
    else if (index == is.dcopwmvalue)
        s.pwmAmount = v < 0.25f ? 4.0f * v * v : v;
    else if (index == is.dcopwmmode)
        s.pwmMode = threeWayIndex (v);
    else if (index == is.dcosawenabled)
        s.sawOn = isOn (v);
    else if (index == is.dcopulseenabled)
        s.pulseOn = isOn (v);
    else if (index == is.dcosuboscenabled)
        s.subOscOn = isOn (v);
    else if (index == is.dcosuboscvolume)
        s.subOscVolume = v;
    else if (index == is.dconoisevolume)
        s.noiseVolume = std::exp (2.9957323f * v) * (1.0f / 19.0f) - 1.0f / 19.0f;
    else if (index == is.adsrattack)
    {
        const float a = lowEnd (v);
        // At a = 1 the exponential reaches about 100, so the time is 0.5 + 99/198 = 1; at a = 0 it
        // is 0.
        s.attackTime = 0.5f * a * a * a * a + (std::exp2 (6.643856f * a) - 1.0f) / 198.0f;
    }
    else if (index == is.adsrdecay)
        s.decayTime = v * v * v * (0.7f * v * v + 0.3f);
    else if (index == is.adsrsustain)
        s.sustainLevel = 3.0f - 2.0f * std::exp2 (0.5849625f - 0.5849625f * lowEnd (v));
    else if (index == is.adsrrelease)
        s.releaseTime = v * v * v * (0.8f * v * v + 0.2f);
    else if (index == is.vcamode)
        s.vcaMode = isOn (v);
    else if (index == is.controlvelocityvolume)
        s.velocityToVolume = v;
    else if (index == is.controlvelocityenvelope)
        s.velocityToEnvelope = v;
    else if (index == is.octavetranspose)
    {
        // Rounds to 0, 1 or 2, meaning down an octave, no shift and up: v = 0 gives -12, 0.5 gives
        // 0, and 1 gives +12.
        const int n = (int) (2.0f * v + 0.5f);
        s.octaveShift = n == 0 ? -12.0f : (n == 2 ? 12.0f : 0.0f);
    }
    else if (index == is.keytranspose)
        s.keyTranspose = (int) v - 12;
    else if (index == is.masterfinetune)
        s.fineTune = v - 0.5f;
    else if (index == is.controlbenderdco)
        s.benderRange = std::floor (12.0f * v + 0.01f);
    else if (index == is.controlbenderfilter)
        s.benderToFilter = v;
    else if (index == is.controlMwLfoDco)
        s.modWheelToDco = v;
    else if (index == is.pitchwheel)
        s.pitchWheel = 2.0f * v - 1.0f;
    else if (index == is.modulationwheel)
        s.modWheel = v;
    else if (index == is.portamentointensity)
        s.portamentoIntensity = v;
    else if (index == is.portamentotimeenabled)
        s.portamentoTimeEnabled = isOn (v);
    else if (index == is.mpeEnabled)
        s.mpeEnabled = isOn (v);
    else if (index == is.unisonovoices)
        s.unisonVoices = v <= 0.001f ? 0 : std::min ((int) std::floor (4.0f * v + 3.5f) - 1, 6);
    else if (index == is.unisonodetune)
        s.unisonDetune = v * v;
    else if (index == is.unsionospread)
        s.unisonSpread = v;
    else if (index == is.voicemode)
        s.roundRobin = isOn (v);
    else if (index == is.engineoff)
        s.engineOff = isOn (v);
    else if (index == is.mtsEnabled)
        s.tuningTable.mtsEnabled = isOn (v);

    // Output stage and chorus.
    else if (index == is.hpfvalue)
    {
        // Uses the same 0..1 exponential curve as the noise volume, so v = 0 gives 2.6 Hz and v =
        // 1 about 2400.6 Hz.
        const float x = std::exp (2.9957323f * v) * (1.0f / 19.0f) - 1.0f / 19.0f;
        const float hz = 2398.0f * x + 2.6f;
        highPassLeft.setCutoff (hz);
        highPassRight.setCutoff (hz);
    }
    else if (index == is.chorus1enable)
        s.chorus1Enabled = isOn (v);
    else if (index == is.chorus2enable)
        s.chorus2Enabled = isOn (v);

    // LFO.
    else if (index == is.lforate)
    {
        s.lfoRate = v;
        // This only flags the change; the audio thread derives the new rate at its next sample, in
        // step 0.
        requestRateUpdate();
    }
    else if (index == is.lfotriggermode)
    {
        s.lfoTriggerMode = threeWayIndex (v);
        requestRateUpdate();
    }
    else if (index == is.lfodelaytime)
    {
        s.lfoDelayTime = v;
        // v = 0 gives 0 and v = 1 gives 10/9 - 1/9 = 1, rising exponentially in between.
        s.lfoDelayFactor = std::exp (2.3025851f * v) * (1.0f / 9.0f) - 1.0f / 9.0f;
    }
    else if (index == is.lfoinverted)
        s.lfoSign = isOn (v) ? -1.0f : 1.0f;
    else if (index == is.lfowaveform)
        s.lfoWaveform = (int) std::floor (v + 0.5f);
    else if (index == is.lfomanualtriggerenabled)
        s.lfoManualTriggerEnabled = isOn (v);
    else if (index == is.lfomanualtriggeractive)
        s.lfoManualTriggerActive = isOn (v);

    // Arpeggiator: structural changes are requests the audio thread carries out before its next
    // note entry or step.
    else if (index == is.arprange)
    {
        s.arpRange = threeWayIndex (v);
        arpeggiator->requestRebuild();
    }
    else if (index == is.arpmode)
    {
        s.arpMode = threeWayIndex (v);
        arpeggiator->requestRebuild();
    }
    else if (index == is.arprate)
    {
        s.arpRate = v;
        requestRateUpdate();
    }
    else if (index == is.arpsyncenabled)
    {
        s.arpSync = isOn (v);
        requestRateUpdate();
    }
    else if (index == is.arpenabled)
    {
        // The resets and the restart are requests the audio thread carries out; the flag itself
        // changes at once.
        voiceManager->requestReset();
        arpeggiator->requestRestart();
        voiceManager->requestReset();
        s.arpEnabled = isOn (v);
    }
    else if (index == is.arpspecialmode)
    {
        // Rounds to the nearest whole number, as the LFO waveform does, and asks for a rebuild.
        s.arpSpecialMode = (int) std::floor (v + 0.5f);
        arpeggiator->requestRebuild();
    }
    else if (index == is.voicehold)
    {
        s.voiceHold = isOn (v);
        arpeggiator->requestHold (s.voiceHold);
    }
    else if (index == is.midiclocksync)
    {
        s.midiClockSync = isOn (v);
        // Either sync flag makes the clock external, so both branches combine the two current
        // flags.
        arpeggiator->getClock().setExternal (s.midiClockSync || s.channel16Trigger);
    }
    else if (index == is.miditriggerarp16sync)
    {
        s.channel16Trigger = isOn (v);
        arpeggiator->getClock().setExternal (s.midiClockSync || s.channel16Trigger);
    }
    else if (index == is.hostsync)
        s.hostSync = isOn (v);

    // Voices.
    else if (index == is.maxpoly)
    {
        // Takes the rounded value plus one, kept within 1 to 12 voices; for example, v = 5 gives
        // 6.
        voiceCount = std::clamp ((int) std::floor (v + 0.5f) + 1, 1, 12);
        applyVoiceCount();
    }
    else if (index == is.portamentomode)
    {
        s.portamentoMode = threeWayIndex (v);
        // Portamento mode and poly portamento both decide whether more than one voice plays, so
        // each change re-applies the count.
        applyVoiceCount();
    }
    else if (index == is.portamentopoly)
    {
        s.portamentoPoly = isOn (v);
        applyVoiceCount();
    }
    else if (index == is.panic)
    {
        // Everything stops: the voices and whatever the arpeggiator holds or has latched.
        arpeggiator->requestDropAll();
        // These are requests only; the voice reset is carried out at the next sample, in step 2.
        voiceManager->requestReset();
    }

    // MIDI map and learn.
    else if (index == is.midilearn)
    {
        params.midiMap.learnEnabled = isOn (v);
        return; // never becomes the learn target itself
    }
    else if (index == is.midiclear)
        params.midiMap.clear();
    else if (index == is.midilock)
        s.midiLock = isOn (v);

    // Preset stepping.
    else if (index == is.presetup || index == is.presetdown)
    {
        // Only the exact value 1 steps, so any other value does nothing. On the message thread the
        // step runs now; otherwise the direction is stored for the timer, and a later store
        // replaces an earlier one.
        if (v == 1.0f)
        {
            const int direction = index == is.presetup ? 1 : -1;
            if (juce::MessageManager::existsAndIsCurrentThread())
                stepPresetNow (direction);
            else
                pendingPresetStep.store (direction);
        }
    }

    // Every finite change except midilearn reaches this line, so the parameter changed last
    // becomes the learn target.
    params.midiMap.setLastParameterIndex (index);
}

void SynthEngine::noteOn (int channel, int note, float velocity)
{
    // With the arpeggiator off, the voice manager plays the key and the arpeggiator is told of it.
    // With the arpeggiator on, only the arpeggiator receives it.
    if (! engineState->arpEnabled)
    {
        voiceManager->noteOn (channel, note, velocity);
        arpeggiator->keyDown (channel, note, velocity);
    }
    else
    {
        arpeggiator->addKey (channel, note, velocity);
    }

    // The delay starts again only when no voice was sounding.
    lfo->restart (! anyVoiceActive);
}

void SynthEngine::noteOff (int note)
{
    if (! engineState->arpEnabled)
    {
        voiceManager->noteOff (note);
        arpeggiator->keyUp (note);
    }
    else
    {
        arpeggiator->releaseKey (note);
    }
}

void SynthEngine::beginBlock() noexcept
{
    voiceManager->beginBlock();
}

void SynthEngine::releaseAllNotes()
{
    allNotesOff();
}

void SynthEngine::renderSample (float& left, float& right) noexcept
{
    // A single sample goes through the same path as a run, so both give identical output.
    renderBlock (&left, &right, 1);
}

void SynthEngine::renderBlock (float* left, float* right, int numSamples) noexcept
{
    // The voices' filters and amplifiers run a few samples behind the rest of the voice, each
    // filter stage over several samples at once; a note or reset inside the run makes the voice
    // manager finish the queued samples first. The voices never read what the output
    // stage writes, and the output stage's settings change only between runs, so running the
    // stages one after another over the run changes nothing.
    voiceManager->beginRun();
    for (int i = 0; i < numSamples; ++i)
    {
        // Each slot is cleared before its address goes to the voice manager, whose outputs land
        // there only when finishQueued completes the queued samples.
        left[i] = 0.0f;
        right[i] = 0.0f;
        queueVoicesAndTickLfo (left + i, right + i);
    }
    voiceManager->finishQueued();
    // Only after finishQueued does every sample of the run hold its voice output, so the output
    // stage has to follow it.
    renderOutputStage (left, right, numSamples);
}

void SynthEngine::queueVoicesAndTickLfo (float* left, float* right) noexcept
{
    // 0. rates whose inputs changed since the last sample, derived here and nowhere else
    if (rateUpdatePending.load (std::memory_order_relaxed))
        applyRateUpdate();
    // 1. arpeggiator tick (while "arpenabled" is on)
    if (engineState->arpEnabled)
        arpeggiator->tick();
    // 2. a pending voice reset, whichever thread asked for it
    voiceManager->resetIfRequested();
    // 3. voices (their outputs land in *left and *right when the voice manager finishes them)
    anyVoiceActive = voiceManager->queueVoices (left, right);
    // 4. LFO tick: after the voices, which use the previous sample's LFO values
    lfo->tick();
}

void SynthEngine::renderOutputStage (float* left, float* right, int numSamples) noexcept
{
    // 5. output high-pass, 6. volume
    OnePoleFilter::processHighPassRuns (highPassLeft, left, highPassRight, right, numSamples);
    // Read once per run; the smoother's next gives each sample's gain on the way to this value.
    const float volume = engineState->volumeGain;
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = volumeSmoother.next (volume);
        left[i] *= gain;
        right[i] *= gain;
    }
    // 7. chorus
    chorus->processBlock (left, right, numSamples, engineState->chorus1Enabled, engineState->chorus2Enabled);
    // 8. level meter
    float heldLeft = peakLeft, heldRight = peakRight;
    // Keeps the larger of the new magnitude and the decayed previous peak, clamped to 0..1. The
    // peaks are copied to locals for the loop and stored back once.
    const auto meter = [this] (float held, float y)
    {
        const float magnitude = std::abs (y);
        return std::clamp (magnitude > held ? magnitude : held * meterDecay, 0.0f, 1.0f);
    };
    for (int i = 0; i < numSamples; ++i)
    {
        heldLeft = meter (heldLeft, left[i]);
        heldRight = meter (heldRight, right[i]);
    }
    peakLeft = heldLeft;
    peakRight = heldRight;
    // 9. delay, 10. reverb
    if (delay != nullptr)
        delay->processBlock (left, right, numSamples);
    // The meter reads the signal before delay and reverb, which run in that order; either one may
    // be left unattached.
    if (reverb != nullptr)
        reverb->processBlock (left, right, numSamples);
}
