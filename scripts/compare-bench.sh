#!/usr/bin/env bash
# Real-time factors of two builds side by side, measured in one run on this machine:
#   scripts/compare-bench.sh OLD_BUILD_DIR [NEW_BUILD_DIR]
# Each build dir needs bench/lumora_bench, bench/lumora_plugin_bench and the VST3 (Release build).
# Every case runs alternately, several rounds; the best of the rounds is kept, so other load on
# the machine shows less.
set -euo pipefail
old=${1:?usage: $0 OLD_BUILD_DIR [NEW_BUILD_DIR]}
new=${2:-build}
rounds=${ROUNDS:-3}
filter=${FILTER:-renderEngine|wholePlugin}
vst3_of() { find "$1/plugins" -name '*.vst3' -type d -path '*Release/VST3*' | head -n 1; }

run() # label binary [env...]
{
    local label=$1 binary=$2
    shift 2
    env "$@" "$binary" --benchmark_filter="$filter" --benchmark_min_time=0.5 2> /dev/null \
        | awk -v label="$label" '/real[Tt]ime_?[Ff]actor=/ { for (i = 1; i <= NF; ++i) if ($i ~ /^real[Tt]ime_?[Ff]actor=/) { v = $i; sub (/^[^=]*=/, "", v); sub (/\/s$/, "", v); print label, $1, v } }'
}

{
    for ((round = 0; round < rounds; ++round)); do
        run before "$old/bench/lumora_bench"
        run after "$new/bench/lumora_bench"
        run before "$new/bench/lumora_plugin_bench" LUMORA_BENCH_VST3="$(vst3_of "$old")"
        run after "$new/bench/lumora_plugin_bench"
    done
} | awk '{ key = $2; if (!(key in seen)) { seen[key] = 1; order[++n] = key }
           if ($3 > best[$1, key]) best[$1, key] = $3 }
         END { printf "%-62s %10s %10s %7s\n", "case (real-time factor, best of rounds)", "before", "after", "ratio"
               for (i = 1; i <= n; ++i) { k = order[i]; b = best["before", k]; a = best["after", k]
                   printf "%-62s %10.2f %10.2f %6.2fx\n", k, b, a, (b > 0 ? a / b : 0) } }'
echo "SIMD target chosen here: $("$new/bench/lumora_bench" --benchmark_filter='filterLanes/1$' --benchmark_min_time=0.01 2> /dev/null | awk '/filterLanes/ { print $NF }')"
