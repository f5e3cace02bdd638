/*
 * Sets parameters through EngineHarness and reads back what the engine decoded. A table pairs raw
 * values with EngineState fields or engine getters. Further tests check the MIDI-learn target,
 * MIDI clear, the preset buttons, non-finite input and how changes from another thread are
 * deferred. Each test builds its own harness, and the later ones look at the MIDI map, the preset
 * stepper callback and voice gates rather than decoded numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "support/EngineHarness.h"

namespace
{
// One table row: the raw value for parameter id, how to read the decoded result from the harness,
// and the value it must match.
struct DecodeCase
{
    const char* id;
    float value;
    std::function<float (EngineHarness&)> read;
    float expected;
};

} // namespace

TEST (ParameterDecoding, CurvesAndIndicesGiveTheirValues)
{
    EngineHarness h (44100.0f, false);
    // s turns a pointer to an EngineState member into a reader that casts the field to float, so
    // fields of any type fit one table.
    const auto s = [] (auto member)
    { return [member] (EngineHarness& e)
      { return (float) (e.state().*member); }; };

    // Decoding is rarely linear. Volume 0.5 gives 0.694 against 3.8 at 1. A step in unisonovoices
    // just past 0.001 jumps from 0 to 2 voices. Keytranspose is in semitones from 0 to 24, and
    // 12.9 still gives 0, while lfowaveform 3.4 and arpspecialmode 2.6 round to the nearest index.
    // Maxpoly counts from one voice at 0, and hpfvalue spans 2.6 to 2400.6 Hz.
    const DecodeCase cases[] = {
        { "volume", 0.0f, s (&EngineState::volumeGain), 0.0f },
        { "volume", 0.5f, s (&EngineState::volumeGain), 0.6944272f },
        { "volume", 1.0f, s (&EngineState::volumeGain), 3.8f },
        { "filterresonance", 1.0f, s (&EngineState::resonance), 1.0f },
        { "filterresonance", 0.5f, s (&EngineState::resonance), 0.41421356f },
        { "adsrattack", 0.0f, s (&EngineState::attackTime), 0.0f },
        { "adsrattack", 1.0f, s (&EngineState::attackTime), 1.0f },
        { "adsrsustain", 0.0f, s (&EngineState::sustainLevel), 0.0f },
        { "adsrsustain", 1.0f, s (&EngineState::sustainLevel), 1.0f },
        { "adsrdecay", 1.0f, s (&EngineState::decayTime), 1.0f },
        { "adsrrelease", 1.0f, s (&EngineState::releaseTime), 1.0f },
        { "dconoisevolume", 1.0f, s (&EngineState::noiseVolume), 1.0f },
        { "dcopwmvalue", 0.1f, s (&EngineState::pwmAmount), 0.04f },
        { "dcopwmvalue", 0.6f, s (&EngineState::pwmAmount), 0.6f },
        { "dcopwmmode", 0.5f, s (&EngineState::pwmMode), 1.0f },
        { "dcopwmmode", 0.74f, s (&EngineState::pwmMode), 1.0f },
        { "dcopwmmode", 0.75f, s (&EngineState::pwmMode), 2.0f },
        { "filterkeyboardvalue", 1.0f, s (&EngineState::filterKeyFollow), 1.0f },
        { "filterkeyboardvalue", 0.5f, s (&EngineState::filterKeyFollow), 0.38116f },
        { "filterenvelopevalue", 1.0f, s (&EngineState::filterEnvelopeAmount), 0.8791464f },
        { "filtermodulationvalue", 1.0f, s (&EngineState::filterLfoAmount), 0.5f },
        { "dcolfovalue", 1.0f, s (&EngineState::dcoLfoAmount), 1.0f },
        { "dcolfovalue", 0.0f, s (&EngineState::dcoLfoAmount), 0.0f },
        { "unisonovoices", 0.0f, s (&EngineState::unisonVoices), 0.0f },
        { "unisonovoices", 0.001f, s (&EngineState::unisonVoices), 0.0f },
        { "unisonovoices", 0.0011f, s (&EngineState::unisonVoices), 2.0f },
        { "unisonovoices", 0.125f, s (&EngineState::unisonVoices), 3.0f },
        { "unisonovoices", 0.375f, s (&EngineState::unisonVoices), 4.0f },
        { "unisonovoices", 0.625f, s (&EngineState::unisonVoices), 5.0f },
        { "unisonovoices", 1.0f, s (&EngineState::unisonVoices), 6.0f },
        { "unisonodetune", 0.5f, s (&EngineState::unisonDetune), 0.25f },
        { "octavetranspose", 0.0f, s (&EngineState::octaveShift), -12.0f },
        { "octavetranspose", 0.5f, s (&EngineState::octaveShift), 0.0f },
        { "octavetranspose", 1.0f, s (&EngineState::octaveShift), 12.0f },
        { "keytranspose", 0.0f, s (&EngineState::keyTranspose), -12.0f },
        { "keytranspose", 12.0f, s (&EngineState::keyTranspose), 0.0f },
        { "keytranspose", 12.9f, s (&EngineState::keyTranspose), 0.0f },
        { "keytranspose", 24.0f, s (&EngineState::keyTranspose), 12.0f },
        { "controlbenderdco", 0.5f, s (&EngineState::benderRange), 6.0f },
        { "controlbenderdco", 0.0833f, s (&EngineState::benderRange), 1.0f },
        { "masterfinetune", 0.0f, s (&EngineState::fineTune), -0.5f },
        { "pitchwheel", 0.0f, s (&EngineState::pitchWheel), -1.0f },
        { "lfodelaytime", 1.0f, s (&EngineState::lfoDelayFactor), 1.0f },
        { "lfoinverted", 1.0f, s (&EngineState::lfoSign), -1.0f },
        { "lfowaveform", 3.4f, s (&EngineState::lfoWaveform), 3.0f },
        { "arpspecialmode", 2.6f, s (&EngineState::arpSpecialMode), 3.0f },
        { "lfotriggermode", 1.0f, s (&EngineState::lfoTriggerMode), 2.0f },
        { "filterenvelopemode", 0.0f, s (&EngineState::filterEnvelopePositive), 0.0f },
        { "maxpoly", 0.0f, [] (EngineHarness& e)
          { return (float) e.engine->getVoiceCount(); },
          1.0f },
        { "maxpoly", 11.0f, [] (EngineHarness& e)
          { return (float) e.engine->getVoiceCount(); },
          12.0f },
        { "hpfvalue", 0.0f, [] (EngineHarness& e)
          { return e.engine->getHighPassCutoff(); },
          2.6f },
        { "hpfvalue", 1.0f, [] (EngineHarness& e)
          { return e.engine->getHighPassCutoff(); },
          2400.6f },
        { "mtsEnabled", 1.0f, [] (EngineHarness& e)
          { return (float) e.state().tuningTable.mtsEnabled.load(); },
          1.0f },
    };

    for (const auto& c : cases)
    {
        h.set (c.id, c.value);
        // The tolerance is 1e-4 plus 1e-5 of the expected size; for 3.8 that allows about 1.4e-4.
        EXPECT_NEAR (c.read (h), c.expected, 1e-4f + std::abs (c.expected) * 1e-5f) << c.id << " = " << c.value;
    }
}

TEST (ParameterDecoding, LowEndShapingIsContinuous)
{
    EngineHarness h (44100.0f, false);
    // Summing the four fields lets one expression serve every id. The decoded value must change by
    // under 0.003 as the raw value crosses 0.2.
    for (const char* id : { "adsrattack", "adsrsustain", "filterenvelopevalue", "dcolfovalue" })
    {
        h.set (id, 0.1999f);
        const float below = (float) h.state().attackTime + h.state().sustainLevel + h.state().filterEnvelopeAmount + h.state().dcoLfoAmount;
        h.set (id, 0.2001f);
        const float above = (float) h.state().attackTime + h.state().sustainLevel + h.state().filterEnvelopeAmount + h.state().dcoLfoAmount;
        EXPECT_NEAR (below, above, 0.003f) << id;
    }
}

TEST (ParameterDecoding, EveryIdButMidiLearnBecomesTheLearnTarget)
{
    EngineHarness h (44100.0f, false);
    for (const auto* id : ParameterIds::allParameterIds())
    {
        // Cleared before each id, so a target left by the previous id cannot make the check pass.
        h.params.midiMap.setLastParameterIndex (-1);
        h.engine->parameterChanged (*id, 0.0f);
        // Midilearn itself never becomes the target; setting it to 1 turns learning on instead.
        if (*id == ParameterIds::midilearn)
            EXPECT_TRUE (h.params.midiMap.getLastParameterId().isEmpty());
        else
            EXPECT_EQ (h.params.midiMap.getLastParameterId(), *id);
    }
    h.set ("midilearn", 1.0f);
    EXPECT_TRUE (h.params.midiMap.learnEnabled.load());
}

TEST (ParameterDecoding, MidiClearEmptiesTheMap)
{
    EngineHarness h (44100.0f, false);
    // Fills slot 7 so midiclear has an entry to remove.
    h.params.midiMap.setParameterId (7, "volume");
    h.set ("midiclear", 1.0f);
    EXPECT_TRUE (h.params.midiMap.getParameterId (7).isEmpty());
}

TEST (ParameterDecoding, PresetStepsOnceOnlyOnAFullPressAndNeverReenters)
{
    EngineHarness h (44100.0f, false);
    std::vector<int> steps;
    // The step loads a program, which touches the button again while the step runs.
    h.engine->setPresetStepper ([&] (int direction, PresetSelectorInterface&)
                                {
        steps.push_back (direction);
        h.set ("presetup", 1.0f); });
    // On the test thread the step runs inside set. Only the full press at 1.0 steps, 0.5 and 0.0
    // do not, and the nested set inside the callback must not step again. Presetdown then steps
    // once with direction -1.
    h.set ("presetup", 1.0f);
    h.set ("presetup", 0.5f);
    h.set ("presetup", 0.0f);
    h.set ("presetdown", 1.0f);
    EXPECT_EQ (steps, (std::vector<int>{ 1, -1 }));
}

TEST (ParameterDecoding, APresetStepFromAnotherThreadIsCarriedOutOnTheMessageThread)
{
    EngineHarness h (44100.0f, false);
    std::vector<int> steps;
    h.engine->setPresetStepper ([&] (int direction, PresetSelectorInterface&)
                                { steps.push_back (direction); });
    // A press set from another thread is only queued. The first performPendingPresetStep runs it,
    // and a second call finds nothing pending.
    std::thread automation ([&]
                            { h.set (ParameterIds::presetdown, 1.0f); });
    automation.join();
    EXPECT_TRUE (steps.empty()); // no file work on the calling thread
    h.engine->performPendingPresetStep();
    EXPECT_EQ (steps, (std::vector<int>{ -1 }));
    h.engine->performPendingPresetStep();
    EXPECT_EQ (steps.size(), 1u);
}

TEST (ParameterDecoding, NonFiniteValuesChangeNothing)
{
    EngineHarness h (44100.0f, false);
    h.set ("volume", 0.5f);
    // Neither NaN nor infinity is decoded, so the gain keeps the value decoded from 0.5.
    h.set ("volume", std::nanf (""));
    h.set ("volume", std::numeric_limits<float>::infinity());
    EXPECT_NEAR ((float) h.state().volumeGain, 0.6944272f, 1e-5f);
}

TEST (ParameterDecoding, ChangesFromAnotherThreadOnlyRaiseTheReset)
{
    EngineHarness h (48000.0f);
    h.engine->noteOn (1, 60, 1.0f);
    // A short render so voice 0 has its gate open before the panic.
    h.render (100);
    std::thread other ([&]
                       { h.set ("panic", 1.0f); });
    other.join();
    EXPECT_TRUE (h.voices().getVoice (0).gate); // untouched until the audio thread's next sample
    // One rendered sample applies the reset raised by the other thread.
    h.render (1);
    EXPECT_FALSE (h.voices().getVoice (0).gate);
}
