#!/usr/bin/env bash
# Builds plovex_curves in its own build folder and redraws the response plots
# in docs/: static-curves.png, attack-release.png and needle.png.
#
#   tools/curves/render.sh           redraw the plots in docs/
#   tools/curves/render.sh --check   draw them in memory and exit 1, naming the plots,
#                                    when the committed ones differ from them
#
# Environment: PLOVEX_CURVES_BUILD (build folder, default <repo>/build-curves),
# PLOVEX_FONT_DIR (font folder, default <repo>/.cache/fonts).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${PLOVEX_CURVES_BUILD:-$repo/build-curves}"
fonts="${PLOVEX_FONT_DIR:-$repo/.cache/fonts}"

mode=(--out "$repo/docs")
case "$#:${1:-}" in
    0:) ;;
    1:--check) mode=(--check "$repo/docs") ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

bash "$repo/scripts/fetch-fonts.sh" "$fonts"

echo "render: building plovex_curves in $build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLOVEX_FONT_DIR="$fonts" \
      -DPLOVEX_BUILD_TESTS=OFF -DPLOVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target plovex_curves -j2

tool="$build/tools/curves/plovex_curves"
[[ -x "$tool" ]] || { echo "render: $tool was not built" >&2; exit 1; }

"$tool" "${mode[@]}" --fonts "$fonts"
