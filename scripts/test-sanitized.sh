#!/usr/bin/env bash
# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer gives both the unit suite
# (every subsystem, linked with the plug-in's own shared code) and the fuzz targets; the suite runs,
# then each fuzz target over its regression inputs and its seed corpus for a bounded time
# (LUMORA_FUZZ_SECONDS, 30 by default). Any report fails the run.
# The tests through the built plug-ins run in the plain build only: under the sanitizers they would
# need a second instrumented copy of JUCE's hosting code, for little more coverage.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/jobs.sh
cmake -S . -B build-sanitize-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=ON -DLUMORA_FUZZ=ON \
    -DLUMORA_BUILD_BENCHMARKS=OFF -DLUMORA_BUILD_HOST_TESTS=OFF
cmake --build build-sanitize-clang -j "$jobs" --target lumora_tests HostStateFuzzer ProgramDocumentFuzzer ProgramRoundTripFuzzer TuningFileFuzzer

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
# Under a virtual display too, so the tests that need a real window run here as well.
HOME="$test_home" LUMORA_REQUIRE_DISPLAY=1 xvfb-run -a ctest --test-dir build-sanitize-clang --output-on-failure -j "$jobs"

HOME="$test_home" bash scripts/run-fuzzers.sh build-sanitize-clang "${LUMORA_FUZZ_SECONDS:-30}"
