#!/usr/bin/env bash
# Redraws every picture Plovex embeds with tools/artwork and writes them into
# resources/plugin and resources/common, plus preview sheets of the window
# into tools/artwork/preview.
#
#   tools/artwork/regenerate.sh            redraw the committed pictures
#   tools/artwork/regenerate.sh --check    only check that they match the program
#
# Environment: PLOVEX_ARTWORK_BUILD (build folder, default <repo>/build-artwork),
# PLOVEX_FONT_DIR (font folder, default <repo>/.cache/fonts).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${PLOVEX_ARTWORK_BUILD:-$repo/build-artwork}"
fonts="${PLOVEX_FONT_DIR:-$repo/.cache/fonts}"

mode=out
case "${1:-}" in
    "") ;;
    --check) mode=check ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

bash "$repo/scripts/fetch-fonts.sh" "$fonts"

echo "regenerate: building plovex_artwork in $build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLOVEX_FONT_DIR="$fonts" \
      -DPLOVEX_BUILD_TESTS=OFF -DPLOVEX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target plovex_artwork -j2

tool="$build/resources/artwork/plovex_artwork_artefacts/Release/plovex_artwork"
[[ -x "$tool" ]] || { echo "regenerate: $tool was not built" >&2; exit 1; }

if [[ $mode == check ]]; then
    "$tool" --fonts "$fonts" --check "$repo/resources"
else
    "$tool" --fonts "$fonts" --out "$repo/resources" --preview "$repo/tools/artwork/preview"
fi
