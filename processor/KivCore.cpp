/*
 * Runs the plug-in: the constructor builds parameters, synth engine, effects, MPE handling and the
 * hardware link, registers and primes each engine as a parameter listener, then loads the default
 * preset. Each block merges keyboard and MPE hand-over notes into the host's MIDI, applies the
 * host's tempo, and alternates between dispatching events due at the current sample and rendering
 * up to the next one. Program changes are only flagged on the audio thread and loaded later on the
 * message thread. Presets and host state are parsed in full before any restore, and the outcome is
 * kept under a lock for the editor.
 */
#include "processor/KivCore.h"

#include <cmath>
#include <limits>

#include "engine/Arpeggiator.h"
#include "engine/DelayEngine.h"
#include "engine/Lfo.h"
#include "engine/ReverbEngine.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceManager.h"
#include "processor/NoteExpressionDispatcher.h"
#include "processor/ParameterIds.h"
#include "processor/SystemMidiOutputPorts.h"
#include "state/DefaultPreset.h"
#include "state/DocumentWriter.h"
#include "state/FactoryBank.h"
#include "state/PresetList.h"
#include "state/ProgramDocument.h"
#include "state/ProgramXml.h"
#include "ui/editor/KivComponent.h"

namespace
{
// Scales a 7-bit value to 0..1: 127 gives 1.0 and 64 gives about 0.504.
constexpr float oneOver127 = 1.0f / 127.0f;
// Scales the 14-bit pitch wheel to 0..1: 16383 gives 1.0, and the centre 8192 gives about 0.50003.
constexpr float oneOver16383 = 1.0f / 16383.0f;
// The period of the message-thread poll that turns a flagged program change into a load.
constexpr int messageThreadPollMs = 20;

// The wheels are queued by index, so the audio thread never searches the ID table.
const int pitchWheelIndex = ParameterIds::indexOf (ParameterIds::pitchwheel);
const int modulationWheelIndex = ParameterIds::indexOf (ParameterIds::modulationwheel);

// The reverb listens to each of these and is primed with its current value.
const juce::String* const reverbParameterIds[] = { &ParameterIds::reverbDryWet, &ParameterIds::reverbDelay,
                                                   &ParameterIds::reverbSize, &ParameterIds::reverbTone };

// The delay listens to each of these, but it reads all of them at once instead of being primed one
// by one.
const juce::String* const delayParameterIds[] = { &ParameterIds::delayDryWet, &ParameterIds::delayTime,
                                                  &ParameterIds::delaySync, &ParameterIds::delaySpread,
                                                  &ParameterIds::delayTone, &ParameterIds::delayFeedback };
} // namespace

