#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything the tests need and runs the whole
# test suite through CTest. Re-running it is quick when nothing changed.
#
#   scripts/test.sh [extra ctest arguments]
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${PLOVEX_BUILD_DIR:-$repo_root/build}"
jobs="${PLOVEX_JOBS:-2}"

bash "$repo_root/scripts/setup.sh"

echo "test: configuring $build_dir"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null

echo "test: building (a first build takes several minutes)"
cmake --build "$build_dir" -j "$jobs"

# Tests that open windows need a display; give them a virtual one when there is none.
run=(ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@")
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null 2>&1; then
    run=(xvfb-run -a "${run[@]}")
fi

echo "test: running the tests"
"${run[@]}"
