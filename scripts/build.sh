#!/usr/bin/env bash
# Installs what is needed, builds every plug-in format, installs the plug-ins into the user's plug-in
# folders and runs the main job: the installed VST3, loaded by the test host, plays a short phrase
# into WAV files, once with the start-up preset and once with a factory pad.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target KivLumoraV2_VST3 KivLumoraV2_VST lumora-host

artefacts=build/plugins/KivLumoraV2_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/Kiv-Lumora-V2.vst3"
cp -r "$artefacts/VST3/Kiv-Lumora-V2.vst3" "$HOME/.vst3/"
cp "$artefacts/VST/Kiv-Lumora-V2.so" "$HOME/.vst/"
echo "Installed $HOME/.vst3/Kiv-Lumora-V2.vst3 and $HOME/.vst/Kiv-Lumora-V2.so"

build/tools/lumora-host info "$HOME/.vst3/Kiv-Lumora-V2.vst3"
# The plug-in starts with the factory bank's "Default"; the second phrase plays a factory pad.
build/tools/lumora-host render "$HOME/.vst3/Kiv-Lumora-V2.vst3" lumora-phrase.wav --rate 48000 --block 512 --seconds 5
build/tools/lumora-host render "$HOME/.vst3/Kiv-Lumora-V2.vst3" lumora-phrase-pad.wav --rate 48000 --block 512 --seconds 6 \
    --preset "resources/factory/Lumora Classics/Pad/Warm Analog Pad.plumora"
