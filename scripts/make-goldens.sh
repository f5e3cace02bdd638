#!/usr/bin/env bash
# Rewrites the engine's reference renders in tests/engine/goldens from the current engine. Run only
# when a change of sound is intended; the tests never write them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
build=${1:-build}
cmake --build "$build" --target lumora-goldens -j "$jobs"
"$build/tools/lumora-goldens" tests/engine/goldens
