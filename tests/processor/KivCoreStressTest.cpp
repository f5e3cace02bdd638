/*
 * Runs sixty rounds against a rig rendering 64-sample blocks at 48 kHz. Each round sends four
 * random note events, a wheel and a modulation value, sets every parameter in the list to a random
 * normalised value, then takes one of four message-thread actions picked by the round number
 * modulo 4, and renders eight blocks before the next round. The test ends by releasing notes and
 * checking that the output stayed finite and that no block allocated.
 */
#include <gtest/gtest.h>

#include "engine/KivRandom.h"
#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "state/PresetList.h"
#include "support/RealTimeRig.h"
#include "support/TemporaryHome.h"

// Everything the message thread does to a playing processor at once: presets and host state
// restored, parameters moved (rates and modes among them), MPE switched, all while the audio
// thread renders notes. The ThreadSanitizer build of the test command runs this too; there any
// unsynchronised access fails the run.

namespace ids = ParameterIds;

TEST (KivCoreStress, MessageThreadRestoresAndMovesWhileTheAudioThreadPlays)
{
    TemporaryHome home;
    KivRandom::seed (99);
    KivCore core;
    const auto files = findPresetFiles (home.fallbackPresets(), "plumora");
    ASSERT_GT (files.size(), 10);

    // Taken before the rig starts, so round 1 restores the freshly built state; each default case
    // then overwrites it, and later restores bring back that newer snapshot.
    juce::MemoryBlock savedState;
    core.getStateInformation (savedState);

    RealTimeRig rig (core, 48000.0, 64);
    rig.start();

    // A fixed seed keeps the notes, values and choices the same from run to run, apart from the
    // engine's own seed above.
    juce::Random random (5);
    const juce::String* moved[] = { &ids::lforate, &ids::lfotriggermode, &ids::arprate, &ids::arpsyncenabled, &ids::arpenabled,
                                    &ids::filtercutoff, &ids::maxpoly, &ids::portamentomode, &ids::unisonovoices, &ids::delayDryWet,
                                    &ids::reverbDryWet, &ids::delayTime, &ids::voicehold, &ids::panic, &ids::volume };
    auto& params = core.getParams();

    for (int round = 0; round < 60; ++round)
    {
        for (int k = 0; k < 4; ++k)
        {
            // nextInt (48) gives 0 to 47, so notes span 36 to 83 on channels 1 to 3; a note-off
            // may hit a note that never started.
            const int note = 36 + random.nextInt (48);
            rig.send (random.nextBool() ? juce::MidiMessage::noteOn (1 + random.nextInt (3), note, (juce::uint8) 100)
                                        : juce::MidiMessage::noteOff (1 + random.nextInt (3), note));
        }
        rig.send (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)));
        rig.send (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)));

        for (auto* id : moved)
            params.getParameter (*id)->setValueNotifyingHost (random.nextFloat());

        switch (round % 4)
        {
            case 0:
            {
                const auto& file = files[random.nextInt (files.size())];
                core.loadPreset (file.loadFileAsString(), file.getFullPathName(), file.getFileNameWithoutExtension());
                break;
            }
            case 1:
                core.setStateInformation (savedState.getData(), (int) savedState.getSize());
                break;
            case 2:
                // Rounds 2, 10, 18 and so on switch MPE on, and rounds 6, 14 and so on switch it
                // off, so it alternates every fourth round.
                params.getParameter (ids::mpeEnabled)->setValueNotifyingHost (round % 8 == 2 ? 1.0f : 0.0f);
                break;
            default:
                core.getStateInformation (savedState);
                // The tempo ranges from 60 to 179 bpm.
                rig.setTempo (60.0 + random.nextInt (120));
                break;
        }
        ASSERT_TRUE (rig.runBlocks (8));
    }

    rig.send (juce::MidiMessage::allNotesOff (1));
    ASSERT_TRUE (rig.runBlocks (8));
    rig.stop();

    EXPECT_TRUE (rig.allFinite());
    EXPECT_EQ (rig.mostAllocationsInOneBlock(), 0);
}
