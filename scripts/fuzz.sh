#!/usr/bin/env bash
# Builds the stored-state fuzzer in its own clang tree (build-fuzz/, with
# AddressSanitizer, LeakSanitizer and UBSan) and runs it on a working copy of the
# seed corpus. Exits non-zero on any finding; the input that caused it is kept in
# build-fuzz/findings/. The same tree also builds the two unit suites
# (plovex_dsp_tests, plovex_tests) under the sanitizers; the main tree's CTest runs
# them (scripts/test.sh).
#
#   scripts/fuzz.sh                 fuzz for 300 seconds
#   scripts/fuzz.sh 3600            fuzz for an hour
#   scripts/fuzz.sh -runs=1000000   fuzz for a million executions
#   scripts/fuzz.sh 600 -jobs=2 -workers=2   more libFuzzer options follow the first
#   scripts/fuzz.sh --build-only    only build the fuzzer and the sanitized unit suites
#                                   (scripts/test.sh does this for CI)
#
# Replay one input:  build-fuzz/tests/fuzz/plovex_state_fuzzer path/to/input
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$repo_root/scripts/phases.sh"
fuzz_dir="${PLOVEX_FUZZ_BUILD_DIR:-$repo_root/build-fuzz}"
jobs="${PLOVEX_JOBS:-2}"
fuzzer="$fuzz_dir/tests/fuzz/plovex_state_fuzzer"

build_only=false
limit=(-max_total_time=300)
if (( $# > 0 )); then
    case "$1" in
        --build-only) build_only=true ;;
        -runs=*) limit=("$1") ;;
        *[!0-9]*|'') echo "fuzz: the first argument is a number of seconds, -runs=N or --build-only" >&2; exit 2 ;;
        *) limit=(-max_total_time="$1") ;;
    esac
    shift
fi

for tool in clang clang++; do
    command -v "$tool" >/dev/null 2>&1 || { echo "fuzz: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

# RelWithDebInfo: optimised, with line numbers in the sanitizers' reports, and
# without the link-time optimisation a Release build asks for. The compilers are
# only given to a new tree; the options are given every time, so that an older
# tree configured without the unit suites gains them.
# Line tables are all a sanitizer's stack trace needs (file, line, function); full
# debugging information would double what the compiler and linker write.
sanitizer_flags="-O1 -gline-tables-only -DNDEBUG"

compilers=()
[[ -f "$fuzz_dir/CMakeCache.txt" ]] || compilers=($(cmake_generator "$fuzz_dir") -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
echo "fuzz: configuring $fuzz_dir"
cmake -S "$repo_root" -B "$fuzz_dir" "${compilers[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
    -DPLOVEX_BUILD_FUZZERS=ON -DPLOVEX_BUILD_TESTS=ON -DPLOVEX_BUILD_BENCH=OFF >/dev/null

if $build_only; then
    echo "fuzz: building the fuzzer and the sanitized unit suites (a first build takes several minutes)"
    cmake --build "$fuzz_dir" -j "$jobs" --target plovex_state_fuzzer plovex_dsp_tests plovex_tests
    exit 0
fi

echo "fuzz: building the fuzzer (a first build takes several minutes)"
cmake --build "$fuzz_dir" -j "$jobs" --target plovex_state_fuzzer

# The fuzzer adds what it discovers to the first folder it is given: a working copy
# that keeps growing from run to run, while the committed seeds stay as they are.
corpus="$fuzz_dir/corpus"
findings="$fuzz_dir/findings"
mkdir -p "$corpus" "$findings"
cp -n "$repo_root"/tests/fuzz/corpus/* "$corpus"/

echo "fuzz: running on $corpus; findings go to $findings/"
cd "$findings"
exec "$fuzzer" "${limit[@]}" \
    -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -dict="$repo_root/tests/fuzz/state.dict" \
    -artifact_prefix="$findings/" -print_final_stats=1 \
    "$@" "$corpus"