KivCore::KivCore()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    aaxClientExtensions = std::make_unique<KivAAXClientExtensions>();
    // One worker thread, so the link's sends run one after another, never side by side.
    threadPool = std::make_unique<juce::ThreadPool> (1);
    params = std::make_unique<Params> (*this);
    properties = std::make_unique<KivProperties> (ParameterIds::presetExtension, FactoryBank::data(), FactoryBank::size(),
                                                  "Kiv-Lumora");
    midiOutputPorts = std::make_unique<SystemMidiOutputPorts>();
    // Needs the pool, ports and parameters built above, so it must come after them;
    // useMidiOutputPorts rebuilds it the same way.
    dir60Link = std::make_unique<Dir60Link> (*threadPool, *midiOutputPorts, *params, params->midiMap);
    // 10 differs from any real rate the host reports, so the first rebuildForSampleRate, which
    // returns early on an equal rate, carries the host's rate to every engine.
    engineSampleRate = 10.0f;
    midiOutBuffer = std::make_unique<MidiOutBuffer>();
    midiProcessor = std::make_unique<KivMidiProcessorBase> (*params);
    mpeProcessor = std::make_unique<KivMpeProcessor>();
    mpeKeyboardInput = std::make_unique<MpeKeyboardHandOver> (*mpeProcessor);

    // Kept in a local until it is registered and primed, and only then moved into synthEngine.
    auto engine = std::make_unique<SynthEngine> (*params, *this, *midiOutBuffer, mpeProcessor->getNotes(), engineSampleRate);
    // Every parameter gets the engine as listener on whichever tree owns it, then the engine hears
    // the current value once, so it starts in step with the layout.
    params->forEachParameter ([this, &engine] (const juce::String& id, juce::AudioParameterFloat& parameter)
                              {
        params->treeFor (id).addParameterListener (id, engine.get());
        engine->parameterChanged (id, parameter.get()); });
    synthEngine = std::move (engine);
    // The lambda captures nothing and calls the static stepPreset, so it holds no pointer to this
    // object.
    synthEngine->setPresetStepper ([] (int delta, PresetSelectorInterface& selector)
                                   { stepPreset (delta, selector); });

    mpeProcessor->target = synthEngine.get();
    // Lets an MPE mode change made by MIDI show in the host as the mpeEnabled parameter; the MPE
    // processor, itself a listener on that parameter, then hears it again.
    mpeProcessor->mpeEnabledCallback = [this] (bool enabled)
    {
        if (auto* parameter = params->getParameter (ParameterIds::mpeEnabled))
            parameter->setValueNotifyingHost (enabled ? 1.0f : 0.0f);
    };
    // The destructor removes exactly these two registrations.
    params->treeState->addParameterListener (ParameterIds::mpeEnabled, mpeProcessor.get());
    params->treeState->addParameterListener (ParameterIds::controlbenderdco, mpeProcessor.get());

    auto reverb = std::make_unique<ReverbEngine> (*params);
    for (const auto* id : reverbParameterIds)
        registerAndPrime (*reverb, *id);
    reverbEngine = std::move (reverb);

    auto delay = std::make_unique<DelayEngine> (*params);
    for (const auto* id : delayParameterIds)
        params->treeState->addParameterListener (*id, delay.get());
    delay->updateAllParameters();
    // Lines start empty as well as with current settings.
    delay->requestClear();
    delayEngine = std::move (delay);

    // All engines agree on the same starting rate before the first rebuild.
    delayEngine->setSampleRate (engineSampleRate);
    reverbEngine->setSampleRate (engineSampleRate);
    mpeProcessor->setSampleRate (engineSampleRate);
    // Attached as they are, so the engine's runs reach their block processing.
    synthEngine->attachOutputEffects (delayEngine.get(), reverbEngine.get());

    // Midi learn always starts off for a new instance, whatever the stored value was.
    if (auto* learn = params->getParameter (ParameterIds::midilearn))
        static_cast<juce::AudioProcessorParameter*> (learn)->setValue (0.0f); // no listener is told
    // No preset path until a preset load sets one.
    params->currentPresetPath.set ({});

    loadStartupPreset();

    // Priming asks for a voice reset; carried out now, it cannot swallow a note played on the very
    // first sample.
    synthEngine->getVoiceManager().resetIfRequested();
    // Started last, once everything a queued program load may use exists.
    messageThreadPoll.startTimer (messageThreadPollMs);
}

KivCore::~KivCore()
{
    // A program change still queued must not reach members that are going away.
    messageThreadPoll.stopTimer();
    cancelPendingUpdate();
    // Removed so a parameter change during teardown cannot reach the MPE processor.
    params->treeState->removeParameterListener (ParameterIds::mpeEnabled, mpeProcessor.get());
    params->treeState->removeParameterListener (ParameterIds::controlbenderdco, mpeProcessor.get());
    // Leaves the engine holding no pointer to the delay or reverb.
    synthEngine->attachOutputEffects (nullptr, nullptr);
}

// Registers the listener, then calls it once with the parameter's value in its range, so it knows
// the setting without waiting for the first change.
void KivCore::registerAndPrime (juce::AudioProcessorValueTreeState::Listener& listener, const juce::String& parameterId)
{
    params->treeState->addParameterListener (parameterId, &listener);
    listener.parameterChanged (parameterId, params->getParameterValueInRange (parameterId));
}

