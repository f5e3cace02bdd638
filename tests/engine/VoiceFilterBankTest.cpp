#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "engine/KivRandom.h"
#include "engine/LadderCore.h"
#include "engine/VoiceFilter.h"
#include "engine/VoiceFilterBank.h"
#include "support/SimdTargets.h"

// The filters of all voices side by side must compute, slot by slot, exactly what one filter does
// on its own, whichever SIMD target runs them, and leave slots that sit out a sample untouched.
namespace
{
struct Source
{
    std::uint32_t state;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) / 8388608.0f - 1.0f;
    }
};

void compareSlotsWithSingleFilters (float rate, float resonance)
{
    constexpr int slots = VoiceFilterBank::numSlots;
    auto bank = std::make_unique<VoiceFilterBank>();
    // Same seeds, so each single filter and its slot draw the same cutoff jitter.
    std::vector<VoiceFilter> single;
    single.reserve (slots);
    KivRandom::seed (5u);
    for (int s = 0; s < slots; ++s)
        single.emplace_back (rate);
    KivRandom::seed (5u);
    bank->setSampleRate (rate);
    for (int s = 0; s < slots; ++s)
    {
        bank->seed (s, LadderCore::drawSeed());
        single[(std::size_t) s].resetForNote (resonance);
        bank->clear (s);
        bank->resetForNote (s, resonance);
    }

    Source source{ 17u };
    // Long enough for every jitter phase to wrap and draw new rates.
    for (int n = 0; n < 8000; ++n)
    {
        std::array<float, slots> expected{};
        std::array<bool, slots> ran{};
        for (int s = 0; s < slots; ++s)
        {
            // Slots take part in an irregular pattern, as voices start and stop.
            ran[(std::size_t) s] = ((n / (7 + s)) + s) % 3 != 0;
            if (! ran[(std::size_t) s])
                continue;
            const float x = 0.8f * source.next();
            const float cv = 0.55f + 0.3f * source.next();
            expected[(std::size_t) s] = single[(std::size_t) s].process (x, cv, resonance);
            bank->queue (s, x, cv, resonance);
        }
        bank->process();
        for (int s = 0; s < slots; ++s)
            if (ran[(std::size_t) s])
                ASSERT_EQ (bank->output (s), expected[(std::size_t) s]) << "slot " << s << " sample " << n;
    }
}
} // namespace

TEST (VoiceFilterBank, EverySlotMatchesASingleFilterBitForBitOnEveryTarget)
{
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    {
        SCOPED_TRACE (target);
        for (const float resonance : { 0.0f, 0.5f, 0.9f, 1.0f })
            for (const float rate : { 44100.0f, 96000.0f })
            {
                SCOPED_TRACE (resonance);
                compareSlotsWithSingleFilters (rate, resonance);
            } });
}

TEST (VoiceFilterBank, DispatchNamesTheTargetItChose)
{
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    { EXPECT_EQ (std::string (VoiceFilterBank::simdTargetName()), target); });
}

TEST (VoiceFilterBank, NonFiniteInputClearsOnlyItsSlot)
{
    auto bank = std::make_unique<VoiceFilterBank>();
    for (int s = 0; s < 2; ++s)
        bank->clear (s);
    for (int n = 0; n < 100; ++n)
    {
        bank->queue (0, 0.5f, 0.5f, 0.9f);
        bank->queue (1, n == 50 ? std::numeric_limits<float>::infinity() : 0.5f, 0.5f, 0.9f);
        bank->process();
        EXPECT_TRUE (std::isfinite (bank->output (0)));
        EXPECT_TRUE (std::isfinite (bank->output (1)));
    }
    EXPECT_NE (bank->output (0), 0.0f);
}
