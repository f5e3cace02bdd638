#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineState.h"
#include "engine/KivRandom.h"
#include "engine/SynthEngine.h"
#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "state/PresetList.h"
#include "support/RealTimeRig.h"
#include "support/TemporaryHome.h"

// The processor as a host runs it in real time: processBlock on an audio thread of its own, the
// message loop on the test's thread. What the audio thread hands over (wheels, learnt controllers,
// program changes) has to arrive through the hand-over ring, its timer and the polled program
// change, and no block may allocate whatever it is given.

namespace ids = ParameterIds;

namespace
{
void setParameter (KivCore& core, const juce::String& id, float normalised)
{
    core.getParams().getParameter (id)->setValueNotifyingHost (normalised);
}

bool near (float a, float b) { return std::abs (a - b) < 0.01f; }
} // namespace

TEST (KivCoreRealTime, WheelsControllersProgramChangesArpeggiatorMpeAndTempoOnARealAudioThread)
{
    TemporaryHome home;
    KivRandom::seed (1234);
    KivCore core;
    core.getProperties().setProgramChangesDisabled (false);
    const auto files = findPresetFiles (home.fallbackPresets(), "plumora");
    ASSERT_GT (files.size(), 3);
    auto& params = core.getParams();
    params.midiMap.setParameterId (20, ids::filtercutoff);
    auto& state = core.getSynthEngine().getEngineState();

    RealTimeRig rig (core);
    rig.start();

    // Wheels and a learnt controller: queued by processBlock, applied by the hand-over timer.
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    rig.send (juce::MidiMessage::pitchWheel (1, 12288));
    rig.send (juce::MidiMessage::controllerEvent (1, 1, 127));
    rig.send (juce::MidiMessage::controllerEvent (1, 20, 0));
    EXPECT_TRUE (RealTimeRig::runUntil ([&]
                                        { return near (params.getParameterValue (ids::pitchwheel), 12288.0f / 16383.0f)
                                              && near (params.getParameterValue (ids::modulationwheel), 1.0f)
                                              && near (params.getParameterValue (ids::filtercutoff), 0.0f); },
                                        3000));

    // A program change loads the preset at that place of the sorted list, on the message thread.
    rig.send (juce::MidiMessage::programChange (1, 2));
    EXPECT_TRUE (RealTimeRig::runUntil ([&]
                                        { return core.getCurrentPresetPath() == files[2].getFullPathName(); },
                                        5000));

    // The arpeggiator steps through held keys at the host's tempo.
    setParameter (core, ids::engineoff, 0.0f);
    setParameter (core, ids::volume, 0.6f);
    setParameter (core, ids::arpenabled, 1.0f);
    setParameter (core, ids::arpsyncenabled, 1.0f);
    rig.send (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    rig.send (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100));
    rig.setTempo (140.0);
    EXPECT_TRUE (RealTimeRig::runUntil ([&]
                                        { return state.tempo == 140.0f; },
                                        3000));
    ASSERT_TRUE (rig.runBlocks (100));
    rig.takePeak();
    ASSERT_TRUE (rig.runBlocks (100));
    EXPECT_GT (rig.takePeak(), 0.001f) << "the arpeggio sounds";
    rig.send (juce::MidiMessage::allNotesOff (1));
    setParameter (core, ids::arpenabled, 0.0f);

    // MPE: a note per channel with its own bend and pressure.
    setParameter (core, ids::mpeEnabled, 1.0f);
    ASSERT_TRUE (rig.runBlocks (10));
    for (int channel = 2; channel <= 4; ++channel)
    {
        rig.send (juce::MidiMessage::noteOn (channel, 50 + 4 * channel, (juce::uint8) 90));
        rig.send (juce::MidiMessage::pitchWheel (channel, 8192 + 500 * channel));
        rig.send (juce::MidiMessage::channelPressureChange (channel, 60 + channel));
    }
    ASSERT_TRUE (rig.runBlocks (100));
    for (int channel = 2; channel <= 4; ++channel)
        rig.send (juce::MidiMessage::noteOff (channel, 50 + 4 * channel));
    setParameter (core, ids::mpeEnabled, 0.0f);

    // A tempo change while the transport plays, with host sync.
    setParameter (core, ids::hostsync, 1.0f);
    rig.setPlaying (true);
    rig.setTempo (90.0);
    EXPECT_TRUE (RealTimeRig::runUntil ([&]
                                        { return state.tempo == 90.0f; },
                                        3000));
    ASSERT_TRUE (rig.runBlocks (20));
    rig.stop();

    EXPECT_EQ (rig.mostAllocationsInOneBlock(), 0);
    EXPECT_TRUE (rig.allFinite());
    EXPECT_GT (rig.blocksRendered(), 300);
}
