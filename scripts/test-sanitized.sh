#!/usr/bin/env bash
# Builds the unit suite (every subsystem, linked with the plug-in's own shared code) with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs it. Any report fails the run.
# The tests through the built plug-ins run in the plain build only: under the sanitizers they would
# need a second instrumented copy of JUCE's hosting code, for little more coverage.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=ON \
    -DLUMORA_BUILD_BENCHMARKS=OFF -DLUMORA_BUILD_HOST_TESTS=OFF
cmake --build build-sanitize -j "$jobs" --target lumora_tests

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
# Under a virtual display too, so the tests that need a real window run here as well.
HOME="$test_home" LUMORA_REQUIRE_DISPLAY=1 xvfb-run -a ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
