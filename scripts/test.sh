#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite (CTest over GoogleTest).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

# Tests never touch the real home folder: settings and presets go to a throw-away one.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
# The editor's window tests need a display: a virtual one, started here for the run.
HOME="$test_home" LUMORA_REQUIRE_DISPLAY=1 xvfb-run -a ctest --test-dir build --output-on-failure -j "$jobs"

# The same unit suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/test-sanitized.sh

# The tests where threads meet, under ThreadSanitizer.
bash scripts/test-tsan.sh
