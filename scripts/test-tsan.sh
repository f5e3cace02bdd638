#!/usr/bin/env bash
# Builds the plug-in's shared code and the tests where threads meet (a processor played on a real
# audio thread while the message thread restores state and moves parameters, and the hand-overs
# between them) with ThreadSanitizer, and runs them. Any report fails the run. The rest of the unit
# suite runs in the plain and the AddressSanitizer/UndefinedBehaviorSanitizer builds: all of it under
# ThreadSanitizer as well would cost more time than the test command has on a two-core machine.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/jobs.sh
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE_THREAD=ON \
    -DLUMORA_BUILD_BENCHMARKS=OFF -DLUMORA_BUILD_HOST_TESTS=OFF
cmake --build build-tsan -j "$jobs" --target lumora_concurrency_tests

export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1"

test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
# Address-space randomisation off where the system allows it: the runtime of this compiler cannot
# always place its shadow memory around the layouts newer kernels randomise.
runner=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    runner=(setarch "$(uname -m)" -R)
fi
# From the build's test folder, like CTest: tests find their reference files from there.
cd build-tsan/tests
HOME="$test_home" "${runner[@]}" ./lumora_concurrency_tests
