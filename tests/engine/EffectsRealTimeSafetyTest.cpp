/*
 * Checks that the engine's audio-thread work, with a delay and a reverb attached, allocates no
 * memory and leaves the output finite. A small fixture builds a harness at a given rate, prepares
 * both effects on the harness's parameters and attaches them as output effects, then detaches them
 * when it is destroyed. Each test changes many parameters block by block inside an
 * AllocationCounter scope and expects the count to be zero when the loop ends. The second test
 * repeats this once for each instruction set that forBaselineAndWidestSimdTarget selects, and
 * mixes per-sample and whole-block rendering.
 */
#include <gtest/gtest.h>

#include "engine/Arpeggiator.h"
#include "engine/DelayEngine.h"
#include "engine/Lfo.h"
#include "engine/ReverbEngine.h"
#include "support/AllocationCounter.h"
#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"
#include "support/SimdTargets.h"

namespace ids = ParameterIds;

namespace
{
/** An engine with its delay and reverb prepared and attached. */
struct EngineWithEffects
{
    // Members are built in declaration order, so h exists before delay and reverb take its params.
    // Both effects are prepared at the rate before the engine is given them, and all of this
    // happens before any counting scope opens.
    explicit EngineWithEffects (float rate) : h (rate), delay (h.params), reverb (h.params)
    {
        delay.prepare (rate);
        reverb.prepare (rate);
        h.engine->attachOutputEffects (&delay, &reverb);
    }
    // This body runs before the members are destroyed in reverse order, so the engine is handed
    // null pointers while delay and reverb still exist.
    ~EngineWithEffects() { h.engine->attachOutputEffects (nullptr, nullptr); }

    EngineHarness h;
    DelayEngine delay;
    ReverbEngine reverb;
};
} // namespace

// Everything the audio thread does for the arpeggiator, the LFO and the effects - steps, latches,
// clock ticks, host positions, tempo and rate changes, effect clears - allocates nothing once the
// effects are prepared.
TEST (EffectsRealTimeSafety, ArpeggiatorLfoAndEffectsNeverAllocate)
{
    // The settings made here (feedback 0.9, both wet mixes at 0.5, both chorus modes on) fall
    // outside the counting scope, so their cost is never counted.
    EngineWithEffects fixture (48000.0f);
    auto& [h, delay, reverb] = fixture;
    delay.parameterChanged (ids::delayDryWet, 0.5f);
    delay.parameterChanged (ids::delayFeedback, 0.9f);
    reverb.parameterChanged (ids::reverbDryWet, 0.5f);
    h.set (ids::chorus1enable, 1.0f);
    h.set (ids::chorus2enable, 1.0f);
    h.set (ids::lfowaveform, 4.0f);
    h.set (ids::lfodelaytime, 0.3f);

    {
        // Only allocations made while this scope is alive are counted. The closing render of 4800
        // samples and the finiteness check come after it closes.
        AllocationCounter::Scope scope;
        auto& arp = h.engine->getArpeggiator();
        auto& clock = arp.getClock();
        float l, r;
        for (int block = 0; block < 60; ++block)
        {
            // The arpeggiator is switched on at blocks 0 and 40 and off at block 20.
            if (block % 20 == 0)
                h.set (ids::arpenabled, block % 40 == 0 ? 1.0f : 0.0f);
            // Each parameter cycles with its own period (3, 9, 4, 2, 10, 3 and 8 blocks), so the
            // combinations keep changing across the 60 blocks.
            h.set (ids::arpmode, (float) (block % 3) * 0.5f);
            h.set (ids::arprange, (float) ((block / 3) % 3) * 0.5f);
            h.set (ids::arpspecialmode, (float) (block % 4));
            h.set (ids::arpsyncenabled, (float) (block % 2));
            h.set (ids::voicehold, (float) ((block / 5) % 2));
            h.set (ids::lfotriggermode, (float) (block % 3) * 0.5f);
            h.set (ids::midiclocksync, (float) ((block / 4) % 2));
            // Ten note-ons per block fall in notes 40 to 89. For block 0 they are 40, 47, 54, 61,
            // 68, 75, 82, 89, 46 and 53.
            for (int k = 0; k < 10; ++k)
                h.engine->noteOn (1, 40 + (block * 5 + k * 7) % 50, 0.7f);
            arp.setHold (block % 6 == 0);

            // Tempo climbs by 7 bpm per block, from 60 at block 0 to 473 at block 59. It is
            // written to the state before the arpeggiator rate is set and applyRateUpdate runs.
            h.state().tempo = 60.0f + (float) block * 7.0f;
            h.set (ids::arprate, (float) (block % 10) / 10.0f);
            h.engine->applyRateUpdate();
            delay.setTempo (h.state().tempo);
            clock.syncToHostPosition (h.state().tempo, block * 0.37);
            clock.midiStart();
            for (int t = 0; t < 12; ++t)
                clock.midiClockTick();
            h.engine->getLfo().restart (block % 2 == 0);

            // At blocks 0, 9, 18 and so on up to 54, one sample is rendered with both effects
            // fully dry, and then the 0.5 mixes are restored.
            if (block % 9 == 0)
            {
                delay.parameterChanged (ids::delayDryWet, 0.0f);
                reverb.parameterChanged (ids::reverbDryWet, 0.0f);
                h.engine->renderSample (l, r);
                delay.parameterChanged (ids::delayDryWet, 0.5f);
                reverb.parameterChanged (ids::reverbDryWet, 0.5f);
            }

            for (int i = 0; i < 256; ++i)
                h.engine->renderSample (l, r);
            // Only the notes for even k (five of the ten) are released. The other five are still
            // held when the next block starts.
            for (int k = 0; k < 10; k += 2)
                h.engine->noteOff (40 + (block * 5 + k * 7) % 50);
        }
        EXPECT_EQ (scope.count(), 0);
    }

    const auto [left, right] = h.render (4800);
    EXPECT_TRUE (AudioAnalysis::allFinite (left) && AudioAnalysis::allFinite (right));
}

