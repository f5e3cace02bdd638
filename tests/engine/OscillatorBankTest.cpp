#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/Dco.h"
#include "engine/EngineState.h"
#include "engine/KivRandom.h"
#include "engine/OscillatorBank.h"
#include "support/SimdTargets.h"

namespace
{
constexpr int lanes = OscillatorBank::size;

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

/** The bank against eight single oscillators drawn from the same seeds, sample by sample: lanes
    advanced in a sample must match their oscillator exactly, the others must stay put, however
    the count, pitches and sources change. */
void compareWithSingleOscillators (float rate, const std::string& target)
{
    MidiOutBuffer midiOut;
    std::array<MpeNoteState, 128> notes;
    EngineState state{ midiOut, notes };

    KivRandom::seed (4242u);
    OscillatorBank bank (rate);
    KivRandom::seed (4242u);
    // The voice has always drawn the unison oscillators' seeds before the main one's.
    std::array<Dco*, lanes> single{};
    Dco u1 (rate, state), u2 (rate, state), u3 (rate, state), u4 (rate, state), u5 (rate, state), u6 (rate, state), u7 (rate, state);
    Dco main (rate, state);
    single = { &main, &u1, &u2, &u3, &u4, &u5, &u6, &u7 };

    const Settings phases[] = {
        { true, true, true, 0, 0.7f, 0.9f, 0.3f },   // every source, width from the envelope
        { true, false, false, 1, 0.4f, 0.0f, 0.0f }, // pulse alone, fixed width
        { false, true, true, 2, 0.8f, 0.5f, 0.0f },  // saw and sub
        { true, true, false, 2, 0.9f, 0.0f, 1.0f },  // width from the LFO, full noise
        { false, false, true, 0, 0.0f, 1.0f, 0.0f }, // sub alone
        { false, false, false, 0, 0.0f, 0.0f, 0.5f },
    };

    // Irregular participation: the count jumps around and some samples advance only lane 0.
    const int counts[] = { 8, 1, 3, 8, 7, 2, 5, 8, 1, 1, 6, 4, 8 };
    int checked = 0;
    for (int i = 0; i < 24000; ++i)
    {
        const auto& phase = phases[(i / 4000) % 6];
        const float lfo = std::sin ((float) i * 0.003f);
        const auto settings = oscillatorSettings (phase, lfo);
        const int count = counts[(i / 37 + i % 3) % 13];
        const float envelope = 0.5f + 0.5f * std::sin ((float) i * 0.001f);
        if (i == 9000)
        {
            bank.resetForNote();
            for (auto* dco : single)
                dco->resetForNote();
        }
        if (i == 15000)
        {
            bank.setSampleRate (rate * 2.0f);
            for (auto* dco : single)
                dco->setSampleRate (rate * 2.0f);
        }

        // Pitches from deep bass to near the top, a vibrato on some lanes, fixed on others.
        std::array<float, lanes> pitches{};
        for (int lane = 0; lane < lanes; ++lane)
            pitches[(size_t) lane] = 20.0f + 13.0f * (float) lane + (lane % 2 == 0 ? 0.4f * lfo : 0.0f) + (i > 12000 ? 30.0f : 0.0f);

        std::array<float, lanes> out{};
        bank.process (pitches.data(), count, envelope, settings, out.data());
        for (int lane = 0; lane < count; ++lane)
        {
            float expected = 0.0f;
            single[(size_t) lane]->process (expected, pitches[(size_t) lane], envelope, settings);
            ASSERT_EQ (out[(size_t) lane], expected) << target << " rate " << rate << " sample " << i << " lane " << lane;
            ++checked;
        }
        for (int lane = count; lane < lanes; ++lane)
            ASSERT_EQ (bank.getPhase (lane), single[(size_t) lane]->getPhase()) << target << " sample " << i << " lane " << lane;
    }
    EXPECT_GT (checked, 24000);
}
} // namespace

TEST (OscillatorBank, EveryLaneRunsExactlyAsASingleOscillatorOnEverySimdTarget)
{
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    {
                                        for (const float rate : { 44100.0f, 96000.0f })
                                            compareWithSingleOscillators (rate, target); });
}
