#!/usr/bin/env bash
# Builds the suites whose code crosses threads (plovex_tests: the processor with an
# audio thread and host threads; plovex_editor_tests: the window's timer reading the
# engine while audio runs, parameters moved from other threads) with clang and
# ThreadSanitizer, in a tree of their own (build-tsan/). The main tree's CTest runs
# them (tests ThreadSanitized.*); scripts/test.sh builds them first.
#
#   scripts/sanitize-threads.sh            build the two suites
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$repo_root/scripts/phases.sh"
tsan_dir="${PLOVEX_TSAN_BUILD_DIR:-$repo_root/build-tsan}"
jobs="${PLOVEX_JOBS:-2}"

for tool in clang clang++; do
    command -v "$tool" >/dev/null 2>&1 || { echo "sanitize-threads: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

# RelWithDebInfo: optimised, with line numbers in the reports, without link-time
# optimisation. The compilers are only given to a new tree.
# Line tables are all a sanitizer's stack trace needs (file, line, function); full
# debugging information would double what the compiler and linker write.
sanitizer_flags="-O1 -gline-tables-only -DNDEBUG"

compilers=()
[[ -f "$tsan_dir/CMakeCache.txt" ]] || compilers=($(cmake_generator "$tsan_dir") -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
echo "sanitize-threads: configuring $tsan_dir"
cmake -S "$repo_root" -B "$tsan_dir" "${compilers[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
    -DPLOVEX_THREAD_SANITIZER=ON -DPLOVEX_BUILD_TESTS=ON -DPLOVEX_BUILD_BENCH=OFF >/dev/null

echo "sanitize-threads: building plovex_tests and plovex_editor_tests (a first build takes several minutes)"
cmake --build "$tsan_dir" -j "$jobs" --target plovex_tests plovex_editor_tests
