#!/usr/bin/env bash
# Builds the Plovex user manual, docs/Plovex.pdf, from docs/manual.md with Debian's
# pandoc (Markdown to HTML) and WeasyPrint (HTML to PDF). The page frame, the
# stylesheet and a pandoc filter live in docs/manual/; the text is set
# in the embedded Source Sans Pro from the font cache (scripts/fetch-fonts.sh).
#
#   scripts/build-manual.sh            rebuild docs/Plovex.pdf
#   scripts/build-manual.sh --screenshots
#                                      take the window's screenshots anew first
#                                      (tools/screenshots/take.sh), then rebuild
#   scripts/build-manual.sh --check    rebuild into a temporary folder and exit 1 when
#                                      the committed docs/Plovex.pdf differs from it
#
# The same sources give a byte-identical PDF: the build runs in a fixed locale and
# time zone with a fixed SOURCE_DATE_EPOCH, the PDF carries no creation or
# modification date, and its file identifier is a hash of its own content.
#
# Screenshots of the window come from docs/images/. While one is missing, the build
# uses the artwork's preview of the same view where there is one (plovex-window.png,
# plovex-about.png) and otherwise leaves that figure out, and says so.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
docs="$repo_root/docs"
target="$docs/Plovex.pdf"
font_dir="${PLOVEX_FONT_DIR:-$repo_root/.cache/fonts}"

mode=build
case "${1:-}" in
    '') ;;
    --check) mode=check ;;
    --screenshots) mode=screenshots ;;
    *) echo "usage: $0 [--check | --screenshots]" >&2; exit 2 ;;
esac
(( $# <= 1 )) || { echo "usage: $0 [--check | --screenshots]" >&2; exit 2; }

# Without the tools a check cannot say anything: it reports itself skipped (77, as
# CTest is told) rather than failing. scripts/setup.sh installs them.
for tool in pandoc weasyprint; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "build-manual: $tool is missing (scripts/setup.sh installs it)" >&2
        [[ $mode == check ]] && exit 77
        exit 1
    fi
done

bash "$repo_root/scripts/fetch-fonts.sh" "$font_dir" >/dev/null

if [[ $mode == screenshots ]]; then
    bash "$repo_root/tools/screenshots/take.sh" "$docs/images"
    mode=build
fi

version="$(sed -n 's/^project(Plovex VERSION \([0-9.]*\).*/\1/p' "$repo_root/CMakeLists.txt")"
[[ -n "$version" ]] || { echo "build-manual: no version in CMakeLists.txt" >&2; exit 1; }

export LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=1700000000

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Staging folder, laid out like docs/ so that the manual's picture paths hold.
mkdir -p "$work/fonts" "$work/images"
cp "$docs/manual/manual.css" "$work/"
cp "$font_dir/source_sans_pro.otf" "$font_dir/source_sans_pro_semibold.otf" \
   "$font_dir/source_sans_pro_bold.otf" "$work/fonts/"
cp "$docs"/*.png "$work/"
if [[ -d "$docs/images" ]]; then
    cp -R "$docs/images/." "$work/images/"
fi

stand_in() {
    local picture="$1" preview="$2"
    if [[ ! -f "$work/images/$picture" ]]; then
        cp "$repo_root/$preview" "$work/images/$picture"
        echo "build-manual: docs/images/$picture is missing; using the artwork preview $preview in its place" >&2
    fi
}
stand_in plovex-window.png tools/artwork/preview/preview_1x.png
stand_in plovex-about.png tools/artwork/preview/preview_about_1x.png

# The manual's first heading becomes the document title; its sections are the
# chapters. Straight quotes and "..." stay as written: they quote the plug-in's own
# texts.
(cd "$work" && pandoc "$docs/manual.md" \
    --from markdown-smart --to html5 --standalone --self-contained \
    --template "$docs/manual/template.html" \
    --shift-heading-level-by=-1 --number-sections --toc --toc-depth=2 \
    --lua-filter "$docs/manual/manual.lua" \
    --metadata version="$version" \
    --output manual.html)

(cd "$work" && weasyprint --quiet manual.html Plovex.pdf)

if [[ $mode == check ]]; then
    if [[ -f "$target" ]] && cmp -s "$work/Plovex.pdf" "$target"; then
        echo "build-manual: docs/Plovex.pdf is up to date"
        exit 0
    fi
    echo "build-manual: docs/Plovex.pdf is stale: it differs from what docs/manual.md and docs/manual/ give." >&2
    echo "build-manual: rebuild it with scripts/build-manual.sh and commit it." >&2
    echo "build-manual: (built here with $(pandoc --version | head -n 1) and $(weasyprint --version))" >&2
    exit 1
fi

install -m 0644 "$work/Plovex.pdf" "$target"
pages=""
if command -v pdfinfo >/dev/null 2>&1; then
    pages=" ($(pdfinfo "$target" | sed -n 's/^Pages: *//p') pages)"
fi
echo "build-manual: wrote docs/Plovex.pdf$pages"
