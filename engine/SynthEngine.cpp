#include "engine/SynthEngine.h"

#include <algorithm>
#include <cmath>

#include "engine/Arpeggiator.h"
#include "engine/Chorus.h"
#include "engine/Lfo.h"
#include "engine/VoiceManager.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "state/PresetList.h"

namespace
{
struct PresetStepPoller final : juce::Timer
{
    explicit PresetStepPoller (SynthEngine& e) : engine (e) { startTimer (50); }
    ~PresetStepPoller() override { stopTimer(); }
    void timerCallback() override { engine.performPendingPresetStep(); }
    SynthEngine& engine;
};

inline bool isOn (float v) noexcept { return v >= 0.5f; }
inline int threeWayIndex (float v) noexcept { return (int) std::floor (2.0f * v + 0.5f); }

/** The shared low-end shaping of several controls: 5v² below 0.2, linear above. */
inline float lowEnd (float v) noexcept { return v < 0.2f ? 5.0f * v * v : v; }
} // namespace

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
    setSampleRate (rate);
    voiceCount = 7;
}

SynthEngine::~SynthEngine()
{
    presetStepPoller.reset();
    params.removeListenerFromAllParameters (this);
}

void SynthEngine::stepPresetNow (int direction)
{
    if (presetStepGuard || ! presetStepper)
        return;
    presetStepGuard = true;
    presetStepper (direction, presetSelector);
    presetStepGuard = false;
}

void SynthEngine::performPendingPresetStep()
{
    if (const int direction = pendingPresetStep.exchange (0); direction != 0)
        stepPresetNow (direction);
}

void SynthEngine::setPresetStepper (std::function<void (int, PresetSelectorInterface&)> stepper)
{
    presetStepper = std::move (stepper);
}

void SynthEngine::attachOutputEffects (StereoSampleEffect* newDelay, StereoSampleEffect* newReverb) noexcept
{
    delay = newDelay;
    reverb = newReverb;
}

void SynthEngine::setSampleRate (float rate)
{
    if (! (rate > 0.0f) || ! std::isfinite (rate))
        rate = 44100.0f;
    sampleRate = rate;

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

    meterDecay = std::min (1.0f - 2.0f / rate, 0.999999f);
}

void SynthEngine::applyVoiceCount()
{
    auto& state = *engineState;
    const int count = voiceCount;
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
    arpeggiator->requestDropAll();
    arpeggiator->applyPendingRequests();
    voiceManager->requestReset();
    voiceManager->resetIfRequested();
}

