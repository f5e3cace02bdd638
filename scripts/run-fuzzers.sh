#!/usr/bin/env bash
# Runs each fuzz target of a LUMORA_FUZZ build: first over every kept regression input (each must
# finish within a second), then over a seed corpus for a bounded time. Any crash, hang, leak or
# sanitizer report fails the run and leaves the input in the work folder.
# usage: scripts/run-fuzzers.sh <build-dir> [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."

build=$1
seconds=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seeds: the factory bank as preset files and, wrapped the way JUCE stores XML state ("VC2!", the
# length, the text and a NUL), as host states; tuning files of our own. The round trip makes its
# programs from any bytes: the preset files give it inputs long enough for long texts.
mkdir -p "$work/ProgramDocumentFuzzer" "$work/HostStateFuzzer" "$work/TuningFileFuzzer" "$work/ProgramRoundTripFuzzer"
i=0
while IFS= read -r -d '' preset; do
    i=$((i + 1))
    cp "$preset" "$work/ProgramDocumentFuzzer/preset-$i"
    cp "$preset" "$work/ProgramRoundTripFuzzer/preset-$i"
    size=$(stat -c %s "$preset")
    { printf 'VC2!'
      printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((size & 255)) $((size >> 8 & 255)) $((size >> 16 & 255)) $((size >> 24 & 255)))"
      cat "$preset"
      printf '\0'; } > "$work/HostStateFuzzer/state-$i"
done < <(find resources/factory -name '*.plumora' -print0)
cp fuzz/corpus/tun/* tests/state/fixtures/*.tun "$work/TuningFileFuzzer/"

declare -A regressions=([HostStateFuzzer]=host-state [ProgramDocumentFuzzer]=program-document
                        [ProgramRoundTripFuzzer]=round-trip [TuningFileFuzzer]=tun)

for fuzzer in HostStateFuzzer ProgramDocumentFuzzer ProgramRoundTripFuzzer TuningFileFuzzer; do
    binary="$build/fuzz/$fuzzer"
    options=(-timeout=1 -rss_limit_mb=2048 -artifact_prefix="$work/$fuzzer-")
    kept=(fuzz/regressions/"${regressions[$fuzzer]}"/*)
    if [ -e "${kept[0]}" ]; then
        echo "== $fuzzer: regression inputs"
        "$binary" "${options[@]}" "${kept[@]}"
    fi
    echo "== $fuzzer: $seconds s from the seed corpus"
    "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$work/$fuzzer" 2>&1 \
        | tee "$work/$fuzzer.log" | grep -E '^(INFO: seed corpus|#[0-9]+ *DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|Done)' || true
    # Without a crash libFuzzer ends with "Done"; anything else fails the run.
    if ! grep -q '^Done ' "$work/$fuzzer.log"; then
        tail -n 60 "$work/$fuzzer.log"
        echo "$fuzzer failed; the input that did it is kept as $work/$fuzzer-*"
        trap - EXIT
        exit 1
    fi
done