void KivCore::loadStartupPreset()
{
    // The same file "save as default" overwrites, so the user's default is the one that loads. A bad
    // file is refused like any other: the instance starts with the layout's values.
    const auto file = DefaultPreset::find (juce::File (properties->getPresetsDirectory()), properties->presetExtension);
    // With no such file the instance keeps the layout's values.
    if (file.existsAsFile())
        loadPresetFile (file, *this);
}

//==============================================================================
void KivCore::prepareToPlay (double sampleRate, int)
{
    // 0 is the centred wheel, the same value dispatch gives a master bend of 0.5 through 2 × 0.5 −
    // 1.
    synthEngine->getEngineState().pitchWheel = 0.0f;

    // Rebuilding here, where the host does not process, spares the audio thread the allocations;
    // the block still checks the rate and catches a host that changes it without telling.
    if (sampleRate > 0.0 && std::isfinite (sampleRate))
        rebuildForSampleRate ((float) sampleRate);
}

void KivCore::releaseResources()
{
    // Keys and a pedal whose releases never come must not play or latch once processing resumes;
    // a "voicehold" latch is the user's and stays.
    auto& arpeggiator = synthEngine->getArpeggiator();
    arpeggiator.requestDropAll();
    arpeggiator.requestHold (synthEngine->getEngineState().voiceHold);
    auto& voices = synthEngine->getVoiceManager();
    // Requested and carried out at once, here outside processing, instead of on the next dispatch.
    voices.requestReset();
    voices.resetIfRequested();
}

void KivCore::rebuildForSampleRate (float rate)
{
    // An unchanged rate returns here, so the per-block call from processBlock costs one
    // comparison.
    if (rate == engineSampleRate)
        return;

    engineSampleRate = rate;
    synthEngine->setSampleRate (rate);
    delayEngine->setSampleRate (rate);
    reverbEngine->setSampleRate (rate);
    mpeProcessor->setSampleRate (rate);
}

bool KivCore::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only a stereo main output is accepted; the constructor declares no input bus.
    return layouts.getMainOutputChannels() == 2;
}

//==============================================================================
void KivCore::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Denormals off for this block, so decaying tails do not slow the float maths.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();

    const int numSamples = buffer.getNumSamples();
    // With no input bus, every channel counts as an output-only channel and is cleared; a buffer
    // the host already cleared skips the work.
    if (! buffer.hasBeenCleared())
        for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
            buffer.clear (channel, 0, numSamples);

    const auto hostRate = getSampleRate();
    if (hostRate > 0.0 && std::isfinite (hostRate))
        rebuildForSampleRate ((float) hostRate);

    // Applied before any event, so every event of this block sees the new mode.
    mpeProcessor->applyPendingModeChange();
    // At least one sample, so a zero-length block still takes the on-screen keyboard's events;
    // they and the hand-over notes then reach the midi processor with the host's own.
    keyboardState.processNextMidiBuffer (midi, 0, juce::jmax (1, numSamples), true);
    mpeKeyboardInput->addPendingTo (midi);
    midiProcessor->beginBlock (midi);
    applyHostPosition();

    // Passed to every queued parameter change: true while playing in real time, false while the
    // host renders offline.
    const bool deferred = ! isNonRealtime();
    const auto* mainBus = getBus (false, 0);
    // Rendering writes channels 0 and 1 directly, so it needs a stereo main bus, a buffer with at
    // least two channels and at least one sample.
    const bool canRender = mainBus != nullptr && mainBus->getNumberOfChannels() == 2
        && buffer.getNumChannels() >= 2 && numSamples > 0;

    if (canRender)
    {
        // Marks the buffer as written, since the engine now fills both channels.
        buffer.setNotClear();
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        auto& engine = *synthEngine;
        engine.beginBlock();

        for (int s = 0; s < numSamples;)
        {
            // Events stamped at or past the block's end are taken at its last sample rather than
            // dropped: a lost note-off would hang a note.
            const int lastSample = numSamples - 1;
            while (midiProcessor->isEventPending() && (s == lastSample || midiProcessor->getEventPosition() <= s))
            {
                const auto event = midiProcessor->takeEvent();
                dispatch (event, deferred);
            }

            // The run up to the next event's sample renders in one go.
            int end = numSamples;
            if (midiProcessor->isEventPending())
                end = juce::jlimit (s + 1, lastSample, midiProcessor->getEventPosition());
            engine.renderBlock (left + s, right + s, end - s);
            // Counts the samples rendered since the last hand-over; handOverMidiOutput uses it as
            // the length of output to pass on.
            midiOutBuffer->sampleCounter += end - s;
            s = end;
        }
    }
    else
    {
        // Nothing can be rendered, but the notes still start and stop.
        while (midiProcessor->isEventPending())
            dispatch (midiProcessor->takeEvent(), deferred);
    }

    // Runs on both paths, so with output enabled the host's buffer is replaced whatever happened
    // above.
    handOverMidiOutput (midi);
}