void SynthEngine::parameterChanged (const juce::String& id, float v)
{
    namespace P = ParameterIds;
    auto& s = *engineState;

    // The trees only deliver finite values; anything else from a direct caller is ignored.
    if (! std::isfinite (v))
        return;

    // Sound parameters.
    if (id == P::volume)
        s.volumeGain = std::exp2 (4.321928f * v) * 0.2f - 0.2f;
    else if (id == P::filtercutoff)
        s.filterCutoff = v;
    else if (id == P::filterresonance)
        s.resonance = std::exp2 (v) - 1.0f;
    else if (id == P::filtermodulationvalue)
    {
        const float x = v >= 0.5f ? v : std::exp (3.2188759f * v) * 0.125f - 0.125f;
        s.filterLfoAmount = std::exp2 (x) * 0.5f - 0.5f;
    }
    else if (id == P::filterenvelopevalue)
    {
        const float a = lowEnd (v);
        const float b = a < 0.33333334f ? 3.0f * a * a : a;
        s.filterEnvelopeAmount = std::exp2 (0.91f * b) - 1.0f;
    }
    else if (id == P::filterenvelopemode)
        s.filterEnvelopePositive = isOn (v);
    else if (id == P::filterkeyboardvalue)
        s.filterKeyFollow = std::min (std::exp2 (2.2f * v) * (1.0f / 3.0f) - 1.0f / 3.0f, 1.0f);
    else if (id == P::dcolfovalue)
    {
        const float a = lowEnd (v);
        const float x = a >= 0.5f ? a : std::exp2 (6.643856f * a) * (1.0f / 18.0f) - 1.0f / 18.0f;
        s.dcoLfoAmount = std::exp2 (x) - 1.0f;
    }
    else if (id == P::dcopwmvalue)
        s.pwmAmount = v < 0.25f ? 4.0f * v * v : v;
    else if (id == P::dcopwmmode)
        s.pwmMode = threeWayIndex (v);
    else if (id == P::dcosawenabled)
        s.sawOn = isOn (v);
    else if (id == P::dcopulseenabled)
        s.pulseOn = isOn (v);
    else if (id == P::dcosuboscenabled)
        s.subOscOn = isOn (v);
    else if (id == P::dcosuboscvolume)
        s.subOscVolume = v;
    else if (id == P::dconoisevolume)
        s.noiseVolume = std::exp (2.9957323f * v) * (1.0f / 19.0f) - 1.0f / 19.0f;
    else if (id == P::adsrattack)
    {
        const float a = lowEnd (v);
        s.attackTime = 0.5f * a * a * a * a + (std::exp2 (6.643856f * a) - 1.0f) / 198.0f;
    }
    else if (id == P::adsrdecay)
        s.decayTime = v * v * v * (0.7f * v * v + 0.3f);
    else if (id == P::adsrsustain)
        s.sustainLevel = 3.0f - 2.0f * std::exp2 (0.5849625f - 0.5849625f * lowEnd (v));
    else if (id == P::adsrrelease)
        s.releaseTime = v * v * v * (0.8f * v * v + 0.2f);
    else if (id == P::vcamode)
        s.vcaMode = isOn (v);
    else if (id == P::controlvelocityvolume)
        s.velocityToVolume = v;
    else if (id == P::controlvelocityenvelope)
        s.velocityToEnvelope = v;
    else if (id == P::octavetranspose)
    {
        const int n = (int) (2.0f * v + 0.5f);
        s.octaveShift = n == 0 ? -12.0f : (n == 2 ? 12.0f : 0.0f);
    }
    else if (id == P::keytranspose)
        s.keyTranspose = (int) v - 12;
    else if (id == P::masterfinetune)
        s.fineTune = v - 0.5f;
    else if (id == P::controlbenderdco)
        s.benderRange = std::floor (12.0f * v + 0.01f);
    else if (id == P::controlbenderfilter)
        s.benderToFilter = v;
    else if (id == P::controlMwLfoDco)
        s.modWheelToDco = v;
    else if (id == P::pitchwheel)
        s.pitchWheel = 2.0f * v - 1.0f;
    else if (id == P::modulationwheel)
        s.modWheel = v;
    else if (id == P::portamentointensity)
        s.portamentoIntensity = v;
    else if (id == P::portamentotimeenabled)
        s.portamentoTimeEnabled = isOn (v);
    else if (id == P::mpeEnabled)
        s.mpeEnabled = isOn (v);
    else if (id == P::unisonovoices)
        s.unisonVoices = v <= 0.001f ? 0 : std::min ((int) std::floor (4.0f * v + 3.5f) - 1, 6);
    else if (id == P::unisonodetune)
        s.unisonDetune = v * v;
    else if (id == P::unsionospread)
        s.unisonSpread = v;
    else if (id == P::voicemode)
        s.roundRobin = isOn (v);
    else if (id == P::engineoff)
        s.engineOff = isOn (v);
    else if (id == P::mtsEnabled)
        s.tuningTable.mtsEnabled = isOn (v);

    // Output stage and chorus.
    else if (id == P::hpfvalue)
    {
        const float x = std::exp (2.9957323f * v) * (1.0f / 19.0f) - 1.0f / 19.0f;
        const float hz = 2398.0f * x + 2.6f;
        highPassLeft.setCutoff (hz);
        highPassRight.setCutoff (hz);
    }
    else if (id == P::chorus1enable)
        s.chorus1Enabled = isOn (v);
    else if (id == P::chorus2enable)
        s.chorus2Enabled = isOn (v);

    // LFO.
    else if (id == P::lforate)
    {
        s.lfoRate = v;
        requestRateUpdate();
    }
    else if (id == P::lfotriggermode)
    {
        s.lfoTriggerMode = threeWayIndex (v);
        requestRateUpdate();
    }
    else if (id == P::lfodelaytime)
    {
        s.lfoDelayTime = v;
        s.lfoDelayFactor = std::exp (2.3025851f * v) * (1.0f / 9.0f) - 1.0f / 9.0f;
    }
    else if (id == P::lfoinverted)
        s.lfoSign = isOn (v) ? -1.0f : 1.0f;
    else if (id == P::lfowaveform)
        s.lfoWaveform = (int) std::floor (v + 0.5f);
    else if (id == P::lfomanualtriggerenabled)
        s.lfoManualTriggerEnabled = isOn (v);
    else if (id == P::lfomanualtriggeractive)
        s.lfoManualTriggerActive = isOn (v);

    // Arpeggiator: structural changes are requests the audio thread carries out before its next
    // note entry or step.
    else if (id == P::arprange)
    {
        s.arpRange = threeWayIndex (v);
        arpeggiator->requestRebuild();
    }
    else if (id == P::arpmode)
    {
        s.arpMode = threeWayIndex (v);
        arpeggiator->requestRebuild();
    }
    else if (id == P::arprate)
    {
        s.arpRate = v;
        requestRateUpdate();
    }
    else if (id == P::arpsyncenabled)
    {
        s.arpSync = isOn (v);
        requestRateUpdate();
    }
    else if (id == P::arpenabled)
    {
        voiceManager->requestReset();
        arpeggiator->requestDropAll();
        voiceManager->requestReset();
        s.arpEnabled = isOn (v);
    }
    else if (id == P::arpspecialmode)
    {
        s.arpSpecialMode = (int) std::floor (v + 0.5f);
        arpeggiator->requestRebuild();
    }
    else if (id == P::voicehold)
    {
        s.voiceHold = isOn (v);
        arpeggiator->requestHold (s.voiceHold);
    }
    else if (id == P::midiclocksync)
    {
        s.midiClockSync = isOn (v);
        arpeggiator->getClock().setExternal (s.midiClockSync || s.channel16Trigger);
    }
    else if (id == P::miditriggerarp16sync)
    {
        s.channel16Trigger = isOn (v);
        arpeggiator->getClock().setExternal (s.midiClockSync || s.channel16Trigger);
    }
    else if (id == P::hostsync)
        s.hostSync = isOn (v);

    // Voices.
    else if (id == P::maxpoly)
    {
        voiceCount = std::clamp ((int) std::floor (v + 0.5f) + 1, 1, 12);
        applyVoiceCount();
    }
    else if (id == P::portamentomode)
    {
        s.portamentoMode = threeWayIndex (v);
        applyVoiceCount();
    }
    else if (id == P::portamentopoly)
    {
        s.portamentoPoly = isOn (v);
        applyVoiceCount();
    }
    else if (id == P::panic)
    {
        // Everything stops: the voices and whatever the arpeggiator holds or has latched.
        arpeggiator->requestDropAll();
        voiceManager->requestReset();
    }

    // MIDI map and learn.
    else if (id == P::midilearn)
    {
        params.midiMap.learnEnabled = isOn (v);
        return; // never becomes the learn target itself
    }
    else if (id == P::midiclear)
        params.midiMap.clear();
    else if (id == P::midilock)
        s.midiLock = isOn (v);

    // Preset stepping.
    else if (id == P::presetup || id == P::presetdown)
    {
        if (v == 1.0f)
        {
            const int direction = id == P::presetup ? 1 : -1;
            if (juce::MessageManager::existsAndIsCurrentThread())
                stepPresetNow (direction);
            else
                pendingPresetStep.store (direction);
        }
    }

    params.midiMap.setLastParameterIndex (P::indexOf (id));
}

