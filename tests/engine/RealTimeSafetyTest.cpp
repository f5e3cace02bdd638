/*
 * Counts heap allocations with AllocationCounter while the engine takes notes, pedal, pressure and
 * parameter changes and renders. This runs on the default build and again for the baseline and
 * widest SIMD targets. Output is also checked to stay finite across rates and extreme settings,
 * and the counter itself is checked to register an ordinary allocation.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"
#include "support/SimdTargets.h"

namespace
{
struct SilentMaster : MtsMaster
{
    void registerClient() override {}
    void deregisterClient() override {}
    bool hasMaster() const override { return true; }
    double noteFrequency (int note, int) const override { return 440.0 * std::pow (2.0, (note - 69) / 12.0 + 0.01); }
    const char* scaleName() const override { return ""; }
};
} // namespace

TEST (RealTimeSafety, TheAudioPathNeverAllocates)
{
    const float rate = 48000.0f;
    EngineHarness h (rate);
    SilentMaster master;
    // With a master attached, toggling mtsEnabled below switches the tuning source inside the
    // counted region.
    h.state().tuningTable.mtsClient->attachMaster (&master);

    // Parameter IDs are the shared constants: building a juce::String here would be the test's own allocation.
    {
        // Allocations are counted only while scope lives, so the harness and master set-up above
        // fall outside it.
        AllocationCounter::Scope scope;
        float l, r;
        for (int block = 0; block < 40; ++block)
        {
            // What the audio thread does between samples: notes, pedal, pressure, automation.
            for (int k = 0; k < 14; ++k)
                h.engine->noteOn (1 + k % 16, 36 + (block * 7 + k * 5) % 60, 0.8f);
            h.voices().setSustain (block % 3 == 0);
            h.voices().setChannelPressure (1, 0.3f);
            h.voices().setNotePressure (40, 0.6f);
            h.set (ParameterIds::unisonovoices, (block % 4) * 0.33f);
            h.set (ParameterIds::mtsEnabled, block % 2 == 0 ? 1.0f : 0.0f);
            h.set (ParameterIds::portamentomode, (block % 3) * 0.5f);
            h.set (ParameterIds::maxpoly, (float) (block % 12));
            h.set (ParameterIds::filtercutoff, (block % 10) * 0.1f);
            h.set (ParameterIds::hpfvalue, (block % 5) * 0.25f);
            // Every seventh block sends panic, alternating the value between 0 and 1.
            if (block % 7 == 0)
                h.set (ParameterIds::panic, (float) (block % 2));
            for (int i = 0; i < 256; ++i)
                h.engine->renderSample (l, r);
            for (int k = 0; k < 14; k += 2)
                h.engine->noteOff (36 + (block * 7 + k * 5) % 60);
        }
        EXPECT_EQ (scope.count(), 0);
    }
    // Master is a local declared after h, so it is destroyed first; detaching here keeps the
    // client from holding a pointer to a dead object.
    h.state().tuningTable.mtsClient->attachMaster (nullptr);
}

TEST (RealTimeSafety, OutputStaysFiniteAtAnyRateAndSetting)
{
    for (const float rate : { 8000.0f, 22050.0f, 44100.0f, 192000.0f, 384000.0f })
    {
        EngineHarness h (rate);
        h.set ("filterresonance", 1.0f);
        h.set ("filterenvelopevalue", 1.0f);
        h.set ("dcopulseenabled", 1.0f);
        h.set ("dcosuboscenabled", 1.0f);
        h.set ("dcosuboscvolume", 1.0f);
        h.set ("dconoisevolume", 1.0f);
        h.set ("unisonovoices", 1.0f);
        h.set ("volume", 1.0f);
        h.set ("hpfvalue", 1.0f);
        h.set ("octavetranspose", 1.0f);
        h.set ("keytranspose", 24.0f);
        h.set ("controlbenderdco", 1.0f);
        h.set ("pitchwheel", 1.0f);
        for (int note : { 0, 60, 127 })
            h.engine->noteOn (1, note, 1.0f);
        h.engine->noteOn (1, -5, 1.0f); // odd input: plays at the fallback pitch
        const auto [left, right] = h.render ((int) (rate * 0.2f));
        EXPECT_TRUE (AudioAnalysis::allFinite (left)) << rate;
        EXPECT_TRUE (AudioAnalysis::allFinite (right)) << rate;
        EXPECT_LT (AudioAnalysis::peak (left), 100.0) << rate;
    }
}

TEST (RealTimeSafety, TheVoiceLanesNeverAllocateOnBaselineOrWidestSimd)
{
    // The body runs once per target the helper picks, each time with a fresh harness and master;
    // target only labels failures.
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    {
        EngineHarness h (48000.0f);
        SilentMaster master;
        h.state().tuningTable.mtsClient->attachMaster (&master);
        h.set (ParameterIds::mtsEnabled, 1.0f);
        h.set (ParameterIds::maxpoly, 11.0f);
        h.set (ParameterIds::dcopulseenabled, 1.0f);
        h.set (ParameterIds::dconoisevolume, 0.5f);
        {
            AllocationCounter::Scope scope;
            float l, r;
            for (int block = 0; block < 24; ++block)
            {
                // Voices join and leave the lanes mid-block, mono and stereo, at every resonance.
                h.engine->beginBlock();
                h.set (ParameterIds::unisonovoices, (block % 3) * 0.5f);
                h.set (ParameterIds::filterresonance, (block % 4) * 0.34f);
                for (int i = 0; i < 256; ++i)
                {
                    // Notes start at i = 5, 42, 79, … and end at 9, 62, 115, …, so voices come and
                    // go within a block.
                    if (i % 37 == 5)
                        h.engine->noteOn (1, 40 + (block * 5 + i) % 40, 0.7f);
                    if (i % 53 == 9)
                        h.engine->noteOff (40 + (block * 3 + i) % 40);
                    h.engine->renderSample (l, r);
                }
            }
            EXPECT_EQ (scope.count(), 0) << target;
        }
        h.state().tuningTable.mtsClient->attachMaster (nullptr); });
}

TEST (RealTimeSafety, TheCounterSeesAllocations)
{
    AllocationCounter::Scope scope;
    // A vector held by unique_ptr needs at least two allocations, the vector object and its 100
    // floats. The zero counts above mean something only if these are seen.
    auto block = std::make_unique<std::vector<float>> (100);
    EXPECT_GE (scope.count(), 2);
}