//==============================================================================
void KivCore::applyHostPosition()
{
    synthEngine->getArpeggiator().getClock().setFollowingHost (false); // until the host's position says otherwise
    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return;

    // 120 bpm when the host gives no tempo or a non-positive or non-finite one.
    auto tempo = 120.0f;
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        tempo = (float) *bpm;

    auto& state = synthEngine->getEngineState();

    // While host sync is on and the host plays, the arpeggiator follows the host's quarter-note
    // position and the tempo is applied whenever it changes; hostTempo is left alone on this path.
    if (state.hostSync && position->getIsPlaying())
    {
        if (state.arpSync)
            arpSyncToHost (tempo, position->getPpqPosition().orFallback (0.0));

        if (tempo != state.tempo)
        {
            state.tempo = tempo;
            lfoUpdateRate();
        }
        return;
    }

    // hostTempo holds the last tempo applied outside sync, so an unchanged host tempo costs
    // nothing per block.
    if (tempo == hostTempo)
        return;

    hostTempo = tempo;
    state.tempo = tempo;
    lfoUpdateRate(); // the arpeggiator's rate with it
    if (delayEngine->getTempo() != tempo)
        delayEngine->setTempo (tempo); // the delay keeps its times outside 1..1000 bpm
}

//==============================================================================
void KivCore::dispatch (const juce::MidiMessageMetadata& event, bool deferred)
{
    // A reset asked for before this event (a program load, a voice-count change, an earlier event
    // of this sample) is carried out before it: left to the render step, it would take a note
    // starting here with it.
    synthEngine->getVoiceManager().resetIfRequested();

    // Longer messages (system exclusive) drive nothing here; skipping them keeps the copy allocation-free.
    if (event.numBytes <= 0 || event.numBytes > 3)
        return;

    currentMessage = juce::MidiMessage (event.data, event.numBytes);
    const auto& message = currentMessage;

    // Every short message reaches the MPE instrument before the kind dispatch below, whether MPE
    // is on or not.
    mpeProcessor->instrument.processNextMidiEvent (message);
    const bool mpeOn = mpeProcessor->isMpeOn();

    // In MPE mode each note-on carries the instrument's master bend into the engine: a bend of
    // 0.75 gives a wheel of 2 × 0.75 − 1 = 0.5, and the same 0.75 is queued for the pitchwheel
    // parameter.
    if (mpeOn && message.isNoteOn())
    {
        const auto bend = mpeProcessor->masterBend;
        synthEngine->getEngineState().pitchWheel = 2.0f * bend - 1.0f;
        midiProcessor->queueParameterChange (pitchWheelIndex, bend, deferred);
    }

    // dispatchByKind returns false only for aftertouch and channel pressure in MPE mode; every
    // other message goes on.
    if (! dispatchByKind (message, mpeOn, deferred))
        return;

    // Controllers reach learning and mapping after their own handling; in MPE mode only those on
    // channel 1 do.
    if (message.isController() && (! mpeOn || message.getChannel() == 1))
        applyMidiLearn (message.getControllerNumber(), message.getControllerValue(), deferred);
}