void SynthEngine::noteOn (int channel, int note, float velocity)
{
    if (! engineState->arpEnabled)
        voiceManager->noteOn (channel, note, velocity);
    else
        arpeggiator->addKey (channel, note, velocity);

    // The delay starts again only when no voice was sounding.
    lfo->restart (! anyVoiceActive);
}

void SynthEngine::noteOff (int note)
{
    if (! engineState->arpEnabled)
        voiceManager->noteOff (note);
    else
        arpeggiator->releaseKey (note);
}

void SynthEngine::releaseAllNotes()
{
    allNotesOff();
}

void SynthEngine::renderSample (float& left, float& right) noexcept
{
    left = 0.0f;
    right = 0.0f;

    // 0. rates whose inputs changed since the last sample, derived here and nowhere else
    if (rateUpdatePending.load (std::memory_order_relaxed))
        applyRateUpdate();
    // 1. arpeggiator tick (while "arpenabled" is on)
    if (engineState->arpEnabled)
        arpeggiator->tick();
    // 2. a pending voice reset, whichever thread asked for it
    voiceManager->resetIfRequested();
    // 3. voices
    anyVoiceActive = voiceManager->renderVoices (left, right);
    // 4. LFO tick: after the voices, which use the previous sample's LFO values
    lfo->tick();
    // 5. output high-pass
    left = highPassLeft.processHighPass (left);
    right = highPassRight.processHighPass (right);
    // 6. volume
    const float gain = volumeSmoother.next (engineState->volumeGain);
    left *= gain;
    right *= gain;
    // 7. chorus
    chorus->processSample (left, right, engineState->chorus1Enabled, engineState->chorus2Enabled);
    // 8. level meter
    const auto meter = [this] (RelaxedAtomic<float>& peak, float y)
    {
        const float magnitude = std::abs (y);
        const float held = peak;
        peak = std::clamp (magnitude > held ? magnitude : held * meterDecay, 0.0f, 1.0f);
    };
    meter (peakLeft, left);
    meter (peakRight, right);
    // 9. delay, 10. reverb
    if (delay != nullptr)
        delay->processSample (left, right);
    if (reverb != nullptr)
        reverb->processSample (left, right);
}