// The effects' SIMD lanes on every path they have - either chorus mode alone or both, the delay
// gliding between free and synced times, lines read as silence after clears, the reverb's
// modulators turning and its all-pass positions renewed - allocate nothing and stay finite, on the
// baseline and the widest instruction set.
TEST (EffectsRealTimeSafety, EffectLanesNeverAllocate)
{
    forBaselineAndWidestSimdTarget (
        [] (const std::string& target)
        {
            SCOPED_TRACE (target);
            EngineWithEffects fixture (48000.0f);
            auto& [h, delay, reverb] = fixture;
            // Feedback 0.95 keeps the delay lines busy across all 48 blocks.
            delay.parameterChanged (ids::delayFeedback, 0.95f);
            h.engine->noteOn (1, 48, 0.9f);
            h.engine->noteOn (1, 55, 0.9f);

            std::vector<float> left, right;
            // The output vectors are reserved for all 48 blocks of 2048 samples up front.
            // push_back and resize inside the scope therefore stay within capacity, and any
            // counted allocation comes from the engine.
            left.reserve (48 * 2048);
            right.reserve (48 * 2048);
            {
                AllocationCounter::Scope scope;
                for (int block = 0; block < 48; ++block)
                {
                    // Chorus 1 is off when block % 3 is 1, and chorus 2 is off when it is 0. The
                    // blocks therefore cycle through chorus 1 alone, chorus 2 alone, then both.
                    h.set (ids::chorus1enable, (float) (block % 3 != 1));
                    h.set (ids::chorus2enable, (float) (block % 3 != 0));
                    // Sync toggles every 4 blocks while the time steps through sevenths of the
                    // range in steps of 1/6. The delay is thus moved between free and synced
                    // times.
                    delay.parameterChanged (ids::delaySync, (float) ((block / 4) % 2));
                    delay.parameterChanged (ids::delayTime, (float) (block % 7) / 6.0f);
                    delay.parameterChanged (ids::delaySpread, (float) (block % 5) / 4.0f);
                    delay.parameterChanged (ids::delayTone, (float) (block % 4) / 3.0f);
                    delay.setTempo (90.0f + (float) block);
                    reverb.parameterChanged (ids::reverbSize, (float) (block % 6) / 5.0f);
                    reverb.parameterChanged (ids::reverbTone, (float) (block % 5) / 4.0f);
                    reverb.parameterChanged (ids::reverbDelay, (float) (block % 3) / 2.0f);
                    // Both wet mixes drop to zero at blocks 5, 16, 27 and 38. This lands on both
                    // rendering paths, since 5 is odd and 16 is even.
                    const float mix = block % 11 == 5 ? 0.0f : 0.6f;
                    delay.parameterChanged (ids::delayDryWet, mix);
                    reverb.parameterChanged (ids::reverbDryWet, mix);

                    // Every other block as the processor renders it: one run through each stage.
                    if (block % 2 == 1)
                    {
                        // The vectors grow by 2048 within the reserved capacity, and renderBlock
                        // writes straight into the new tail.
                        left.resize (left.size() + 2048);
                        right.resize (right.size() + 2048);
                        h.engine->renderBlock (left.data() + left.size() - 2048, right.data() + right.size() - 2048, 2048);
                        continue;
                    }
                    for (int i = 0; i < 2048; ++i)
                    {
                        float l, r;
                        h.engine->renderSample (l, r);
                        left.push_back (l);
                        right.push_back (r);
                    }
                }
                EXPECT_EQ (scope.count(), 0);
            }
            EXPECT_TRUE (AudioAnalysis::allFinite (left) && AudioAnalysis::allFinite (right));
            // The RMS floor shows the notes actually sounded, so the zero-allocation result is not
            // that of a silent engine.
            EXPECT_GT (AudioAnalysis::rms (left), 1.0e-3);
        });
}