bool KivCore::dispatchByKind (const juce::MidiMessage& message, bool mpeOn, bool deferred)
{
    auto& state = synthEngine->getEngineState();
    auto& voices = synthEngine->getVoiceManager();

    if (message.isController())
    {
        const int controller = message.getControllerNumber();
        const int value = message.getControllerValue();

        // 123 stops all notes, 64 is the sustain pedal (on from 64), 1 is the mod wheel, and 39 at
        // 127 asks for a send to the hardware link; every controller returns true and so can still
        // be learnt.
        if (controller == 123)
            synthEngine->allNotesOff();
        else if (controller == 64)
        {
            // The latch follows the pedal while the voices have it too: a pedal released then
            // must not leave the next arpeggio latched.
            const bool latch = value >= 64 || state.voiceHold;
            // Without the arpeggiator the pedal sustains the voices and the arpeggiator's hold is
            // only requested; with it, the hold is set directly and the voices' sustain stays as
            // it was.
            if (! state.arpEnabled)
            {
                voices.setSustain (value >= 64);
                synthEngine->getArpeggiator().requestHold (latch);
            }
            else
                arpSetHold (latch);
        }
        else if (controller == 1)
        {
            const auto wheel = (float) value * oneOver127;
            state.modWheel = wheel;
            midiProcessor->queueParameterChange (modulationWheelIndex, wheel, deferred);
        }
        else if (controller == 39 && value == 127)
        {
            sendToDir60();
        }
        return true;
    }

    if (message.isMidiClock())
    {
        if (state.midiClockSync)
            arpClockTick();
        return true;
    }

    if (message.isMidiStart() || message.isMidiContinue())
    {
        if (state.midiClockSync)
            arpClockStart();
        return true;
    }

    // When channel16Steps is on, note-ons on channel 16 step the arpeggiator, and their note-offs
    // are ignored.
    const bool channel16Trigger = message.getChannel() == 16 && state.channel16Steps();

    if (message.isNoteOn())
    {
        const int note = message.getNoteNumber();
        if (channel16Trigger)
            arpStepRequest();
        else if (mpeOn)
            lfoRestartForNoteOn();
        else if (KivMpeProcessor::isNoteNumber (note))
            synthEngine->noteOn (message.getChannel(), note, (float) message.getVelocity() * oneOver127);
        return true;
    }

    if (message.isNoteOff())
    {
        const int note = message.getNoteNumber();
        if (! channel16Trigger && ! mpeOn && KivMpeProcessor::isNoteNumber (note))
            synthEngine->noteOff (note);
        return true;
    }

    if (message.isAftertouch())
    {
        // With MPE on the instrument has taken it; nothing further for this event.
        if (mpeOn)
            return false;
        const int note = message.getNoteNumber();
        if (KivMpeProcessor::isNoteNumber (note))
            voices.setNotePressure (note, (float) message.getAfterTouchValue() * oneOver127);
        return true;
    }

    if (message.isProgramChange())
    {
        // The number is stored before the flag, whose release pairs with the acquire in
        // pollFromMessageThread, so the poll sees this number; a second change before the poll
        // overwrites it and only the last one loads.
        pendingProgram.store (message.getProgramChangeNumber(), std::memory_order_relaxed);
        programChangePending.store (true, std::memory_order_release);
        return true;
    }

    if (message.isChannelPressure())
    {
        if (mpeOn)
            return false;
        voices.setChannelPressure (message.getChannel(), (float) message.getChannelPressureValue() * oneOver127);
        return true;
    }

    if (message.isPitchWheel())
    {
        // In MPE mode the queued value is the instrument's master bend rather than this message's
        // value.
        const auto bend = mpeOn ? mpeProcessor->masterBend : (float) message.getPitchWheelValue() * oneOver16383;
        midiProcessor->queueParameterChange (pitchWheelIndex, bend, deferred);
        return true;
    }

    // Other kinds of message do nothing but still count as handled.
    return true;
}

void KivCore::applyMidiLearn (int controller, int value, bool deferred)
{
    auto& map = params->midiMap;

    // While learning, the controller is bound to the parameter index the map last recorded,
    // replacing its earlier binding; the same message then drives that parameter at once.
    if (map.learnEnabled.load (std::memory_order_relaxed))
    {
        const auto target = map.getLastParameterIndex();
        if (target != KivMidiMap::noParameter)
            map.setParameterIndex (controller, target);
    }

    const auto mapped = map.getParameterIndex (controller);
    // Value 127 queues 1.0 and 0 queues 0.
    if (mapped != KivMidiMap::noParameter)
        midiProcessor->queueParameterChange (mapped, (float) value * oneOver127, deferred);
}

