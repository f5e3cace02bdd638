#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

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
            {
                ASSERT_EQ (bank->output (s), expected[(std::size_t) s]) << "slot " << s << " sample " << n;
            }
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

// Samples queued in rows and run together must give what each gives run alone, also when a slot's
// output turns non-finite inside the run and clears its filter (the later rows' interpolators then
// start again from the cleared state), and when slots join and leave from row to row.
TEST (VoiceFilterBank, RowsRunTogetherMatchRowsRunOneByOne)
{
    forBaselineAndWidestSimdTarget ([] (const std::string& target)
                                    {
        SCOPED_TRACE (target);
        constexpr int slots = VoiceFilterBank::numSlots;
        auto rows = std::make_unique<VoiceFilterBank>();
        auto single = std::make_unique<VoiceFilterBank>();
        for (auto* bank : { rows.get(), single.get() })
        {
            bank->setSampleRate (48000.0f);
            for (int s = 0; s < slots; ++s)
            {
                bank->seed (s, 1000u + (std::uint32_t) s);
                bank->clear (s);
                bank->resetForNote (s, s % 4 == 0 ? 1.0f : 0.7f);
            }
        }

        Source source{ 3u };
        int n = 0;
        for (const int runLength : { 1, 5, VoiceFilterBank::maxRows, 3, VoiceFilterBank::maxRows, 7 })
        {
            std::vector<std::array<float, slots>> expected;
            std::vector<std::uint32_t> ran;
            for (int r = 0; r < runLength; ++r, ++n)
            {
                std::array<float, slots> outputs{};
                std::uint32_t bits = 0;
                for (int s = 0; s < slots; ++s)
                {
                    // Now and then a slot blows up: in the middle of a run, at its first row and
                    // at its last.
                    const bool blowUp = (n == 22 && s == 5) || (n == 26 && s == 13) || (n == 6 && s == 2) || (n == 21 && s == 9);
                    if (! blowUp && ((n / (3 + s)) + s) % 4 == 0)
                        continue;
                    const float x = blowUp ? std::numeric_limits<float>::infinity() : 0.8f * source.next();
                    const float cv = 0.5f + 0.3f * source.next();
                    const float resonance = s % 4 == 0 ? 1.0f : 0.7f;
                    rows->queue (s, x, cv, resonance);
                    single->queue (s, x, cv, resonance);
                    bits |= 1u << s;
                }
                single->process();
                for (int s = 0; s < slots; ++s)
                    outputs[(std::size_t) s] = single->output (s);
                if (n == 22)
                {
                    EXPECT_EQ (outputs[5], 0.0f); // cleared, so the blow-up really happened
                }
                expected.push_back (outputs);
                ran.push_back (bits);
                rows->endRow();
            }
            rows->processRows();
            for (int r = 0; r < runLength; ++r)
                for (int s = 0; s < slots; ++s)
                    if ((ran[(std::size_t) r] >> s) & 1u)
                    {
                        ASSERT_EQ (rows->output (r, s), expected[(std::size_t) r][(std::size_t) s]) << "row " << r << " slot " << s;
                    }
        } });
}
