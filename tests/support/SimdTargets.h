#pragma once

#include <functional>
#include <string>
#include <vector>

#include <hwy/targets.h>

/** Runs a check once with the dispatch held to the baseline SIMD target and once with the widest
    one this processor has (the same target twice on a processor with only one). */
inline void forBaselineAndWidestSimdTarget (const std::function<void (const std::string& targetName)>& check)
{
    const auto targets = hwy::SupportedAndGeneratedTargets();
    std::vector<std::int64_t> chosen;
    if (! targets.empty())
        chosen = { targets.back(), targets.front() };
    for (const auto target : chosen)
    {
        hwy::SetSupportedTargetsForTest (target);
        check (hwy::TargetName (target));
    }
    hwy::SetSupportedTargetsForTest (0);
}