void KivCore::handOverMidiOutput (juce::MidiBuffer& midi)
{
    if (! isMidiOutputEnabled())
        return;

    auto& out = *midiOutBuffer;
    // The host's incoming events are removed, so the engine's output replaces them rather than
    // adding to them.
    midi.clear();
    // Capped to the int range that addEvents takes; events stamped at or past this length are not
    // passed on, and all are cleared below.
    const auto length = (int) juce::jmin (out.sampleCounter, (std::int64_t) std::numeric_limits<int>::max());
    midi.addEvents (out.events, 0, length, 0);
    out.events.clear();
    out.sampleCounter = 0;
}

bool KivCore::isMidiOutputEnabled() const noexcept
{
    // The settings' lock-free mirror: the audio thread never waits for the settings file.
    return properties != nullptr && ! properties->isMidiOutputDisabled();
}

//==============================================================================
// Arpeggiator and LFO entry points (audio thread).
void KivCore::arpClockTick() { synthEngine->getArpeggiator().getClock().midiClockTick(); }
void KivCore::arpClockStart() { synthEngine->getArpeggiator().getClock().midiStart(); }
void KivCore::arpStepRequest() { synthEngine->getArpeggiator().getClock().requestStep(); }
void KivCore::arpSetHold (bool hold) { synthEngine->getArpeggiator().setHold (hold); }

void KivCore::arpSyncToHost (float tempo, double quarterNotePosition)
{
    synthEngine->getArpeggiator().getClock().syncToHostPosition (tempo, quarterNotePosition);
}

// The delay restarts only when no voice sounded in the previous sample.
void KivCore::lfoRestartForNoteOn() { synthEngine->getLfo().restart (! synthEngine->isAnyVoiceActive()); }
void KivCore::lfoUpdateRate() { synthEngine->applyRateUpdate(); }

//==============================================================================
juce::int32 KivCore::getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInput,
                                                     const juce::AudioChannelSet& mainOutput,
                                                     bool idForAudioSuite) const
{
    return aaxClientExtensions->getPluginIDForMainBusConfig (mainInput, mainOutput, idForAudioSuite);
}

// Host note-expression events go straight to the MPE processor through NoteExpressionDispatcher,
// bypassing the MIDI path.
bool KivCore::supportsDirectEvent (std::uint16_t spaceId, std::uint16_t type)
{
    return NoteExpressionDispatcher::supports (spaceId, type);
}

void KivCore::handleDirectEvent (const EventHeader& event, int)
{
    NoteExpressionDispatcher::dispatch (*mpeProcessor, event);
}

//==============================================================================
juce::String KivCore::getPresetsDirectory()
{
    return properties->getPresetsDirectory();
}

juce::String KivCore::getCurrentPresetPath()
{
    return params->currentPresetPath.get();
}

void KivCore::loadPreset (juce::String presetText, juce::String fullPath, juce::String presetName)
{
    // While midi learn is on the load is dropped without recording any error.
    if (params->midiMap.learnEnabled.load())
        return;

    // Parsed in full before anything changes, so a refused preset leaves the current sound and
    // path as they were.
    const auto reading = ProgramDocument::parseProgram (presetText);
    if (! reading.ok())
    {
        presetRefused (fullPath, reading.error);
        return;
    }

    params->currentPresetPath.set (fullPath);
    restoreStateXml (reading.document.get(), presetName);
    // An empty message clears an earlier error; false leaves the host-state result untouched.
    setLoadError ({}, false);

    // Passes the new values to the hardware link, when the setting allows it.
    sendToDir60();
}

