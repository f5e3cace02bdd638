#pragma once

#include <atomic>
#include <cstdint>

/** The one random source behind every per-object seed and random choice: 0..32767, like the C
    runtime's rand() on the platform the sound was designed on, but lock-free (safe on the audio
    thread) and seedable, so tests render the same audio twice. */
namespace KivRandom
{
inline std::atomic<std::uint32_t>& state() noexcept
{
    static std::atomic<std::uint32_t> s{ 1u };
    return s;
}

inline void seed (std::uint32_t value) noexcept { state().store (value, std::memory_order_relaxed); }

inline int next() noexcept
{
    auto& s = state();
    auto current = s.load (std::memory_order_relaxed);
    std::uint32_t updated;
    do
        updated = current * 214013u + 2531011u;
    while (! s.compare_exchange_weak (current, updated, std::memory_order_relaxed));
    return static_cast<int> ((updated >> 16) & 0x7fffu);
}

inline constexpr int maxValue = 32767;
} // namespace KivRandom
