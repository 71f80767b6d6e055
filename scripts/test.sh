#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything the tests need and runs the whole
# test suite through CTest. Re-running it is quick when nothing changed. At the end
# (or when a phase fails) it prints how long each phase took.
#
#   scripts/test.sh [extra ctest arguments]
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${PLOVEX_BUILD_DIR:-$repo_root/build}"
jobs="${PLOVEX_JOBS:-2}"
source "$repo_root/scripts/phases.sh"

phase "packages and font" bash "$repo_root/scripts/setup.sh" --with-ardour

# The sanitizer tree (clang, AddressSanitizer with LeakSanitizer, and UBSan) builds
# the stored-state fuzzer and the two unit suites, plovex_dsp_tests and plovex_tests.
# CTest then runs the fuzzer briefly over the seed corpus (test StateFuzzer) and each
# sanitized suite in full (tests Sanitized.*), beside the ordinary build's tests.
echo "test: building the fuzzer and the sanitized unit suites"
phase "build: address sanitizer tree" bash "$repo_root/scripts/fuzz.sh" --build-only
fuzz_dir="${PLOVEX_FUZZ_BUILD_DIR:-$repo_root/build-fuzz}"

# The thread-sanitizer tree builds the processor and window suites; CTest runs them
# (tests ThreadSanitized.*).
echo "test: building the thread-sanitized suites"
phase "build: thread sanitizer tree" bash "$repo_root/scripts/sanitize-threads.sh"
tsan_dir="${PLOVEX_TSAN_BUILD_DIR:-$repo_root/build-tsan}"

echo "test: configuring $build_dir"
phase "configure: main tree" cmake -S "$repo_root" -B "$build_dir" $(cmake_generator "$build_dir") \
    -DCMAKE_BUILD_TYPE=Release \
    -DPLOVEX_STATE_FUZZER="$fuzz_dir/tests/fuzz/plovex_state_fuzzer" \
    -DPLOVEX_SANITIZER_TESTS_DIR="$fuzz_dir/tests" \
    -DPLOVEX_THREAD_SANITIZER_TESTS_DIR="$tsan_dir/tests" >/dev/null

echo "test: building (a first build takes several minutes)"
phase "build: main tree" cmake --build "$build_dir" -j "$jobs"

# Tests that open windows need a display; give them a virtual one when there is none.
run=(ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@")
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null 2>&1; then
    run=(xvfb-run -a "${run[@]}")
fi

echo "test: running the tests"
phase "tests" "${run[@]}"