void KivCore::presetRefused (const juce::String& fullPath, const juce::String& reason)
{
    // A path ending in "Pad.txt" gives "Preset Pad.txt was not loaded: " followed by the reason;
    // an empty path says "the preset".
    const auto name = fullPath.isEmpty() ? juce::String ("the preset") : juce::File (fullPath).getFileName();
    setLoadError ("Preset " + name + " was not loaded: " + reason, false);
}

void KivCore::setLoadError (const juce::String& message, bool fromHostState)
{
    const std::scoped_lock lock (loadErrorLock);
    lastLoadError = message;
    // lastStateTaken changes only for host state, set true exactly when the message is empty, so
    // preset loads never affect it.
    if (fromHostState)
        lastStateTaken = message.isEmpty();
}

juce::String KivCore::getLastLoadError() const
{
    const std::scoped_lock lock (loadErrorLock);
    return lastLoadError;
}

bool KivCore::lastStateRestoreSucceeded() const
{
    const std::scoped_lock lock (loadErrorLock);
    return lastStateTaken;
}

void KivCore::handleAsyncUpdate()
{
    // The setting is read when the load runs, not when the program change arrived.
    if (properties->programChangesDisabled.load())
        return;

    loadPresetByIndex (getPendingProgram(), *this);
}

void KivCore::loadPresetByIndex (int index, PresetSelectorInterface& selector)
{
    loadPresetFileAt (index, selector);
}

void KivCore::sendToDir60()
{
    if (! properties->isDir60Enabled())
        return;

    // The audio thread (controller 39, offline preset steps) only raises a flag; the link's
    // message-thread timer queues the send.
    if (juce::MessageManager::existsAndIsCurrentThread())
        dir60Link->request();
    else
        dir60Link->requestFromAudioThread();
}

// Resetting first destroys the old link, which waits for any running send, so no send uses the old
// ports once they are replaced.
void KivCore::useMidiOutputPorts (std::unique_ptr<MidiOutputPorts> ports, Dir60Link::Wait wait)
{
    dir60Link.reset();
    midiOutputPorts = std::move (ports);
    dir60Link = std::make_unique<Dir60Link> (*threadPool, *midiOutputPorts, *params, params->midiMap, std::move (wait));
}

void KivCore::pollFromMessageThread()
{
    // The exchange clears the flag, so each flagged change triggers one async update.
    if (programChangePending.exchange (false, std::memory_order_acquire))
        triggerAsyncUpdate();
}

//==============================================================================
juce::AudioProcessorEditor* KivCore::createEditor()
{
    // The caller takes ownership of the new editor.
    return new KivComponent (*this);
}

void KivCore::changeProgramName (int, const juce::String& newName)
{
    params->programName.set (newName);
}

// Gathers everything a program document covers: the parameters, the tuning table, the voice
// tunings, and the MPE settings with their lock state and processor.
ProgramState KivCore::programState()
{
    auto& engineState = synthEngine->getEngineState();
    return { *params, engineState.tuningTable, engineState.voiceTunings, mpeProcessor->settings,
             mpeProcessor->settingsLocked.load(), mpeProcessor.get() };
}

juce::XmlElement KivCore::createStateXml (const juce::String& presetName)
{
    auto state = programState();
    return ProgramXml::write (state, presetName);
}

void KivCore::restoreStateXml (const juce::XmlElement* root, const juce::String& presetName)
{
    auto state = programState();
    ProgramXml::read (root, state, presetName);
}

void KivCore::getStateInformation (juce::MemoryBlock& destData)
{
    // Host state is written with an empty preset name.
    destData = DocumentWriter::hostStateOf (createStateXml ({}));
}

void KivCore::setStateInformation (const void* data, int sizeInBytes)
{
    // A block that is not ours, is cut short or fails the document checks restores nothing. JUCE's
    // wrappers give the host no way to hear of it, so the reason is kept where the editor shows it.
    const auto reading = ProgramDocument::parseHostState (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0);
    if (! reading.ok())
    {
        setLoadError ("The host's saved state was not restored: " + reading.error, true);
        return;
    }

    restoreStateXml (reading.document.get(), {});
    // Success clears the error and marks the host state as taken.
    setLoadError ({}, true);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host wrapper takes ownership of the new processor.
    return new KivCore();
}
