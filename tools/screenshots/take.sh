#!/usr/bin/env bash
# Takes the manual's screenshots into docs/images: the window's views with
# plovex_screenshots (the built VST3 in a host), and the Standalone's audio settings
# on JACK with the Standalone test that opens them. Builds what it needs in the main
# build tree (configuring it when there is none) and runs on a virtual display of the
# size the pictures were taken at.
#
#   tools/screenshots/take.sh [FOLDER]     (default: docs/images)
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${PLOVEX_BUILD_DIR:-$repo_root/build}"
jobs="${PLOVEX_JOBS:-2}"
folder="$(realpath -m "${1:-$repo_root/docs/images}")"
source "$repo_root/scripts/phases.sh"

command -v xvfb-run >/dev/null 2>&1 || { echo "take: xvfb-run is missing (scripts/setup.sh installs it)" >&2; exit 1; }

if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S "$repo_root" -B "$build_dir" $(cmake_generator "$build_dir") -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build_dir" -j "$jobs" --target plovex_screenshots plovex_standalone_tests

mkdir -p "$folder"
display=(xvfb-run -a -s "-screen 0 1280x1024x24")
"${display[@]}" "$build_dir/tools/screenshots/plovex_screenshots" "$folder"
PLOVEX_SCREENSHOT_DIR="$folder" "${display[@]}" "$build_dir/tests/standalone/plovex_standalone_tests" \
    --gtest_filter=StandaloneProgram.OptionsOpensTheAudioSettingsShownOnJack
echo "take: the screenshots are in $folder"
