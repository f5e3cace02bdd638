#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/Dco.h"
#include "engine/EngineState.h"
#include "engine/KivRandom.h"
#include "engine/OscillatorBank.h"
#include "support/SimdTargets.h"

namespace
{
constexpr int perVoice = OscillatorBank::perVoice;

struct Settings
{
    bool pulse, saw, sub;
    int pwmMode;
    float pwmAmount, subVolume, noise;
};

VoiceParameters::Oscillator oscillatorSettings (const Settings& s, float lfoTriangle)
{
    VoiceParameters::Oscillator o;
    o.pulseOn = s.pulse;
    o.sawOn = s.saw;
    o.subOscOn = s.sub;
    o.pwmMode = s.pwmMode;
    o.pwmAmount = s.pwmAmount;
    o.lfoTriangle = lfoTriangle;
    o.subOscVolume = s.subVolume;
    o.noiseVolume = s.noise;
    return o;
}

/** Eight single oscillators for one voice, seeded as the voice's lanes are. */
struct SingleVoice
{
    SingleVoice (float rate, EngineState& state)
        : u1 (rate, state), u2 (rate, state), u3 (rate, state), u4 (rate, state), u5 (rate, state), u6 (rate, state), u7 (rate, state), main (rate, state)
    {
    }
    // The voice has always drawn the unison oscillators' seeds before the main one's.
    Dco u1, u2, u3, u4, u5, u6, u7, main;
    std::array<Dco*, perVoice> all() { return { &main, &u1, &u2, &u3, &u4, &u5, &u6, &u7 }; }
};

/** Two voices' lanes against single oscillators drawn from the same seeds, sample by sample:
    lanes advanced in a sample must match their oscillator exactly, the others (and a voice that
    sits out) must stay put, however the counts, pitches and sources change. */
void compareWithSingleOscillators (float rate, const std::string& target)
{
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> notes;
    EngineState state{ midiOut, notes };
    const int voices[] = { 0, 11 };

    KivRandom::seed (4242u);
    auto bank = std::make_unique<OscillatorBank> (rate);
    for (const int v : voices)
        bank->seedVoice (v);
    KivRandom::seed (4242u);
    SingleVoice first (rate, state), second (rate, state);
    std::array<Dco*, perVoice> single[] = { first.all(), second.all() };

    const Settings phases[] = {
        { true, true, true, 0, 0.7f, 0.9f, 0.3f },   // every source, width from the envelope
        { true, false, false, 1, 0.4f, 0.0f, 0.0f }, // pulse alone, fixed width
        { false, true, true, 2, 0.8f, 0.5f, 0.0f },  // saw and sub
        { true, true, false, 2, 0.9f, 0.0f, 1.0f },  // width from the LFO, full noise
        { false, false, true, 0, 0.0f, 1.0f, 0.0f }, // sub alone
        { false, false, false, 0, 0.0f, 0.0f, 0.5f },
    };

    // Irregular participation: the counts jump around, some samples advance only the main
    // oscillator and the second voice sometimes sits a sample out.
    const int counts[] = { 8, 1, 3, 8, 7, 2, 5, 8, 1, 1, 6, 4, 8 };
    int checked = 0;
    for (int i = 0; i < 24000; ++i)
    {
        const auto& phase = phases[(i / 4000) % 6];
        const float lfo = std::sin ((float) i * 0.003f);
        const auto settings = oscillatorSettings (phase, lfo);
        const float envelope = 0.5f + 0.5f * std::sin ((float) i * 0.001f);
        if (i == 9000)
        {
            bank->resetForNote (voices[0]);
            for (auto* dco : single[0])
                dco->resetForNote();
        }
        if (i == 15000)
        {
            bank->setSampleRate (rate * 2.0f);
            for (int k = 0; k < 2; ++k)
            {
                bank->resetForNote (voices[k]);
                for (auto* dco : single[k])
                    dco->setSampleRate (rate * 2.0f);
            }
        }

        int count[2];
        std::array<float, perVoice> pitches[2];
        for (int k = 0; k < 2; ++k)
        {
            count[k] = counts[(i / 37 + i % 3 + 5 * k) % 13];
            if (k == 1 && (i / 101) % 4 == 3)
                count[k] = 0;
            // Pitches from deep bass to near the top, a vibrato on some lanes, fixed on others.
            for (int j = 0; j < perVoice; ++j)
                pitches[k][(size_t) j] = 20.0f + 13.0f * (float) j + 2.0f * (float) k + (j % 2 == 0 ? 0.4f * lfo : 0.0f) + (i > 12000 ? 30.0f : 0.0f);
            if (count[k] > 0)
                bank->queue (voices[k], pitches[k].data(), count[k], OscillatorBank::pulseWidth (envelope, settings));
        }
        bank->process (settings);

        for (int k = 0; k < 2; ++k)
        {
            for (int j = 0; j < count[k]; ++j)
            {
                float expected = 0.0f;
                single[k][(size_t) j]->process (expected, pitches[k][(size_t) j], envelope, settings);
                ASSERT_EQ (bank->output (voices[k], j), expected) << target << " rate " << rate << " sample " << i << " voice " << voices[k] << " oscillator " << j;
                ++checked;
            }
            for (int j = count[k]; j < perVoice; ++j)
                ASSERT_EQ (bank->getPhase (voices[k], j), single[k][(size_t) j]->getPhase()) << target << " sample " << i << " voice " << voices[k] << " oscillator " << j;
        }
    }
    EXPECT_GT (checked, 48000);
}
} // namespace

TEST (OscillatorBank, EveryLaneRunsExactlyAsASingleOscillatorOnEverySimdTarget)
{
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    {
                                        for (const float rate : { 44100.0f, 96000.0f })
                                            compareWithSingleOscillators (rate, target); });
}
