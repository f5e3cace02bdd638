#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

/** The cases the engine and the whole plug-in are both measured in: sample rate, sounding voices
    (0..12), unison knob in percent, effects (0/1). */
inline void engineCases (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "voices", "unison", "effects" });
    for (const auto& args : std::initializer_list<std::vector<std::int64_t>>{
             { 48000, 12, 0, 0 }, { 48000, 12, 0, 1 }, { 48000, 12, 100, 0 }, { 48000, 12, 100, 1 }, { 48000, 4, 0, 0 }, { 48000, 4, 0, 1 }, { 48000, 1, 0, 0 }, { 48000, 1, 0, 1 }, { 48000, 0, 0, 1 }, { 48000, 0, 0, 0 }, { 44100, 12, 0, 1 }, { 96000, 12, 0, 1 }, { 96000, 12, 100, 1 } })
        b->Args (args);
}
